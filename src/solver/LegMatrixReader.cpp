#include "LegMatrixReader.h"

#include "StrToInt.h"

namespace salesman {

LegMatrix ReadLegMatrix(const DistanceTable& table, int n) {
    LegMatrix legs(n);
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            const std::string& text = table.Cell(a, b);
            legs.Set(a, b, text.empty() ? LegMatrix::kNoRoad : StrToInt(text));
        }
    }
    return legs;
}

std::vector<std::string> TownNames(const DistanceTable& table, int n) {
    std::vector<std::string> names;
    if (n > 0) names.reserve(static_cast<std::size_t>(n));
    for (int t = 1; t <= n; ++t) names.push_back(table.Cell(0, t));
    return names;
}

}  // namespace salesman
