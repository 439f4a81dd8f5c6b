/*
 * Reads TSPLIB problem files into a matrix of 32-bit legs with the towns' numbers as names. Reader
 * goes through the stream once, taking header lines whole and data sections token by token, and
 * gathers what it finds in its members. Finish then checks the combination and either takes over
 * the explicit weights or computes each leg with TsplibDistance. DIMENSION must stand before the
 * data sections that depend on it, and the weight format before the weights. Tour files are read
 * separately, without Reader.
 */
#include "Tsplib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace salesman {

namespace {

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// TSPLIB's nint for the non-negative values it is used on.
long long Nint(double value) {
    return static_cast<long long>(value + 0.5);
}

// The input holds degrees before the point and minutes after it. 38.24 is 38 degrees 24 minutes:
// 0.24 * 5 / 3 = 0.4, hence 38.4 degrees before the change to radians. Truncation leaves the sign
// on both parts, so -38.24 gives -38.4.
double GeoRadians(double value) {
    constexpr double kPi = 3.141592;  // the constant TSPLIB uses, not the exact one
    const double degrees = std::trunc(value);
    const double minutes = value - degrees;
    return kPi * (degrees + 5.0 * minutes / 3.0) / 180.0;
}

// Good for one Read: the members fill up as sections arrive, and Finish moves the explicit matrix
// out. The stream is only referenced and must outlive the object.
class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    TsplibInstance Read() {
        std::string line;
        while (std::getline(in_, line)) {
            const std::string trimmed = Trim(line);
            if (trimmed.empty()) continue;
            // Only the first colon splits the line, so a value may hold others. A line without a
            // colon, as section names usually are, is the key as a whole.
            const auto colon = trimmed.find(':');
            const std::string key =
                Upper(Trim(colon == std::string::npos ? trimmed : trimmed.substr(0, colon)));
            const std::string value =
                colon == std::string::npos ? std::string{} : Trim(trimmed.substr(colon + 1));
            if (key == "EOF") break;
            if (key == "NAME") {
                name_ = value;
            } else if (key == "TYPE") {
                type_ = Upper(value);
            } else if (key == "DIMENSION") {
                dimension_ = ParseDimension(value);
            } else if (key == "EDGE_WEIGHT_TYPE") {
                weightType_ = Upper(value);
            } else if (key == "EDGE_WEIGHT_FORMAT") {
                weightFormat_ = Upper(value);
            } else if (key == "NODE_COORD_SECTION") {
                // Sections take tokens from the same stream, across line ends. What is left of
                // their last line goes to the next getline and is skipped when blank.
                ReadCoordinates();
            } else if (key == "EDGE_WEIGHT_SECTION") {
                ReadWeights();
            } else if (key == "DISPLAY_DATA_SECTION") {
                // Each entry is a node number and two coordinates, so a dimension of 3 skips 9
                // numbers.
                SkipNumbers(3 * static_cast<std::size_t>(RequireDimension()));
            } else if (key == "FIXED_EDGES_SECTION" || key == "TOUR_SECTION") {
                SkipUntilMinusOne();
            }
            // Other keys (COMMENT, DISPLAY_DATA_TYPE, NODE_COORD_TYPE, CAPACITY ...) carry
            // nothing for the table.
        }
        return Finish();
    }

private:
    static int ParseDimension(const std::string& value) {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // The end pointer refuses an empty value and trailing characters, as in "5x". Overflow
        // needs no test of its own: strtol then returns a limit of long, which lies outside 1 to
        // 1000.
        if (end == value.c_str() || *end != '\0' || n < 1 || n > 1000) {
            throw TsplibError("DIMENSION must be a whole number from 1 to 1000, not \"" + value +
                              "\"");
        }
        return static_cast<int>(n);
    }

    int RequireDimension() const {
        if (dimension_ <= 0) throw TsplibError("DIMENSION must come before the data section");
        return dimension_;
    }

    std::string Token() {
        std::string token;
        if (!(in_ >> token)) throw TsplibError("the data section ends too early");
        return token;
    }

    double Number() {
        const std::string token = Token();
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        // strtod accepts "inf" and "nan" and returns infinity on overflow; isfinite refuses all
        // three, so callers can compare and truncate the result.
        if (end == token.c_str() || *end != '\0' || !std::isfinite(value)) {
            throw TsplibError("\"" + token + "\" is not a number");
        }
        return value;
    }

    std::int32_t Weight() {
        const std::string token = Token();
        char* end = nullptr;
        const long long value = std::strtoll(token.c_str(), &end, 10);
        // Parsed in 64 bits first, so that 2147483648 is seen as too large instead of wrapping;
        // beyond 64 bits strtoll returns its own limits, which fail the range test too. "3.0" is
        // refused because parsing stops at the point.
        if (end == token.c_str() || *end != '\0' ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            throw TsplibError("\"" + token + "\" is not a whole number of 32 bits");
        }
        return static_cast<std::int32_t>(value);
    }

    void SkipNumbers(std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) Number();
    }

    void SkipUntilMinusOne() {
        while (true) {
            std::string token;
            // A missing -1 is tolerated: an EOF line or the end of the stream also ends the
            // section.
            if (!(in_ >> token) || token == "-1" || Upper(token) == "EOF") return;
        }
    }

    void ReadCoordinates() {
        const int n = RequireDimension();
        points_.assign(static_cast<std::size_t>(n), TsplibPoint{});
        std::vector<char> seen(static_cast<std::size_t>(n), 0);
        for (int k = 0; k < n; ++k) {
            const double index = Number();
            if (index < 1 || index > n || index != std::trunc(index)) {
                throw TsplibError("node number out of range in NODE_COORD_SECTION");
            }
            const auto i = static_cast<std::size_t>(index) - 1;
            // With n entries, numbers from 1 to n and no repeats, each point is filled exactly
            // once, so missing nodes need no check of their own.
            if (seen[i] != 0) throw TsplibError("a node appears twice in NODE_COORD_SECTION");
            seen[i] = 1;
            points_[i].x = Number();
            points_[i].y = Number();
        }
        hasCoordinates_ = true;
    }

    void ReadWeights() {
        const int n = RequireDimension();
        legs_ = LegMatrix(n);
        const std::string& f = weightFormat_;
        // Each call takes the next number from the file, so the loops below must visit the cells
        // in file order. With mirror set, a triangle's number also serves the opposite direction.
        auto set = [&](int i, int j, bool mirror) {
            const std::int32_t w = Weight();
            legs_.Set(i, j, w);
            if (mirror) legs_.Set(j, i, w);
        };
        if (f == "FULL_MATRIX") {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) set(i, j, false);
            }
        } else if (f == "UPPER_ROW" || f == "LOWER_COL") {
            // An upper triangle by rows and a lower one by columns list the same pairs, and
            // mirroring removes the difference. For n = 4 the order is 1-2, 1-3, 1-4, 2-3, 2-4,
            // 3-4.
            for (int i = 1; i <= n; ++i) {
                for (int j = i + 1; j <= n; ++j) set(i, j, true);
            }
        } else if (f == "LOWER_ROW" || f == "UPPER_COL") {
            // For n = 3 the order is 2-1, 3-1, 3-2, again shared by the two formats.
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j < i; ++j) set(i, j, true);
            }
        } else if (f == "UPPER_DIAG_ROW" || f == "LOWER_DIAG_COL") {
            // Here the file includes the diagonal. Its numbers must be read to stay in step,
            // although Finish sets those cells to 0.
            for (int i = 1; i <= n; ++i) {
                for (int j = i; j <= n; ++j) set(i, j, true);
            }
        } else if (f == "LOWER_DIAG_ROW" || f == "UPPER_DIAG_COL") {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= i; ++j) set(i, j, true);
            }
        } else {
            throw TsplibError("EDGE_WEIGHT_FORMAT \"" + f + "\" is not supported");
        }
        hasWeights_ = true;
    }

    TsplibInstance Finish() {
        const int n = RequireDimension();
        TsplibInstance instance;
        instance.name = name_;
        if (type_ == "TSP") {
            instance.symmetric = true;
        } else if (type_ == "ATSP") {
            instance.symmetric = false;
        } else {
            throw TsplibError("TYPE must be TSP or ATSP, not \"" + type_ + "\"");
        }
        if (weightType_ == "EXPLICIT") {
            if (!hasWeights_) throw TsplibError("EDGE_WEIGHT_SECTION is missing");
            instance.legs = std::move(legs_);
        } else {
            TsplibMetric metric{};
            if (weightType_ == "EUC_2D") {
                metric = TsplibMetric::kEuc2d;
            } else if (weightType_ == "CEIL_2D") {
                metric = TsplibMetric::kCeil2d;
            } else if (weightType_ == "ATT") {
                metric = TsplibMetric::kAtt;
            } else if (weightType_ == "GEO") {
                metric = TsplibMetric::kGeo;
            } else {
                throw TsplibError("EDGE_WEIGHT_TYPE \"" + weightType_ + "\" is not supported");
            }
            if (!hasCoordinates_) throw TsplibError("NODE_COORD_SECTION is missing");
            instance.legs = LegMatrix(n);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    const long long d =
                        TsplibDistance(metric, points_[static_cast<std::size_t>(i - 1)],
                                       points_[static_cast<std::size_t>(j - 1)]);
                    // Tested before the narrowing below, so that 2147483648 is reported instead of
                    // turning into another number.
                    if (d > std::numeric_limits<std::int32_t>::max()) {
                        throw TsplibError("a distance does not fit in 32 bits");
                    }
                    instance.legs.Set(i, j, static_cast<std::int32_t>(d));
                }
            }
        }
        // An explicit matrix may carry other numbers on its diagonal, and GEO gives 1 for two
        // equal points (acos(1) is 0, plus 1.0), so the diagonal is cleared for both sources
        // alike.
        for (int i = 1; i <= n; ++i) instance.legs.Set(i, i, 0);
        for (int i = 1; i <= n; ++i) instance.names.push_back(std::to_string(i));
        return instance;
    }

    std::istream& in_;
    std::string name_;
    std::string type_;
    std::string weightType_;
    std::string weightFormat_;
    // Stays 0 until a DIMENSION line is read, which is what RequireDimension tests.
    int dimension_ = 0;
    std::vector<TsplibPoint> points_;
    LegMatrix legs_;
    bool hasCoordinates_ = false;
    bool hasWeights_ = false;
};

}  // namespace

long long TsplibDistance(TsplibMetric metric, const TsplibPoint& a, const TsplibPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    switch (metric) {
        case TsplibMetric::kEuc2d:
            return Nint(std::sqrt(dx * dx + dy * dy));
        case TsplibMetric::kCeil2d:
            // Points that differ by 1 in both x and y are 1.414 apart: 2 here, 1 under EUC_2D.
            return static_cast<long long>(std::ceil(std::sqrt(dx * dx + dy * dy)));
        case TsplibMetric::kAtt: {
            const double r = std::sqrt((dx * dx + dy * dy) / 10.0);
            const long long t = Nint(r);
            // Goes up by one when rounding fell below r: points 10 apart give r = 3.162, t = 3 and
            // a distance of 4.
            return static_cast<double>(t) < r ? t + 1 : t;
        }
        case TsplibMetric::kGeo: {
            constexpr double kEarthRadius = 6378.388;
            const double latA = GeoRadians(a.x);
            const double lonA = GeoRadians(a.y);
            const double latB = GeoRadians(b.x);
            const double lonB = GeoRadians(b.y);
            const double q1 = std::cos(lonA - lonB);
            const double q2 = std::cos(latA - latB);
            const double q3 = std::cos(latA + latB);
            // Adding 1.0 and then truncating turns 100.2 into 101.
            return static_cast<long long>(
                kEarthRadius * std::acos(0.5 * ((1.0 + q1) * q2 - (1.0 - q1) * q3)) + 1.0);
        }
    }
    return 0;
}

TsplibInstance ParseTsplib(std::istream& in) {
    return Reader(in).Read();
}

TsplibInstance ReadTsplibFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw TsplibError("cannot open \"" + path + "\"");
    return ParseTsplib(in);
}

std::vector<int> ReadTsplibTourFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw TsplibError("cannot open \"" + path + "\"");
    std::string line;
    while (std::getline(in, line)) {
        if (Upper(Trim(line)) == "TOUR_SECTION") break;
    }
    // If the header was not found, the stream is at its end, the loop reads nothing and the empty
    // tour becomes the error below. Otherwise numbers are taken until -1 or the first token that
    // is not a number.
    std::vector<int> tour;
    long value = 0;
    while (in >> value && value != -1) tour.push_back(static_cast<int>(value));
    if (tour.empty()) throw TsplibError("no TOUR_SECTION in \"" + path + "\"");
    return tour;
}

bool IsTsplibPath(const std::string& path) {
    const std::string upper = Upper(path);
    // The path must be longer than the ending, so a file named just ".tsp" does not count. Both
    // endings are tested because "x.atsp" ends in "atsp", not in ".tsp".
    auto endsWith = [&](const std::string& tail) {
        return upper.size() > tail.size() &&
               upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".TSP") || endsWith(".ATSP");
}

}  // namespace salesman
