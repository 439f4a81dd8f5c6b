/*
 * Turns the command line of salesman-solve into an exit status: arguments become SolveOptions, and
 * SolveCommand answers help and argument errors itself and leaves the rest to RunSolve. That picks
 * a reader by the file's extension, brings either format to a LegMatrix with a list of town names,
 * and then converts or searches. One SearchControl carries the method and time limit into the
 * search and the bound and node count back out for the JSON answer. The answer is built as one
 * string and written after the search, so an exception on the way leaves out untouched.
 */
#include "SolveCommand.h"

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "DistanceTable.h"
#include "LegMatrixReader.h"
#include "MessageExcerpt.h"
#include "RouteMessage.h"
#include "TaskFile.h"
#include "Tsplib.h"

namespace salesman {

namespace {

constexpr std::string_view kProgram = "salesman-solve";

// The same text goes to out for --help and to err after a refused command line. Its exit statuses
// repeat the kExit constants of the header, so the two have to change together.
constexpr std::string_view kUsage =
    "Usage: salesman-solve [--exhaustive] [--json] [--time-limit S] [--to-dzk OUT] FILE\n"
    "Finds the shortest round trip through all towns of a task data file (.dzk) or of a\n"
    "TSPLIB file (.tsp, .atsp).\n"
    "  --exhaustive    enumerate every route (the reference search)\n"
    "  --json          print one JSON object: found, total, route (town numbers),\n"
    "                  names (in visiting order), seconds (time of the search), and for\n"
    "                  the fast search proven, lowerBound and nodes\n"
    "  --time-limit S  stop after S seconds and print the best round trip so far\n"
    "  --to-dzk OUT    write the table to the task file OUT instead of solving; a task\n"
    "                  file is written cell for cell as it was read; a TSPLIB file gets\n"
    "                  the towns' numbers as names (TSPLIB has no names) and 0 on the\n"
    "                  diagonal\n"
    "  --help          print this text\n"
    "  --version       print the version\n"
    "Exit status: 0 a round trip was found, 2 none exists, 3 stopped by the time limit\n"
    "(not proven shortest), 1 an error.\n";

// A positive number of seconds, or nothing.
std::optional<double> ParseSeconds(const std::string& text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "5s" is refused because parsing stops at the s. Written
    // as !(value > 0.0), the test also refuses NaN, which value <= 0.0 would let through.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || !(value > 0.0) ||
        value > 1e9) {
        return std::nullopt;
    }
    return value;
}

// The table of a task file written for the program to open: names in row 0 and column 0, the
// road from town a to town b in column a, row b, an empty cell where there is no road.
void WriteLegsAsTaskFile(const std::string& path, const LegMatrix& legs,
                         const std::vector<std::string>& names) {
    const int n = legs.Size();
    DistanceTable table;
    BuildTable(table, n);
    for (int k = 1; k <= n; ++k) {
        table.SetCell(0, k, names.at(static_cast<std::size_t>(k) - 1));
        table.SetCell(k, 0, names.at(static_cast<std::size_t>(k) - 1));
    }
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            if (a == b) continue;  // the diagonal keeps the table's "0"
            // Column first, then row: with a leg of 7 from town 1 to town 2 and no road back, cell
            // (1, 2) gets "7" and cell (2, 1) an empty text.
            table.SetCell(a, b, legs.HasRoad(a, b) ? std::to_string(legs.At(a, b)) : std::string{});
        }
    }
    WriteTaskFile(path, n, table);
}

void AppendUtf16Escape(std::string& out, unsigned code) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xFU];
}

// to_chars ignores the locale, so the decimal separator is a point, as JSON requires: 0.5 gives
// 0.500000. It writes no terminating zero, hence the string is built up to the returned pointer.
std::string FormatSeconds(double seconds) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view SolveUsage() {
    return kUsage;
}

// Returns at the first error or help request, so whichever comes first decides. The options are
// handed over only at the very end, which lets SolveCommand take empty options as a refusal once
// help is ruled out.
ParsedArguments ParseSolveArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    SolveOptions options;
    bool haveFile = false;
    bool optionsEnded = false;
    bool skipNext = false;
    for (const std::string& arg : args) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        // A lone "-" has size 1 and counts as a file name, as does everything after "--".
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--exhaustive") {
                options.method = SearchMethod::kExhaustive;
            } else if (arg == "--json") {
                options.json = true;
            } else if (arg == "--to-dzk" || arg == "--time-limit") {
                // A vector keeps its elements side by side, so the address of arg tells whether it
                // is the last one, and &arg + 1 is its value. The loop must therefore run over
                // references; a copy would have another address.
                if (&arg == &args.back()) {
                    parsed.error = arg + " needs a value";
                    return parsed;
                }
                const std::string& value = *(&arg + 1);
                if (arg == "--to-dzk") {
                    options.toDzk = value;
                } else if (const auto seconds = ParseSeconds(value)) {
                    options.timeLimit = *seconds;
                } else {
                    parsed.error = "--time-limit needs a positive number of seconds, not " + value;
                    return parsed;
                }
                // The value has been used already. Without this the next pass would take it for
                // the input file, and "--to-dzk out.dzk in.tsp" would be refused as two files.
                skipNext = true;
            } else if (arg == "--help" || arg == "-h") {
                parsed.help = true;
                return parsed;
            } else {
                parsed.error = "unknown option " + arg;
                return parsed;
            }
            continue;
        }
        if (haveFile) {
            parsed.error = "more than one file given";
            return parsed;
        }
        options.file = arg;
        haveFile = true;
    }
    if (!haveFile) {
        parsed.error = "no task file given";
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

// For callers that need the trip alone: the bound and the node count are dropped with the local
// control.
RoundTrip SearchRoundTrip(const SolveOptions& options, const LegMatrix& legs) {
    SearchControl control;
    return SearchRoundTrip(options, legs, control);
}

RoundTrip SearchRoundTrip(const SolveOptions& options, const LegMatrix& legs,
                          SearchControl& control) {
    control.method = options.method;
    control.timeLimitSeconds = options.timeLimit;
    return FindShortestRoundTrip(legs, control);
}

int RunSolve(const SolveOptions& options, std::ostream& out, std::ostream& err) {
    RoundTrip trip;
    std::string text;
    SearchControl control;
    const bool fast = options.method != SearchMethod::kExhaustive;
    try {
        LegMatrix legs;
        std::vector<std::string> names;
        if (IsTsplibPath(options.file)) {
            TsplibInstance instance = ReadTsplibFile(options.file);
            legs = std::move(instance.legs);
            names = std::move(instance.names);
            // A conversion ends inside this branch: nothing is searched or printed, so the method,
            // time limit and JSON options have no effect on it.
            if (!options.toDzk.empty()) {
                WriteLegsAsTaskFile(options.toDzk, legs, names);
                return kExitFound;
            }
        } else {
            DistanceTable table;
            std::int32_t townCount = 0;
            ReadTaskFile(options.file, townCount, table);
            if (!options.toDzk.empty()) {
                // The table's own cells: a conversion must not change the answer.
                WriteTaskFile(options.toDzk, townCount, table);
                return kExitFound;
            }
            legs = ReadLegMatrix(table, townCount);
            names = TownNames(table, townCount);
        }
        // JsonResult looks names up by town number, so a mismatch is reported before a possibly
        // long search rather than after it.
        if (names.size() != static_cast<std::size_t>(legs.Size())) {
            throw std::logic_error("the table and its town names differ in size");
        }
        // Only the search is timed, not the reading or the building of the text. The steady clock
        // does not jump when the system time is set.
        const auto started = std::chrono::steady_clock::now();
        trip = SearchRoundTrip(options, legs, control);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The JSON form tells the outcomes apart by its fields. In plain text a stopped search
        // prints its best route followed by the not-proven note, or the nothing-yet note alone
        // when it has no route.
        if (options.json) {
            text = JsonResult(trip, names, seconds, fast ? &control : nullptr) + '\n';
        } else if (!trip.stopped) {
            text = ToLfLineEnds(RouteMessage(trip, names)) + '\n';
        } else if (trip.found) {
            text =
                ToLfLineEnds(RouteMessage(trip, names)) + '\n' + std::string(kNotProvenNote) + '\n';
        } else {
            text = std::string(kNothingYetNote) + '\n';
        }
    } catch (const std::exception& e) {
        err << WithFullStop(e.what()) << '\n';
        return kExitError;
    }

    out << text;
    // Flushing before the test brings a failure such as a full disk to light while the exit status
    // can still report it.
    out.flush();
    if (!out) {
        // A result that did not reach its reader must not look like success.
        err << "Не удалось вывести результат.\n";
        return kExitError;
    }
    // Tested before found, since a stopped search may hold a trip: it then exits with 3, not 0.
    if (trip.stopped) return kExitStopped;
    return trip.found ? kExitFound : kExitNoRoundTrip;
}

int SolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedArguments parsed = ParseSolveArguments(args);
    if (parsed.help) {
        out << kUsage;
        return kExitFound;
    }
    if (!parsed.options) {
        err << kProgram << ": " << parsed.error << '\n' << kUsage;
        return kExitError;
    }
    return RunSolve(*parsed.options, out, err);
}

std::string WithFullStop(std::string message) {
    // The unsigned cast makes the bytes of non-ASCII letters sort after '.', so a message ending
    // in Cyrillic gets its full stop. A '!' or ')' sorts before '.' and nothing is added.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

std::string ToLfLineEnds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a pair is skipped, and the LF is copied on the next pass: "a\r\nb"
        // becomes "a\nb", while a CR at the very end stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    while (!utf8.empty()) {
        const auto c = static_cast<unsigned char>(utf8.front());
        const std::size_t length = Utf8SequenceLength(utf8);
        if (length == 0) {
            AppendUtf16Escape(out, 0xFFFD);
            utf8.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        AppendUtf16Escape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
        } else {
            out += utf8.substr(0, length);
        }
        utf8.remove_prefix(length);
    }
    out += '"';
    return out;
}

std::string JsonResult(const RoundTrip& trip, const std::vector<std::string>& names, double seconds,
                       const SearchControl* search) {
    std::string json = "{\"found\": ";
    json += trip.found ? "true" : "false";
    json += ", \"total\": ";
    json += trip.found ? std::to_string(trip.total) : "null";
    json += ", \"route\": [";
    // Route and names are gathered in one pass, but the names come later in the object, so they
    // wait in a string of their own.
    std::string nameList;
    for (std::size_t j = 0; j < trip.towns.size(); ++j) {
        const int town = trip.towns[j];
        if (j > 0) {
            json += ", ";
            nameList += ", ";
        }
        json += std::to_string(town);
        // Town numbers start at 1, so a route of 1, 3, 2 takes the names at 0, 2 and 1. A number
        // beyond the list makes at() throw.
        nameList += JsonString(names.at(static_cast<std::size_t>(town) - 1));
    }
    json += "], \"names\": [";
    json += nameList;
    json += "], \"seconds\": ";
    json += FormatSeconds(seconds);
    if (search != nullptr) {
        json += ", \"proven\": ";
        json += trip.stopped ? "false" : "true";
        json += ", \"lowerBound\": ";
        json += search->boundKnown ? std::to_string(search->lowerBound) : "null";
        json += ", \"nodes\": ";
        json += std::to_string(search->nodes);
    }
    json += '}';
    return json;
}

}  // namespace salesman
