#include "Tsplib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FastSearch.h"
#include "TsplibOptima.h"

namespace salesman {
namespace {

// The published TSPLIB instances: $TSPLIB_DIR, else the folder beside the project.
std::string TsplibDir() {
    if (const char* dir = std::getenv("TSPLIB_DIR")) return dir;
    return SALESMAN_TSPLIB_DIR;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would run on without data. It therefore has to come before
// the first read.
#define REQUIRE_TSPLIB()                                                                   \
    if (!std::filesystem::exists(TsplibDir() + "/optima.csv")) {                           \
        GTEST_SKIP() << "TSPLIB data not found in " << TsplibDir() << " (set TSPLIB_DIR)"; \
    }

// Maps instance names to optima; of two rows with one name the later wins. The tests look names up
// with at(), so an unlisted instance throws and is not compared with a made-up 0.
std::map<std::string, long long> Optima(const std::string& list = "optima.csv") {
    std::map<std::string, long long> optima;
    for (const test_support::ListedInstance& row :
         test_support::ReadOptimaList(TsplibDir() + "/" + list)) {
        optima[row.name] = row.optimum;
    }
    return optima;
}

TsplibInstance Parse(const std::string& text) {
    return ParseTsplib(text);
}

// Adds the leg from each town to the next, the modulo closing the tour back to its first town.
// Positions count from 0 but the towns in the tour from 1. In the 4-town table of the next test
// the tour 1, 2, 3, 4 gives 3 + 11 + 17 + 7 = 38. An empty tour gives 0.
long long TourLength(const LegMatrix& legs, const std::vector<int>& tour) {
    long long total = 0;
    for (std::size_t k = 0; k < tour.size(); ++k)
        total += legs.At(tour[k], tour[(k + 1) % tour.size()]);
    return total;
}

// The same symmetric 4-town table written in every triangular and full layout.
TEST(TsplibTest, EveryEdgeWeightFormatGivesTheSameTable) {
    // The six distances all differ, so an entry put in the wrong place cannot pass for the right
    // one.
    const int d[4][4] = {{0, 3, 5, 7}, {3, 0, 11, 13}, {5, 11, 0, 17}, {7, 13, 17, 0}};
    struct Format {
        const char* name;
        bool diagonal;
        bool upper;    // entries with row <= column
        bool rowWise;  // rows outer; otherwise columns outer
    };
    const Format formats[] = {
        {"UPPER_ROW", false, true, true},      {"LOWER_ROW", false, false, true},
        {"UPPER_DIAG_ROW", true, true, true},  {"LOWER_DIAG_ROW", true, false, true},
        {"UPPER_COL", false, true, false},     {"LOWER_COL", false, false, false},
        {"UPPER_DIAG_COL", true, true, false}, {"LOWER_DIAG_COL", true, false, false},
    };
    for (const Format& f : formats) {
        std::string numbers;
        for (int outer = 0; outer < 4; ++outer) {
            for (int inner = 0; inner < 4; ++inner) {
                const int row = f.rowWise ? outer : inner;
                const int col = f.rowWise ? inner : outer;
                // Leaves out the diagonal if the format has none, and otherwise the entries of the
                // other triangle. UPPER_ROW thus writes 3 5 7 11 13 17 and LOWER_ROW 3 5 11 7 13
                // 17; UPPER_COL gives the same sequence as LOWER_ROW, because the table is
                // symmetric.
                if (row == col ? !f.diagonal : (row < col) != f.upper) continue;
                // Diagonal entries hold a placeholder that must not reach the table.
                numbers +=
                    std::to_string(row == col ? 9999 : d[row][col]) + (inner % 2 == 1 ? "\n" : " ");
            }
        }
        // The line breaks follow the parity of the inner index and not the rows, so the reader has
        // to take the numbers as one stream. In LOWER_ROW and UPPER_COL the last number, 17, even
        // shares its line with EOF.
        const TsplibInstance instance =
            Parse(std::string("NAME: t\nTYPE: TSP\nDIMENSION: 4\nEDGE_WEIGHT_TYPE: EXPLICIT\n") +
                  "EDGE_WEIGHT_FORMAT: " + f.name + "\nEDGE_WEIGHT_SECTION\n" + numbers + "EOF\n");
        // The size has to be right before the loops below index up to town 4.
        ASSERT_EQ(instance.legs.Size(), 4) << f.name;
        for (int a = 1; a <= 4; ++a) {
            for (int b = 1; b <= 4; ++b) {
                EXPECT_EQ(instance.legs.At(a, b), a == b ? 0 : d[a - 1][b - 1])
                    << f.name << " " << a << "," << b;
            }
        }
    }
}

TEST(TsplibTest, FullMatrixKeepsDirectionsAndNamesTheTowns) {
    // The nine numbers are wrapped without regard to rows: the 4 that opens the third line is
    // still the last entry of row 2, hence At(2, 3) = 4. The large diagonal entries must read back
    // as 0. With no names in the file the towns are called by their numbers.
    const TsplibInstance instance = Parse(
        "NAME : a3\nTYPE : ATSP\nDIMENSION : 3\nEDGE_WEIGHT_TYPE : EXPLICIT\n"
        "EDGE_WEIGHT_FORMAT : FULL_MATRIX\nEDGE_WEIGHT_SECTION\n"
        "100000000 1 2\n3 100000000\n4 5 6 100000000\nEOF\n");
    EXPECT_EQ(instance.name, "a3");
    EXPECT_FALSE(instance.symmetric);
    EXPECT_EQ(instance.names, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(instance.legs.At(1, 2), 1);
    EXPECT_EQ(instance.legs.At(2, 1), 3);
    EXPECT_EQ(instance.legs.At(2, 3), 4);
    EXPECT_EQ(instance.legs.At(3, 2), 6);
    EXPECT_EQ(instance.legs.At(3, 3), 0);
}

// A remark after the type, as one published instance has, leaves the type as it is.
TEST(TsplibTest, TypeMayCarryARemark) {
    const TsplibInstance instance = Parse(
        "NAME: s3\nTYPE: TSP (M.~Hofmeister)\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EXPLICIT\n"
        "EDGE_WEIGHT_FORMAT: UPPER_ROW\nEDGE_WEIGHT_SECTION\n1 2\n3\nEOF\n");
    EXPECT_TRUE(instance.symmetric);
    EXPECT_EQ(instance.legs.At(1, 3), 2);
    // Only the remark is dropped; the word before it must match whole, so TSPX does not pass as
    // TSP.
    EXPECT_THROW((void)Parse("NAME: s3\nTYPE: TSPX (remark)\nDIMENSION: 3\n"
                             "EDGE_WEIGHT_TYPE: EXPLICIT\nEDGE_WEIGHT_FORMAT: UPPER_ROW\n"
                             "EDGE_WEIGHT_SECTION\n1 2\n3\nEOF\n"),
                 TsplibError);
}

TEST(TsplibTest, DistanceRulesRoundAsTsplibDoes) {
    struct Case {
        TsplibMetric metric;
        TsplibPoint a, b;
        long long expected;
    };
    // The root of 1.5 * 1.5 + 2 * 2 = 6.25 is exactly 2.5 in binary, so that case really tests the
    // half. kAtt divides by 10 under the root and never ends below it: 3.16 would round to 3 and
    // becomes 4.
    const Case cases[] = {
        {TsplibMetric::kEuc2d, {0, 0}, {1, 1}, 1},    // 1.414 rounds down
        {TsplibMetric::kEuc2d, {0, 0}, {1.5, 2}, 3},  // 2.5 rounds up
        {TsplibMetric::kCeil2d, {0, 0}, {1, 1}, 2},   // always up
        {TsplibMetric::kCeil2d, {0, 0}, {3, 4}, 5},   // exact stays
        {TsplibMetric::kAtt, {0, 0}, {10, 0}, 4},     // sqrt(10) = 3.16 -> 4
        {TsplibMetric::kAtt, {0, 0}, {0, 30}, 10},    // sqrt(90) = 9.49 -> 10
        {TsplibMetric::kGeo, {0, 0}, {0, 0}, 1},      // the +1 before truncation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TsplibDistance(c.metric, c.a, c.b), c.expected)
            << static_cast<int>(c.metric) << " (" << c.b.x << "," << c.b.y << ")";
    }
}

TEST(TsplibTest, RefusesBrokenFiles) {
    const std::string head = "NAME: x\nTYPE: TSP\nDIMENSION: 3\n";
    const std::string explicitHead = head + "EDGE_WEIGHT_TYPE: EXPLICIT\nEDGE_WEIGHT_FORMAT: ";
    // Three towns need three numbers in UPPER_ROW, so "1 2" is one short. 2147483648 is one more
    // than a signed 32-bit integer holds. In the coordinate lists a town given twice and a town 4
    // of 3 are refused, and so is MAN_2D, a TSPLIB type this reader does not take.
    const std::string cases[] = {
        "NAME: x\nTYPE: TSP\nEDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n1 0 0\nEOF\n",
        "NAME: x\nTYPE: TSP\nDIMENSION: 1001\nEOF\n",
        "NAME: x\nTYPE: TSP\nDIMENSION: 2x\nEOF\n",
        std::string("NAME: x\nTYPE: CVRP\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EXPLICIT\n") +
            "EDGE_WEIGHT_FORMAT: UPPER_ROW\nEDGE_WEIGHT_SECTION\n1 2 3\nEOF\n",
        head + "EDGE_WEIGHT_TYPE: MAN_2D\nNODE_COORD_SECTION\n1 0 0\n2 1 1\n3 2 2\nEOF\n",
        head + "EDGE_WEIGHT_TYPE: EUC_2D\nEOF\n",
        head + "EDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n1 0 0\n1 1 1\n3 2 2\nEOF\n",
        head + "EDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n1 0 0\n2 1 1\n4 2 2\nEOF\n",
        explicitHead + "UPPER_ROW\nEDGE_WEIGHT_SECTION\n1 2\nEOF\n",
        explicitHead + "UPPER_ROW\nEDGE_WEIGHT_SECTION\n1 2 abc\nEOF\n",
        explicitHead + "UPPER_ROW\nEDGE_WEIGHT_SECTION\n1 2 2147483648\nEOF\n",
        explicitHead + "FUNCTION\nEDGE_WEIGHT_SECTION\n1 2 3\nEOF\n",
    };
    for (const std::string& text : cases) {
        EXPECT_THROW((void)Parse(text), TsplibError) << text;
    }
}

// TSPLIB publishes the length of the tour 1, 2, ..., n for three instances to check the
// distance rules against; the optimal tours shipped with the data must have the optimum.
TEST(TsplibTest, DistanceRulesMatchThePublishedTourLengths) {
    REQUIRE_TSPLIB();
    const std::pair<const char*, long long> canonical[] = {
        {"pcb442", 221440}, {"gr666", 423710}, {"att532", 309636}};
    for (const auto& [name, expected] : canonical) {
        const TsplibInstance instance = ReadTsplibFile(TsplibDir() + "/canonical/" + name + ".tsp");
        std::vector<int> tour;
        for (int t = 1; t <= instance.legs.Size(); ++t) tour.push_back(t);
        EXPECT_EQ(TourLength(instance.legs, tour), expected) << name;
    }
    const auto optima = Optima();
    int tours = 0;
    for (const auto& file : std::filesystem::directory_iterator(TsplibDir() + "/tsp")) {
        const std::string path = file.path().string();
        // The suffix has 9 characters. The length is tested first because size() - 9 is unsigned
        // and would wrap round for a shorter path, making substr throw.
        if (path.size() < 9 || path.substr(path.size() - 9) != ".opt.tour") continue;
        const std::string name = file.path().filename().string();
        const std::string instanceName = name.substr(0, name.size() - 9);
        const TsplibInstance instance =
            ReadTsplibFile(TsplibDir() + "/tsp/" + instanceName + ".tsp");
        EXPECT_EQ(TourLength(instance.legs, ReadTsplibTourFile(path)), optima.at(instanceName))
            << instanceName;
        ++tours;
    }
    // Without this count the loop would pass unnoticed on a folder that holds no tour files.
    EXPECT_GT(tours, 20);
}

// The instance in that file, solved: the published optimum, from town 1, and the first round
// trip in order (the subset dynamic programming, an independent method, up to 20 towns; above
// that the direction rule of symmetric tables).
void ExpectPublishedOptimum(const std::string& path, const std::string& name, long long optimum) {
    const TsplibInstance instance = ReadTsplibFile(path);
    const RoundTrip trip = FindShortestRoundTrip(instance.legs);
    // A failed ASSERT leaves only this function, so the caller goes on to its next instance. The
    // one on the number of towns below also protects front() and towns[1].
    ASSERT_TRUE(trip.found) << name;
    EXPECT_FALSE(trip.stopped);
    EXPECT_EQ(trip.total, optimum) << name;
    ASSERT_EQ(trip.towns.size(), static_cast<std::size_t>(instance.legs.Size())) << name;
    EXPECT_EQ(trip.towns.front(), 1) << name;
    // Measures the tour anew from the table, so a right total with the wrong towns does not pass.
    EXPECT_EQ(TourLength(instance.legs, trip.towns), trip.total) << name;
    if (instance.legs.Size() <= 20) {
        SearchControl control;
        control.method = SearchMethod::kHeldKarp;
        // Compares the whole trips and not just the totals: where several tours are equally short,
        // both methods must settle on the same one.
        EXPECT_EQ(FindShortestRoundTrip(instance.legs, control), trip) << name;
    } else if (instance.symmetric) {
        // Reversed, a symmetric tour is as long as before, so of 1 2 3 4 and 1 4 3 2 the first in
        // order is the one whose second town is smaller than its last. With directed legs the
        // reverse may differ in length, so larger asymmetric instances skip this check.
        EXPECT_LT(trip.towns[1], trip.towns.back()) << name;
    }
}

TEST(TsplibTest, SmallInstancesSolveToThePublishedOptimum) {
    REQUIRE_TSPLIB();
    const auto optima = Optima();
    const char* const instances[] = {"burma14",   "ulysses16", "gr17",  "br17",      "gr21",
                                     "ulysses22", "gr24",      "fri26", "bayg29",    "bays29",
                                     "ftv33",     "ftv35",     "ftv38", "dantzig42", "swiss42"};
    for (const char* name : instances) {
        const std::string tsp = TsplibDir() + "/tsp/" + name + ".tsp";
        // The list mixes symmetric and asymmetric instances, which lie in separate folders with
        // different extensions; a name not found under tsp is taken from atsp.
        const std::string path =
            std::filesystem::exists(tsp) ? tsp : TsplibDir() + "/atsp/" + name + ".atsp";
        ExpectPublishedOptimum(path, name, optima.at(name));
    }
}

// Above 150 towns the linear programme's simplex prices its rows another way, and the nodes near
// the root of the proof get every family of cuts: two instances of that size (pr152 branches).
// Above 200 towns a round trip from the root's solution joins, and where the bound stays more
// than 0.1 % below the best the far chains go on from it (tsp225: 0.23 %).
TEST(TsplibTest, InstancesAbove150TownsSolveToThePublishedOptimum) {
    REQUIRE_TSPLIB();
    const auto optima = Optima("optima-large.csv");
    for (const char* name : {"pr152", "u159", "tsp225"}) {
        ExpectPublishedOptimum(TsplibDir() + "/tsp-large/" + name + ".tsp", name, optima.at(name));
    }
}

}  // namespace
}  // namespace salesman
