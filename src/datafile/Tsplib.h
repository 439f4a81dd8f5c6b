#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RoundTrip.h"

namespace salesman {

// A TSPLIB file (.tsp or .atsp) refused: the message says why.
class TsplibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One instance as a table: the leg lengths and town names "1".."n". The diagonal plays no part
// in a round trip of two or more towns; it is set to 0, as in a fresh table.
struct TsplibInstance {
    std::string name;
    bool symmetric = true;  // TYPE TSP rather than ATSP
    LegMatrix legs;
    std::vector<std::string> names;
};

// Node coordinates and the distance rules of TSPLIB, integer results.
struct TsplibPoint {
    double x = 0.0;
    double y = 0.0;
};
enum class TsplibMetric { kEuc2d, kCeil2d, kAtt, kGeo };
// The distance between two points; throws TsplibError when it is no length of 32 bits (points
// too far apart, coordinates out of range).
[[nodiscard]] long long TsplibDistance(TsplibMetric metric, const TsplibPoint& a,
                                       const TsplibPoint& b);

// Limits no published instance of up to 1000 towns comes near; a file beyond them is refused
// before it can fill the memory.
inline constexpr std::size_t kMaxTsplibFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxTsplibLineBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxTsplibTokenBytes = 64;

// Reads EXPLICIT matrices in every EDGE_WEIGHT_FORMAT and the coordinate types EUC_2D,
// CEIL_2D, ATT and GEO. Every header line comes before the data sections: a header line after
// one is refused. Throws TsplibError.
[[nodiscard]] TsplibInstance ParseTsplib(std::string_view text);
// Opens the file the safe way of InputFile (a regular file only, never blocking), refuses one
// beyond the limits above, and parses it. Throws TsplibError or EInOutError.
[[nodiscard]] TsplibInstance ReadTsplibFile(const std::string& path);

// The towns of a TOUR_SECTION (a .tour file), 1-based, in order.
[[nodiscard]] std::vector<int> ReadTsplibTourFile(const std::string& path);

// True when the path ends in .tsp or .atsp (either case).
[[nodiscard]] bool IsTsplibPath(const std::string& path);

}  // namespace salesman
