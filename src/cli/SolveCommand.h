#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FastSearch.h"
#include "RoundTrip.h"

namespace salesman {

struct SolveOptions {
    SearchMethod method = SearchMethod::kAuto;  // --exhaustive asks for the reference
    bool json = false;
    std::string file;        // a task file (.dzk) or a TSPLIB file (.tsp, .atsp)
    std::string toDzk;       // when set: write the table to this task file instead of solving
    double timeLimit = 0.0;  // seconds; 0 means none
};

// Exit statuses of salesman-solve.
inline constexpr int kExitFound = 0;
inline constexpr int kExitError = 1;  // also bad arguments
inline constexpr int kExitNoRoundTrip = 2;
inline constexpr int kExitStopped = 3;  // the time limit ended the search: not proven shortest

// Printed after the result when the time limit ended the search.
inline constexpr std::string_view kNotProvenNote =
    "Поиск остановлен по истечении времени: не доказано, что маршрут кратчайший.";
inline constexpr std::string_view kNothingYetNote =
    "Поиск остановлен по истечении времени: ни одного маршрута ещё не найдено.";

[[nodiscard]] std::string_view SolveUsage();

struct ParsedArguments {
    std::optional<SolveOptions> options;  // empty when help was asked for or on an error
    bool help = false;
    std::string error;  // why the arguments were refused
};

// Reads the arguments that follow the program name.
[[nodiscard]] ParsedArguments ParseSolveArguments(const std::vector<std::string>& args);

// Reads the task file, searches and prints the result to out; errors go to err. Returns the
// exit status.
int RunSolve(const SolveOptions& options, std::ostream& out, std::ostream& err);

// The whole command: arguments (without the program name) to exit status.
int SolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The search the options ask for, within the options' time limit; control receives the bound and
// the node count of the fast search.
[[nodiscard]] RoundTrip SearchRoundTrip(const SolveOptions& options, const LegMatrix& legs);
[[nodiscard]] RoundTrip SearchRoundTrip(const SolveOptions& options, const LegMatrix& legs,
                                        SearchControl& control);

// The message as the error box shows it: with a full stop when the last character sorts
// after ".".
[[nodiscard]] std::string WithFullStop(std::string message);

// CR LF becomes LF; every other character stays.
[[nodiscard]] std::string ToLfLineEnds(std::string_view text);

// A JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD so that the
// output is always valid JSON.
[[nodiscard]] std::string JsonString(std::string_view utf8);

// The --json answer: {"found", "total" (null when none), "route" (town numbers), "names"
// (in visiting order), "seconds" (time of the search)}. With the fast search's control it goes
// on with "proven" (false when the time limit ended the search), "lowerBound" (null when none
// is known) and "nodes".
[[nodiscard]] std::string JsonResult(const RoundTrip& trip, const std::vector<std::string>& names,
                                     double seconds, const SearchControl* search = nullptr);

}  // namespace salesman
