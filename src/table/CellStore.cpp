/*
 * Keeps texts in columns that grow separately on non-empty writes, so a read beyond what has grown
 * gets a shared empty text.
 */
#include "CellStore.h"

#include <cstddef>
#include <utility>

namespace salesman {

namespace {
// Get returns a reference, so a miss needs an object that outlives the call.
const std::string kEmpty;
}

const std::string& CellStore::Get(int col, int row) const {
    if (col < 0 || row < 0) return kEmpty;
    const auto c = static_cast<std::size_t>(col);
    const auto r = static_cast<std::size_t>(row);
    if (c >= columns_.size() || r >= columns_[c].size()) return kEmpty;
    return columns_[c][r];
}

void CellStore::Set(int col, int row, std::string text) {
    if (col < 0 || row < 0) return;
    const auto c = static_cast<std::size_t>(col);
    const auto r = static_cast<std::size_t>(row);
    if (c >= columns_.size()) {
        if (text.empty()) return;  // nothing to remember
        // A first write to (3, 2) makes four columns, and only the last gets rows.
        columns_.resize(c + 1);
    }
    auto& column = columns_[c];
    if (r >= column.size()) {
        if (text.empty()) return;
        column.resize(r + 1);
    }
    column[r] = std::move(text);
}

void CellStore::Clear() {
    columns_.clear();
    columns_.shrink_to_fit();
}

}  // namespace salesman
