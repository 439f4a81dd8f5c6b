#pragma once

#include <string>
#include <vector>

namespace salesman {

// The texts of the table, addressed by (column, row) and independent of the table's size:
// a text stays until its cell is written again or the store is emptied, and a cell never
// written reads as the empty text. Texts are UTF-8.
//
// Held as one vector of texts per column, grown on write, so a fully written 1000-town
// table (1001 x 1001 short texts) fits in about 32 MB: short texts live inside std::string.
class CellStore {
public:
    [[nodiscard]] const std::string& Get(int col, int row) const;

    // Negative positions do not exist in any table; writing one is ignored.
    void Set(int col, int row, std::string text);

    void Clear();

private:
    std::vector<std::vector<std::string>> columns_;
};

}  // namespace salesman
