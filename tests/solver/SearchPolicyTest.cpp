#include <gtest/gtest.h>

#include "HeldKarp.h"
#include "SearchPolicy.h"

namespace salesman::detail {
namespace {

// The subsets method never runs where its table would not fit in memory, whatever was asked
// for; otherwise a method asked for is the one that runs.
TEST(SearchPolicyTest, SubsetsOnlyWhereTheirTableFits) {
    struct Case {
        int n;
        SearchMethod method;
        bool symmetric;
        bool subsets;
    };
    const Case cases[] = {
        {kHeldKarpMaxTowns, SearchMethod::kHeldKarp, false, true},
        {kHeldKarpMaxTowns + 1, SearchMethod::kHeldKarp, false, false},
        {kHeldKarpMaxTowns + 1, SearchMethod::kHeldKarp, true, false},
        {3, SearchMethod::kHeldKarp, true, true},
        {3, SearchMethod::kBranchAndBound, true, false},
        {3, SearchMethod::kTwinTowns, false, false},
        {3, SearchMethod::kExhaustive, false, false},
        {3, SearchMethod::kAuto, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchPolicy::UsesSubsets(c.n, c.symmetric, c.method), c.subsets)
            << c.n << " towns, method " << static_cast<int>(c.method);
    }
}

// The 1-tree and the linear programme bound symmetric tables only; asymmetric ones start with
// the assignment, or with the twin towns when those are asked for. A bound asked for is the
// one that runs, whatever the size.
TEST(SearchPolicyTest, TheOneTreeAndTheLinearProgrammeBoundSymmetricTablesOnly) {
    const int small = SearchPolicy::kLinearProgrammeTowns - 1;
    const int large = SearchPolicy::kLinearProgrammeTowns;
    for (const int n : {small, large}) {
        for (const SearchMethod method : {SearchMethod::kAuto, SearchMethod::kBranchAndBound}) {
            EXPECT_EQ(SearchPolicy::FirstBounding(n, false, method), Bounding::kAssignment);
        }
        EXPECT_EQ(SearchPolicy::FirstBounding(n, false, SearchMethod::kBranchAndCut),
                  Bounding::kTwinProgramme);
        EXPECT_EQ(SearchPolicy::FirstBounding(n, true, SearchMethod::kBranchAndBound),
                  Bounding::kOneTree);
        EXPECT_EQ(SearchPolicy::FirstBounding(n, true, SearchMethod::kBranchAndCut),
                  Bounding::kLinearProgramme);
        EXPECT_EQ(SearchPolicy::FirstBounding(n, true, SearchMethod::kTwinTowns),
                  Bounding::kTwinTowns);
        EXPECT_EQ(SearchPolicy::FirstBounding(n, false, SearchMethod::kTwinTowns),
                  Bounding::kTwinTowns);
    }
    EXPECT_EQ(SearchPolicy::FirstBounding(small, true, SearchMethod::kAuto), Bounding::kOneTree);
    EXPECT_EQ(SearchPolicy::FirstBounding(large, true, SearchMethod::kAuto),
              Bounding::kLinearProgramme);
}

// A method asked for runs alone: the twin towns never join it, nor a symmetric table, nor a
// table without a round trip to measure the gap by.
TEST(SearchPolicyTest, TwinTownsJoinOnlyWhenTheSearchChooses) {
    const std::int64_t best = 1000;
    const std::int64_t weak = 500;  // far below: the twins pay if they may
    EXPECT_TRUE(SearchPolicy::TwinsMayPay(50, false, SearchMethod::kAuto, true, best, weak));
    for (const SearchMethod method :
         {SearchMethod::kBranchAndBound, SearchMethod::kTwinTowns, SearchMethod::kHeldKarp}) {
        EXPECT_FALSE(SearchPolicy::TwinsMayPay(50, false, method, true, best, weak))
            << static_cast<int>(method);
    }
    EXPECT_FALSE(SearchPolicy::TwinsMayPay(50, true, SearchMethod::kAuto, true, best, weak));
    EXPECT_FALSE(SearchPolicy::TwinsMayPay(50, false, SearchMethod::kAuto, false, best, weak));
}

// Before the assignment search's turn the twins either run alone or wait; after it they never
// run alone (the assignment search has had its turn).
TEST(SearchPolicyTest, TheTwinsRunAloneOnlyBeforeTheFirstTurn) {
    for (const std::int64_t twinGap : {0, 1, 10, 100, 1000}) {
        const TwinShare before = SearchPolicy::Share(50, 1000, twinGap, true);
        EXPECT_TRUE(before == TwinShare::kAlone || before == TwinShare::kNone) << twinGap;
        EXPECT_NE(SearchPolicy::Share(50, 1000, twinGap, false), TwinShare::kAlone) << twinGap;
    }
    // No gap of their own: the twins' bound proves the best total at once.
    EXPECT_EQ(SearchPolicy::Share(50, 1000, 0, true), TwinShare::kAlone);
    EXPECT_EQ(SearchPolicy::Share(50, 1000, 0, false), TwinShare::kToTheEnd);
}

// The assignment tree grows with the towns as well as with the gap: at a gap ratio where a
// table of 70 towns keeps the assignment search, one of 171 gives the twins the whole search;
// below the ratio that pays on every size the assignment search still gets its turn.
TEST(SearchPolicyTest, ManyTownsGiveTheTwinsTheSearchAtASmallerGapRatio) {
    EXPECT_EQ(SearchPolicy::Share(70, 184, 29, true), TwinShare::kNone);
    EXPECT_EQ(SearchPolicy::Share(171, 171, 86, true), TwinShare::kAlone);
    EXPECT_EQ(SearchPolicy::Share(171, 120, 86, true), TwinShare::kNone);
    EXPECT_EQ(SearchPolicy::Share(70, 270, 29, true), TwinShare::kAlone);
}

}  // namespace
}  // namespace salesman::detail
