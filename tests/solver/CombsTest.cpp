#include "Combs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "CombShape.h"

namespace salesman {
namespace {

using detail::Comb;
using Roads = std::vector<std::pair<int, int>>;
using Towns = std::vector<int>;

bool Holds(const Towns& set, int town) {
    return std::binary_search(set.begin(), set.end(), town);
}

// Roads of the comb's left side that the given roads use (a road in the handle and a tooth
// counts twice).
int Counted(const Comb& comb, const Roads& roads) {
    int counted = 0;
    for (const auto& [a, b] : roads) {
        if (Holds(comb.handle, a) && Holds(comb.handle, b)) ++counted;
        for (const Towns& tooth : comb.teeth) {
            if (Holds(tooth, a) && Holds(tooth, b)) ++counted;
        }
    }
    return counted;
}

Roads RoadsOf(const std::vector<int>& order) {
    Roads roads;
    for (std::size_t k = 0; k < order.size(); ++k) {
        roads.emplace_back(order[k], order[(k + 1) % order.size()]);
    }
    return roads;
}

// No round trip through n towns uses more roads of the comb than its limit.
void ExpectEveryRoundTripKeepsTheLimit(const Comb& comb, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    do {
        ASSERT_LE(Counted(comb, RoadsOf(order)), comb.limit);
    } while (std::next_permutation(order.begin() + 1, order.end()));
}

// x uses more roads of the comb than its limit.
double Used(const Comb& comb, const std::vector<double>& x, int n) {
    double used = 0.0;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            used += x[static_cast<std::size_t>(a) * static_cast<std::size_t>(n) +
                      static_cast<std::size_t>(b)] *
                    Counted(comb, Roads{{a, b}});
        }
    }
    return used;
}

// The finders as the cut rounds call them, with the roads of x listed in the order of x.
std::vector<Comb> BrokenBlossoms(const std::vector<double>& x, int n) {
    return detail::FindBrokenBlossoms(x, detail::PositiveRoads(x, n), n);
}
std::vector<Comb> CombsByOddCuts(const std::vector<double>& x, int n) {
    return detail::FindCombsByOddCuts(x, detail::PositiveRoads(x, n), n);
}

class Point {
public:
    explicit Point(int n) : n_(n), x_(static_cast<std::size_t>(n * n), 0.0) {}
    void Add(int a, int b, double v) {
        x_[At(a, b)] += v;
        x_[At(b, a)] += v;
    }
    [[nodiscard]] const std::vector<double>& X() const { return x_; }

private:
    [[nodiscard]] std::size_t At(int a, int b) const {
        return static_cast<std::size_t>(a) * static_cast<std::size_t>(n_) +
               static_cast<std::size_t>(b);
    }

    int n_;
    std::vector<double> x_;
};

// Two triangles of halves, 0 1 2 and 3 4 5, with the road i - (i + 3) for every i: whole, or
// (bent) the road i - (i + 6) of 0.9 and the whole road (i + 6) - (i + 3). Every group of towns
// is left at least twice, and the comb with the triangle 0 1 2 as handle and i, i + 3 (and
// i + 6) as teeth cuts the point off.
Point TwoTriangles(bool bent) {
    const int n = bent ? 9 : 6;
    Point point(n);
    for (const auto& [a, b] : Roads{{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}) {
        point.Add(a, b, 0.5);
    }
    for (int i = 0; i < 3; ++i) {
        if (bent) {
            point.Add(i, i + 6, 0.9);
            point.Add(i + 6, i + 3, 1.0);
        } else {
            point.Add(i, i + 3, 1.0);
        }
    }
    return point;
}

TEST(CombsTest, FractionalPointOfTwoTrianglesGivesTheirBlossom) {
    const int n = 6;
    const std::vector<Comb> found = BrokenBlossoms(TwoTriangles(false).X(), n);
    ASSERT_EQ(found.size(), 2U);  // each triangle a handle
    EXPECT_EQ(found[0].handle, (Towns{0, 1, 2}));
    EXPECT_EQ(found[0].teeth, (std::vector<Towns>{{0, 3}, {1, 4}, {2, 5}}));
    EXPECT_EQ(found[1].handle, (Towns{3, 4, 5}));
    for (const Comb& comb : found) {
        test_support::ExpectWellFormedComb(comb);
        ExpectEveryRoundTripKeepsTheLimit(comb, n);
    }
}

TEST(CombsTest, WholePathsBecomeTeeth) {
    // Shrunk, each whole road (i + 6) - (i + 3) is one town: the teeth hold it with town i.
    const int n = 9;
    const Point point = TwoTriangles(true);
    const std::vector<Comb> found = CombsByOddCuts(point.X(), n);
    ASSERT_FALSE(found.empty());
    for (const Comb& comb : found) {
        test_support::ExpectWellFormedComb(comb);
        EXPECT_GT(Used(comb, point.X(), n), comb.limit + 0.1);
        ExpectEveryRoundTripKeepsTheLimit(comb, n);
    }
    EXPECT_EQ(found[0].handle, (Towns{0, 1, 2}));
    EXPECT_EQ(found[0].teeth, (std::vector<Towns>{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}));
}

TEST(CombsTest, WholeRoundTripBreaksNoComb) {
    const int n = 7;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    Point point(n);
    for (const auto& [a, b] : RoadsOf(order)) point.Add(a, b, 1.0);
    EXPECT_TRUE(BrokenBlossoms(point.X(), n).empty());
    EXPECT_TRUE(CombsByOddCuts(point.X(), n).empty());
}

// A random point that combs may cut off: odd cycles of halves (two triangles, or a triangle and
// a pentagon), their towns joined in pairs by paths through the other towns (whole roads but
// the first, of 0.9), all numbered at random, and mixed with a round trip by the given share.
Point RandomOddCycles(int n, std::mt19937& random, double tourShare) {
    std::vector<int> label(static_cast<std::size_t>(n));
    std::iota(label.begin(), label.end(), 0);
    std::shuffle(label.begin(), label.end(), random);
    auto at = [&](int k) { return label[static_cast<std::size_t>(k)]; };
    Point point(n);
    const int cycled = n >= 8 && random() % 2 == 0 ? 8 : 6;
    auto cycle = [&](int from, int size) {
        for (int k = 0; k < size; ++k) {
            point.Add(at(from + k), at(from + (k + 1) % size), 0.5 * (1.0 - tourShare));
        }
    };
    cycle(0, 3);
    cycle(3, cycled - 3);
    std::vector<int> ends(static_cast<std::size_t>(cycled));
    std::iota(ends.begin(), ends.end(), 0);
    std::shuffle(ends.begin(), ends.end(), random);
    std::vector<std::vector<int>> paths;
    for (std::size_t k = 0; k < ends.size(); k += 2) paths.push_back({ends[k]});
    for (int extra = cycled; extra < n; ++extra) {
        paths[random() % paths.size()].push_back(extra);
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        std::vector<int>& path = paths[k];
        path.push_back(ends[2 * k + 1]);
        for (std::size_t r = 0; r + 1 < path.size(); ++r) {
            point.Add(at(path[r]), at(path[r + 1]), (r == 0 ? 0.9 : 1.0) * (1.0 - tourShare));
        }
    }
    if (tourShare > 0.0) {
        std::shuffle(label.begin(), label.end(), random);
        for (const auto& [a, b] : RoadsOf(label)) point.Add(a, b, tourShare);
    }
    return point;
}

TEST(CombsTest, EveryCombFoundInRandomPointsIsBrokenAndValid) {
    // Every comb found must be broken by the point and kept by every round trip.
    std::mt19937 random(20261215);
    int combs = 0;
    int large = 0;
    for (int sample = 0; sample < 200; ++sample) {
        const int n = 8 + sample % 2;
        const double tourShare = 0.1 * static_cast<double>(sample % 3);
        const Point point = RandomOddCycles(n, random, tourShare);
        std::vector<Comb> found = BrokenBlossoms(point.X(), n);
        const std::vector<Comb> byCuts = CombsByOddCuts(point.X(), n);
        found.insert(found.end(), byCuts.begin(), byCuts.end());
        for (const Comb& comb : found) {
            test_support::ExpectWellFormedComb(comb);
            EXPECT_GT(Used(comb, point.X(), n), comb.limit);
            ExpectEveryRoundTripKeepsTheLimit(comb, n);
            ++combs;
            for (const Towns& tooth : comb.teeth) large += tooth.size() > 2 ? 1 : 0;
        }
    }
    EXPECT_GT(combs, 30);  // the samples reach the combs at all
    EXPECT_GT(large, 20);
}

TEST(CombsTest, TheOrderOfTheRoadsListedChangesNoComb) {
    // The cut rounds list the roads in the order of the programme's columns, either way round;
    // the combs, and their order, are those of the roads in the order of x.
    // Town 0 leaves the triangle of halves by two whole roads: the tooth is the first in order.
    Point tied(7);
    for (const auto& [a, b] : Roads{{0, 1}, {1, 2}, {0, 2}}) tied.Add(a, b, 0.5);
    for (const auto& [a, b] : Roads{{0, 3}, {0, 4}, {1, 5}, {2, 6}}) tied.Add(a, b, 1.0);
    std::vector<detail::SupportRoad> reversed = detail::PositiveRoads(tied.X(), 7);
    std::reverse(reversed.begin(), reversed.end());
    const std::vector<Comb> found = detail::FindBrokenBlossoms(tied.X(), reversed, 7);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].teeth, (std::vector<Towns>{{0, 3}, {1, 5}, {2, 6}}));

    std::mt19937 random(20261218);
    for (int sample = 0; sample < 40; ++sample) {
        const int n = 8 + sample % 2;
        const Point point = RandomOddCycles(n, random, 0.1 * static_cast<double>(sample % 3));
        std::vector<detail::SupportRoad> roads = detail::PositiveRoads(point.X(), n);
        std::shuffle(roads.begin(), roads.end(), random);
        for (detail::SupportRoad& road : roads) {
            if (random() % 2 == 0) std::swap(road.a, road.b);
        }
        EXPECT_EQ(detail::FindBrokenBlossoms(point.X(), roads, n), BrokenBlossoms(point.X(), n));
        EXPECT_EQ(detail::FindCombsByOddCuts(point.X(), roads, n), CombsByOddCuts(point.X(), n));
    }
}

}  // namespace
}  // namespace salesman
