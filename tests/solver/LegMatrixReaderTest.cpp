/*
 * Checks how a DistanceTable of cell texts turns into a LegMatrix of whole-number lengths and a
 * list of town names. Fill sizes a table and writes texts into it, then ReadLegMatrix or TownNames
 * reads it back for the first n towns. A cell's column is the town a road leaves and its row the
 * town it reaches, both counted from 1; column 0 holds the names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DistanceTable.h"
#include "LegMatrixReader.h"
#include "StrToInt.h"

namespace salesman {
namespace {

struct CellText {
    int col;
    int row;
    const char* text;
};

// BuildTable comes first, so the given texts replace whatever it put in their cells.
void Fill(DistanceTable& table, int n, const std::vector<CellText>& cells) {
    BuildTable(table, n);
    for (const auto& c : cells) table.SetCell(c.col, c.row, c.text);
}

TEST(LegMatrixReaderTest, ReadsTheRoadFromColumnToRow) {
    DistanceTable table;
    Fill(table, 3,
         {{1, 2, "10"}, {2, 1, "12"}, {1, 3, " 15"}, {2, 3, "$14"}, {3, 2, "-1"}, {3, 3, "7"}});
    const LegMatrix legs = ReadLegMatrix(table, 3);
    ASSERT_EQ(legs.Size(), 3);
    // Indexed [from - 1][to - 1], so the cell at column 2, row 1 (\"12\") is expected[1][0]. A
    // leading space is accepted, \"$14\" is hexadecimal 20, and the 7 on the diagonal is kept, not
    // forced to 0.
    const std::int32_t expected[3][3] = {
        // to 1, 2, 3
        {0, 10, 15},  // from 1
        {12, 0, 20},  // from 2
        {-1, -1, 7},  // from 3: (3, 1) empty, (3, 2) "-1" reads as no road too
    };
    for (int from = 1; from <= 3; ++from) {
        for (int to = 1; to <= 3; ++to) {
            EXPECT_EQ(legs.At(from, to), expected[from - 1][to - 1]) << from << "->" << to;
        }
    }
    EXPECT_FALSE(legs.HasRoad(3, 1));
    EXPECT_FALSE(legs.HasRoad(3, 2));
}

TEST(LegMatrixReaderTest, ReadsOnlyTheLengthCellsOfTheTownCount) {
    DistanceTable table;
    // Texts outside columns and rows 1..n (names, corner, cells kept by the store beyond the
    // present size) are never converted.
    Fill(table, 2, {{0, 0, "x"}, {3, 1, "junk"}, {1, 3, "junk"}, {3, 3, "junk"}});
    const LegMatrix legs = ReadLegMatrix(table, 2);
    EXPECT_EQ(legs.Size(), 2);
    EXPECT_EQ(legs.At(1, 1), 0);
    EXPECT_EQ(legs.At(2, 1), -1);

    for (int n : {0, -5}) EXPECT_EQ(ReadLegMatrix(table, n).Size(), 0) << n;
}

TEST(LegMatrixReaderTest, NamesTheFirstBadCellColumnByColumn) {
    // Cells are converted down column 1, then column 2 and so on, and the first bad one throws:
    // (1, 3) is reported before (2, 1) although its row is higher.
    const struct {
        const char* what;
        std::vector<CellText> bad;
        const char* message;
    } cases[] = {
        {"lower column wins over lower row",
         {{2, 1, "b"}, {1, 3, "a"}},
         "'a' is not a valid integer value"},
        {"lower row wins in one column",
         {{2, 3, "late"}, {2, 1, "early"}},
         "'early' is not a valid integer value"},
        {"the diagonal is read",
         {{1, 1, "diag"}, {1, 2, "below"}},
         "'diag' is not a valid integer value"},
        {"a bad diagonal in a later column",
         {{3, 1, "c3"}, {2, 2, "d2"}},
         "'d2' is not a valid integer value"},
        {"trailing space", {{3, 3, "5 "}}, "'5 ' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        DistanceTable table;
        Fill(table, 3, c.bad);
        try {
            (void)ReadLegMatrix(table, 3);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(LegMatrixReaderTest, TownNamesComeFromColumnZero) {
    DistanceTable table;
    Fill(table, 3, {{0, 2, "Тверь"}, {2, 0, "Row copy is not used"}});
    EXPECT_EQ(TownNames(table, 3), (std::vector<std::string>{"Город №1", "Тверь", "Город №3"}));
    EXPECT_TRUE(TownNames(table, 0).empty());
    EXPECT_TRUE(TownNames(table, -1).empty());
}

}  // namespace
}  // namespace salesman
