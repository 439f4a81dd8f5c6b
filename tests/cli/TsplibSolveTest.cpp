/*
 * Runs the solver in-process on TSPLIB instances and checks the known optimum, the JSON fields,
 * the conversion to a task file and the time limit. The fixture skips its tests when the data
 * folder is absent and otherwise provides a scratch folder for converted files. The conversion is
 * checked twice: cell by cell through the readers, and by solving the converted file. The option
 * test at the end needs no data, so it stands outside the fixture and runs in any case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "DistanceTable.h"
#include "LegMatrixReader.h"
#include "SolveCommand.h"
#include "TaskFile.h"
#include "Tsplib.h"

namespace salesman {
namespace {

using namespace salesman::test_support;  // NOLINT(google-build-using-namespace)

namespace fs = std::filesystem;

class TsplibSolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One file stands for the whole data set. After the skip the test body does not run, but
        // TearDown still does, with dir_ left empty.
        if (!fs::exists(TsplibDir() + "/optima.csv")) {
            GTEST_SKIP() << "TSPLIB data not found in " << TsplibDir() << " (set TSPLIB_DIR)";
        }
        dir_ = fs::temp_directory_path() / ("salesman-tsplib-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
};

// The optimal tour of burma14 is 3323 long. Its towns are named by their numbers, so an output
// that starts with "1" shows that the route begins at the first town.
TEST_F(TsplibSolveTest, SolvesTsplibFilesAndConvertsThemToTaskFiles) {
    const std::string tsp = TsplibDir() + "/tsp/burma14.tsp";
    const Outcome direct = Solve({tsp});
    EXPECT_EQ(direct.status, kExitFound);
    EXPECT_EQ(direct.err, "");
    EXPECT_TRUE(direct.out.starts_with("1\n")) << direct.out;
    EXPECT_TRUE(direct.out.ends_with("__________\n3323\n")) << direct.out;

    // The task file holds the same table and gives the same answer.
    const std::string dzk = (dir_ / "burma14.dzk").string();
    const Outcome converted = Solve({"--to-dzk", dzk, tsp});
    EXPECT_EQ(converted.status, kExitFound);
    // Conversion prints no route; success shows only in the status and in the written file.
    EXPECT_EQ(converted.out, "");
    DistanceTable table;
    std::int32_t count = 0;
    ReadTaskFile(dzk, count, table);
    ASSERT_EQ(count, 14);
    const TsplibInstance instance = ReadTsplibFile(tsp);
    const LegMatrix legs = ReadLegMatrix(table, count);
    // Town numbers start at 1. All 14 x 14 = 196 cells are compared, the diagonal included, since
    // a change there would also alter the table.
    for (int a = 1; a <= 14; ++a) {
        for (int b = 1; b <= 14; ++b) EXPECT_EQ(legs.At(a, b), instance.legs.At(a, b));
    }
    EXPECT_EQ(TownNames(table, count), instance.names);
    EXPECT_EQ(Solve({dzk}).out, direct.out);
}

TEST_F(TsplibSolveTest, JsonCarriesTheBoundAndTheNodes) {
    const Outcome o = Solve({"--json", TsplibDir() + "/atsp/ftv33.atsp"});
    EXPECT_EQ(o.status, kExitFound);
    // The optimum of ftv33 is 1286, and a proven result must carry the same number as its lower
    // bound. At least one node must have been counted.
    const std::regex shape(
        R"(\{"found": true, "total": 1286, "route": \[1, .*\], "names": \[.*\], )"
        R"("seconds": \d+\.\d{6}, "proven": true, "lowerBound": 1286, )"
        R"("nodes": [1-9]\d*\}\n)");
    EXPECT_TRUE(std::regex_match(o.out, shape)) << o.out;
}

// A time limit far too short for the table: status 3 and the result marked as not proven,
// whether or not a round trip was found by then.
TEST_F(TsplibSolveTest, TimeLimitMarksTheResultAsNotProven) {
    const std::string big = TsplibDir() + "/tsp/dsj1000ceil.tsp";
    const Outcome plain = Solve({"--time-limit", "0.05", big});
    EXPECT_EQ(plain.status, kExitStopped);
    // Two outputs are valid, depending on how far the search got: a route that ends with the note,
    // or the other note alone. Failure texts are cut to 200 characters because a route here can
    // list a thousand towns.
    const bool marked = plain.out.ends_with(std::string(kNotProvenNote) + "\n") ||
                        plain.out == std::string(kNothingYetNote) + "\n";
    EXPECT_TRUE(marked) << plain.out.substr(0, 200);

    const Outcome json = Solve({"--json", "--time-limit", "0.05", big});
    EXPECT_EQ(json.status, kExitStopped);
    EXPECT_NE(json.out.find("\"proven\": false"), std::string::npos) << json.out.substr(0, 200);

    // The reference search stops as well; 17 towns would take it years.
    const std::string file = (dir_ / "gr17.dzk").string();
    ASSERT_EQ(Solve({"--to-dzk", file, TsplibDir() + "/tsp/gr17.tsp"}).status, kExitFound);
    // With the first town fixed there are 16! orders, about 2.1 x 10^13, so the search cannot
    // finish within the limit on any machine.
    const Outcome exhaustive = Solve({"--exhaustive", "--time-limit", "0.05", file});
    EXPECT_EQ(exhaustive.status, kExitStopped);
}

TEST(TsplibOptionsTest, BadValuesAreRefused) {
    // The limit must be a number above zero, and an option that takes a value may not come last.
    // The usage must appear, so the arguments are refused as such and not because a.tsp is
    // missing.
    const std::vector<std::vector<std::string>> cases = {
        {"--time-limit", "0", "a.tsp"}, {"--time-limit", "-1", "a.tsp"},
        {"--time-limit", "x", "a.tsp"}, {"a.tsp", "--time-limit"},
        {"a.tsp", "--to-dzk"},
    };
    for (const auto& args : cases) {
        const Outcome o = Solve(args);
        EXPECT_EQ(o.status, kExitError) << testing::PrintToString(args);
        EXPECT_NE(o.err.find(SolveUsage()), std::string::npos) << testing::PrintToString(args);
    }
    // Only parsing is tested here, so neither file has to exist. Each option takes the argument
    // after it, which leaves a.atsp as the input.
    const ParsedArguments parsed =
        ParseSolveArguments({"--time-limit", "2.5", "--to-dzk", "o.dzk", "a.atsp"});
    ASSERT_TRUE(parsed.options);
    EXPECT_DOUBLE_EQ(parsed.options->timeLimit, 2.5);
    EXPECT_EQ(parsed.options->toDzk, "o.dzk");
    EXPECT_EQ(parsed.options->file, "a.atsp");
}

}  // namespace
}  // namespace salesman
