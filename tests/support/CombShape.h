#pragma once

// The shape every comb a finder returns must have, for the tests of the finders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Combs.h"

namespace salesman::test_support {

// An odd number of at least three teeth, each with towns inside and outside the handle, teeth
// of more than two towns sharing none, the towns of each set in order, and the limit that goes
// with them.
inline void ExpectWellFormedComb(const detail::Comb& comb) {
    const auto holds = [](const std::vector<int>& set, int town) {
        return std::binary_search(set.begin(), set.end(), town);
    };
    ASSERT_TRUE(std::is_sorted(comb.handle.begin(), comb.handle.end()));
    const std::size_t k = comb.teeth.size();
    EXPECT_GE(k, 3U);
    EXPECT_EQ(k % 2, 1U);
    int limit = static_cast<int>(comb.handle.size()) - static_cast<int>(k + 1) / 2;
    for (const std::vector<int>& tooth : comb.teeth) {
        ASSERT_TRUE(std::is_sorted(tooth.begin(), tooth.end()));
        const auto inside =
            std::count_if(tooth.begin(), tooth.end(), [&](int t) { return holds(comb.handle, t); });
        EXPECT_GT(inside, 0);
        EXPECT_LT(inside, static_cast<long>(tooth.size()));
        limit += static_cast<int>(tooth.size()) - 1;
        for (const std::vector<int>& other : comb.teeth) {
            if (&other == &tooth || (tooth.size() == 2 && other.size() == 2)) continue;
            for (const int t : tooth) EXPECT_FALSE(holds(other, t)) << "large teeth share a town";
        }
    }
    EXPECT_EQ(comb.limit, limit);
}

}  // namespace salesman::test_support
