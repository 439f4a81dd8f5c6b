/*
 * Turns TSPLIB text into a table of 32-bit leg lengths and reads the town list of a tour file. A
 * Reader goes through the text once: header lines fill its fields, a section keyword hands the
 * lines after it to a token reader, and Finish checks the two against each other and builds the
 * instance. Header lines and tokens share one position, so what a section leaves of its last line
 * becomes the next header line. Lines and Reader hold views, not copies, so the text must outlive
 * them. Input that is refused ends in a TsplibError, and no half-filled instance is returned.
 */
#include "Tsplib.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "FileInput.h"
#include "MessageExcerpt.h"

namespace salesman {

namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes of 80
// and above are where char is signed.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The value is degrees and minutes written as DDD.MM, so the fraction counts in sixtieths: 5/3 of
// it gives decimal degrees. 30.30 splits into 30 and 0.30 and becomes 30.5 degrees. trunc rounds
// towards zero, so both parts keep the sign and -30.30 becomes -30.5.
double GeoRadians(double value) {
    constexpr double kPi = 3.141592;  // the constant TSPLIB uses, not the exact one
    const double degrees = std::trunc(value);
    const double minutes = value - degrees;
    return kPi * (degrees + 5.0 * minutes / 3.0) / 180.0;
}

// "text" as a message quotes it.
std::string Quoted(std::string_view text) {
    return "\"" + MessageExcerpt(text) + "\"";
}

// The lines of a file, each at most kMaxTsplibLineBytes long; the line break is left out.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // False means the text is used up. A final line break gives no extra empty line, but an empty
    // line in between is returned as one. The CR of a CR LF file stays on the line, and the
    // callers trim it.
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        // The position and the line number move on before the length test, so the message counts
        // lines from 1 and names the line at fault.
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        ++number_;
        if (line.size() > kMaxTsplibLineBytes) {
            throw TsplibError("line " + std::to_string(number_) + " is longer than " +
                              std::to_string(kMaxTsplibLineBytes >> 20) + " MB");
        }
        return true;
    }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// CR counts as blank, which lets files with CR LF line ends pass through the same trimming and
// token splitting.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimView(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

class Reader {
public:
    // Good for one Read: Finish moves the legs out and the position in the text is not reset.
    explicit Reader(std::string_view text) : lines_(text) {}

    TsplibInstance Read() {
        std::string_view line;
        while (NextLine(line)) {
            const std::string_view trimmed = TrimView(line);
            if (trimmed.empty()) continue;
            const auto colon = trimmed.find(':');
            // Only the first colon splits, so "NAME : a:b" gives the value "a:b". A line without a
            // colon is all key with an empty value, the form in which section keywords and EOF
            // usually stand.
            const std::string key = Upper(std::string(
                TrimView(colon == std::string_view::npos ? trimmed : trimmed.substr(0, colon))));
            const std::string value = colon == std::string_view::npos
                                          ? std::string{}
                                          : std::string(TrimView(trimmed.substr(colon + 1)));
            // Whatever follows EOF is not looked at. A text that just ends without it leaves the
            // loop as well and is judged by Finish in the same way.
            if (key == "EOF") break;
            // Tested before the check for late header lines, so several sections may follow one
            // another.
            if (key.ends_with("_SECTION")) {
                ReadSection(key);
                continue;
            }
            // A size or a format changed after a section has read data by it would leave the
            // data and the header disagreeing.
            if (sectionRead_) {
                throw TsplibError("the header line " + Quoted(key) + " comes after a data section");
            }
            if (key == "NAME") {
                name_ = value;
            } else if (key == "TYPE") {
                // Published files may follow the type with a remark: "TSP (M.~Hofmeister)".
                type_ = Upper(value.substr(0, value.find_first_of(" \t")));
            } else if (key == "DIMENSION") {
                dimension_ = ParseDimension(value);
            } else if (key == "EDGE_WEIGHT_TYPE") {
                weightType_ = Upper(value);
            } else if (key == "EDGE_WEIGHT_FORMAT") {
                weightFormat_ = Upper(value);
            }
            // Other keys (COMMENT, DISPLAY_DATA_TYPE, NODE_COORD_TYPE, CAPACITY ...) carry
            // nothing for the table.
        }
        return Finish();
    }

private:
    // On return the section's data has been consumed and pending_ holds the rest of its last line.
    // A repeated coordinate or weight section is refused before it can overwrite the first.
    void ReadSection(const std::string& key) {
        if (key == "NODE_COORD_SECTION") {
            if (hasCoordinates_) throw TsplibError("NODE_COORD_SECTION appears twice");
            ReadCoordinates();
        } else if (key == "EDGE_WEIGHT_SECTION") {
            if (hasWeights_) throw TsplibError("EDGE_WEIGHT_SECTION appears twice");
            ReadWeights();
        } else if (key == "DISPLAY_DATA_SECTION") {
            // Three numbers per node, its own number and two coordinates: a DIMENSION of 5 skips
            // 15 tokens, wherever the line breaks fall.
            SkipNumbers(3 * static_cast<std::size_t>(RequireDimension()));
        } else {
            // FIXED_EDGES_SECTION, TOUR_SECTION and any other list ended by -1.
            SkipUntilMinusOne();
        }
        // Set for skipped sections too, so a header line after any kind of section is refused.
        sectionRead_ = true;
    }

    static int ParseDimension(const std::string& value) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so a value left by an earlier call
        // would make a good number look bad.
        errno = 0;
        const long n = std::strtol(value.c_str(), &end, 10);
        // No digits, text after the number ("52 towns") and overflow are told apart from a good
        // value here. The range is tested while n is still a long, so the cast to int below cannot
        // lose anything.
        if (end == value.c_str() || *end != '\0' || errno != 0 || n < 1 || n > 1000) {
            throw TsplibError("DIMENSION must be a whole number from 1 to 1000, not " +
                              Quoted(value));
        }
        return static_cast<int>(n);
    }

    // 0 means that no DIMENSION line was read, since ParseDimension lets nothing below 1 through.
    // Finish relies on this as well, for a file without any data section.
    int RequireDimension() const {
        if (dimension_ <= 0) throw TsplibError("DIMENSION must come before the data section");
        return dimension_;
    }

    // The next line: what a data section left of its last line first.
    bool NextLine(std::string_view& line) {
        // After a last data line "7 EOF", taking the 7 leaves " EOF" here, and Read then sees it
        // as a line of its own. A rest of blanks only is skipped there as an empty line.
        if (!pending_.empty()) {
            line = pending_;
            pending_ = {};
            return true;
        }
        return lines_.Next(line);
    }

    // The next token, or nothing at the end of the text. A line or a token too long is an
    // error, never the end.
    std::optional<std::string> TryToken() {
        // Moves to the next line only when the current one holds nothing but blanks. Tokens
        // therefore ignore line breaks, and a matrix row may be wrapped over several lines.
        for (;;) {
            const std::string_view rest = TrimView(pending_);
            if (!rest.empty()) {
                std::size_t end = 0;
                while (end < rest.size() && !IsBlank(rest[end])) ++end;
                pending_ = rest.substr(end);
                if (end > kMaxTsplibTokenBytes) {
                    throw TsplibError(Quoted(rest.substr(0, end)) + " is not a number");
                }
                // A copy, because strtod and strtoll need a terminating zero, which a view into
                // the text does not have.
                return std::string(rest.substr(0, end));
            }
            if (!lines_.Next(pending_)) return std::nullopt;
        }
    }

    std::string Token() {
        std::optional<std::string> token = TryToken();
        if (!token) throw TsplibError("the data section ends too early");
        return std::move(*token);
    }

    double Number() {
        const std::string token = Token();
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        // The finite test refuses "inf" and "nan", which strtod accepts, and numbers such as 1e999
        // that overflow to infinity.
        if (end == token.c_str() || *end != '\0' || !std::isfinite(value)) {
            throw TsplibError(Quoted(token) + " is not a number");
        }
        return value;
    }

    // Parsed as long long, so that a value just outside 32 bits is seen and refused instead of
    // wrapping. "12.5" is refused too, because parsing stops at the point.
    std::int32_t Weight() {
        const std::string token = Token();
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(token.c_str(), &end, 10);
        if (end == token.c_str() || *end != '\0' || errno != 0 ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            throw TsplibError(Quoted(token) + " is not a whole number of 32 bits");
        }
        return static_cast<std::int32_t>(value);
    }

    void SkipNumbers(std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) Number();
    }

    void SkipUntilMinusOne() {
        // The list may run to the end of the text.
        while (const std::optional<std::string> token = TryToken()) {
            // The text itself is compared, so "-1.0" does not end the list.
            if (*token == "-1") return;
            if (Upper(*token) == "EOF") {
                // Puts the word back for Read, which ends at it. The view stays valid because a
                // string literal lives as long as the program.
                pending_ = "EOF";
                return;
            }
        }
    }

    // Takes n entries of node number, x and y in any order. Since each number lies in 1 to n and
    // none may repeat, n entries fill all the points and no node can be missing.
    void ReadCoordinates() {
        const int n = RequireDimension();
        points_.assign(static_cast<std::size_t>(n), TsplibPoint{});
        std::vector<char> seen(static_cast<std::size_t>(n), 0);
        for (int k = 0; k < n; ++k) {
            const double index = Number();
            // The number is read as a double, so "3.0" is accepted and 2.5 refused. The range is
            // tested before the conversion to an index, which would be undefined for a huge value.
            if (index < 1 || index > n || index != std::trunc(index)) {
                throw TsplibError("node number out of range in NODE_COORD_SECTION");
            }
            const auto i = static_cast<std::size_t>(index) - 1;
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
        // Each call consumes the next token, so the order of the loops below is the order of the
        // numbers in the file. With mirror the weight is stored in both directions.
        auto set = [&](int i, int j, bool mirror) {
            const std::int32_t w = Weight();
            legs_.Set(i, j, w);
            if (mirror) legs_.Set(j, i, w);
        };
        // Both directions come from the file, as an ATSP needs, so nothing is mirrored.
        if (f == "FULL_MATRIX") {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) set(i, j, false);
            }
        } else if (f == "UPPER_ROW" || f == "LOWER_COL") {
            // One triangle by rows is the other by columns once mirrored, which is why two formats
            // share a loop. For n = 4 the order is 1-2, 1-3, 1-4, 2-3, 2-4, 3-4.
            for (int i = 1; i <= n; ++i) {
                for (int j = i + 1; j <= n; ++j) set(i, j, true);
            }
        } else if (f == "LOWER_ROW" || f == "UPPER_COL") {
            // The rows grow here instead: for n = 4 the order is 2-1, 3-1, 3-2, 4-1, 4-2, 4-3.
            // Reading it with the loop above would put weights on the wrong pairs from the third
            // on.
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j < i; ++j) set(i, j, true);
            }
        } else if (f == "UPPER_DIAG_ROW" || f == "LOWER_DIAG_COL") {
            for (int i = 1; i <= n; ++i) {
                // The diagonal must be read to keep the later numbers in step, 10 tokens for n = 4
                // instead of 6. Its values are dropped when Finish sets the diagonal to 0.
                for (int j = i; j <= n; ++j) set(i, j, true);
            }
        } else if (f == "LOWER_DIAG_ROW" || f == "UPPER_DIAG_COL") {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= i; ++j) set(i, j, true);
            }
        } else {
            // A missing EDGE_WEIGHT_FORMAT line leaves f empty and ends here too.
            throw TsplibError("EDGE_WEIGHT_FORMAT " + Quoted(f) + " is not supported");
        }
        hasWeights_ = true;
    }

    // EDGE_WEIGHT_TYPE decides which data is used: an EXPLICIT file may also carry coordinates,
    // which are then read but play no part.
    TsplibInstance Finish() {
        const int n = RequireDimension();
        const auto size = static_cast<std::size_t>(n);
        TsplibInstance instance;
        instance.name = name_;
        if (type_ == "TSP") {
            instance.symmetric = true;
        } else if (type_ == "ATSP") {
            instance.symmetric = false;
        } else {
            throw TsplibError("TYPE must be TSP or ATSP, not " + Quoted(type_));
        }
        if (weightType_ == "EXPLICIT") {
            if (!hasWeights_) throw TsplibError("EDGE_WEIGHT_SECTION is missing");
            if (legs_.Size() != n) throw TsplibError("EDGE_WEIGHT_SECTION does not fit DIMENSION");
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
                throw TsplibError("EDGE_WEIGHT_TYPE " + Quoted(weightType_) + " is not supported");
            }
            if (!hasCoordinates_) throw TsplibError("NODE_COORD_SECTION is missing");
            if (points_.size() != size)
                throw TsplibError("NODE_COORD_SECTION does not fit DIMENSION");
            instance.legs = LegMatrix(n);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    const long long d =
                        TsplibDistance(metric, points_[static_cast<std::size_t>(i - 1)],
                                       points_[static_cast<std::size_t>(j - 1)]);
                    // The narrowing loses nothing, as TsplibDistance throws for a length that does
                    // not fit.
                    instance.legs.Set(i, j, static_cast<std::int32_t>(d));
                }
            }
        }
        // Must come after both branches. An explicit matrix may hold any number on its diagonal,
        // and the GEO rule gives 1 for a point and itself because of the 1 it adds.
        for (int i = 1; i <= n; ++i) instance.legs.Set(i, i, 0);
        for (int i = 1; i <= n; ++i) instance.names.push_back(std::to_string(i));
        return instance;
    }

    Lines lines_;
    std::string_view pending_;  // the part of the current line not read yet
    std::string name_;
    std::string type_;
    std::string weightType_;
    std::string weightFormat_;
    int dimension_ = 0;
    std::vector<TsplibPoint> points_;
    LegMatrix legs_;
    bool hasCoordinates_ = false;
    bool hasWeights_ = false;
    bool sectionRead_ = false;
};

std::string TooLargeMessage() {
    return "a TSPLIB file of more than " + std::to_string(kMaxTsplibFileBytes >> 20) +
           " MB is not read";
}

}  // namespace

long long TsplibDistance(TsplibMetric metric, const TsplibPoint& a, const TsplibPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    double d = 0.0;
    switch (metric) {
        case TsplibMetric::kEuc2d:
            // Adding a half and cutting off at the return rounds to the nearest whole number.
            // Points one apart in both x and y give 1.41 + 0.5 = 1.91, so 1, where CEIL_2D gives
            // 2.
            d = std::sqrt(dx * dx + dy * dy) + 0.5;  // nint
            break;
        case TsplibMetric::kCeil2d:
            d = std::ceil(std::sqrt(dx * dx + dy * dy));
            break;
        case TsplibMetric::kAtt: {
            const double r = std::sqrt((dx * dx + dy * dy) / 10.0);
            // t is r rounded to the nearest, raised by one if that went down, so the result is
            // never below r. With dx = 10 and dy = 0, r is 3.16, t is 3 and the distance 4.
            const double t = std::trunc(r + 0.5);
            d = t < r ? t + 1 : t;
            break;
        }
        case TsplibMetric::kGeo: {
            constexpr double kEarthRadius = 6378.388;
            // For GEO x is the latitude and y the longitude. Swapping them still gives plausible
            // but wrong lengths.
            const double latA = GeoRadians(a.x);
            const double lonA = GeoRadians(a.y);
            const double latB = GeoRadians(b.x);
            const double lonB = GeoRadians(b.y);
            const double q1 = std::cos(lonA - lonB);
            const double q2 = std::cos(latA - latB);
            const double q3 = std::cos(latA + latB);
            d = kEarthRadius * std::acos(0.5 * ((1.0 + q1) * q2 - (1.0 - q1) * q3)) + 1.0;
            break;
        }
    }
    // Checked as a double: converting one beyond the integer's range is undefined, and far
    // coordinates (1e19, 1e300) give such distances, or no number at all.
    if (!(d >= 0.0 && d < 2147483648.0)) {
        // The condition is negated because comparisons with NaN are false, so NaN lands here as
        // well. The upper limit is exclusive and the fraction is cut off later: 2147483647.9
        // passes and becomes 2147483647.
        throw TsplibError("the coordinates are out of range: a distance does not fit in 32 bits");
    }
    // The cut towards zero is part of the EUC_2D and GEO rules, which added their 0.5 or 1 before.
    return static_cast<long long>(d);
}

TsplibInstance ParseTsplib(std::string_view text) {
    return Reader(text).Read();
}

TsplibInstance ReadTsplibFile(const std::string& path) {
    return ParseTsplib(ReadWholeFile(path, kMaxTsplibFileBytes, TooLargeMessage()));
}

std::vector<int> ReadTsplibTourFile(const std::string& path) {
    // The text needs a name of its own here, since lines and the views taken from it point into it
    // until the function returns.
    const std::string text = ReadWholeFile(path, kMaxTsplibFileBytes, TooLargeMessage());
    Lines lines(text);
    std::string_view line;
    bool found = false;
    while (!found && lines.Next(line)) found = Upper(std::string(TrimView(line))) == "TOUR_SECTION";
    std::vector<int> tour;
    // Towns may stand one or several to a line. The list ends at -1 or at the end of the text, but
    // a closing EOF without a -1 before it is refused as no town.
    while (found && lines.Next(line)) {
        std::string_view rest = TrimView(line);
        while (!rest.empty()) {
            std::size_t end = 0;
            while (end < rest.size() && !IsBlank(rest[end])) ++end;
            const std::string_view word = rest.substr(0, end);
            rest = TrimView(rest.substr(end));
            // The whole word is read, and only then is -1 the end: "-1abc" is no end.
            const std::string token(word.substr(0, std::min(end, kMaxTsplibTokenBytes)));
            char* stop = nullptr;
            errno = 0;
            const long value = std::strtol(token.c_str(), &stop, 10);
            // The length is tested first, because token holds only the first 64 bytes of a longer
            // word. The town count is not known here, so repeated towns and numbers above it are
            // left to the caller.
            if (end > kMaxTsplibTokenBytes || stop == token.c_str() || *stop != '\0' ||
                errno != 0 ||
                (value != -1 && (value < 1 || value > std::numeric_limits<int>::max()))) {
                throw TsplibError(Quoted(word) + " is no town in the TOUR_SECTION of " +
                                  Quoted(path));
            }
            // Returns at once, so later text is not examined. A section that starts with -1 gives
            // an empty tour without an error.
            if (value == -1) return tour;
            tour.push_back(static_cast<int>(value));
        }
    }
    // Also reached when the section ends with the text before its first town.
    if (tour.empty()) throw TsplibError("no TOUR_SECTION in " + Quoted(path));
    return tour;
}

bool IsTsplibPath(const std::string& path) {
    const std::string upper = Upper(path);
    auto endsWith = [&](const std::string& tail) {
        // A bare ".tsp" does not count, as the path must be longer than the ending. ".ATSP" needs
        // its own test, since the A stands where ".TSP" has its point.
        return upper.size() > tail.size() &&
               upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".TSP") || endsWith(".ATSP");
}

}  // namespace salesman
