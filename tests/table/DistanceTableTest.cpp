/*
 * Drives a distance table through building, resizing, resetting and direct cell writes, and checks
 * what its cells read back and what its observer is told. The table's size and its stored texts
 * are treated as separate things: a text outside the current size can still be read, and it shows
 * again when the table grows. An observer is attached only after the table has been built or
 * sized, so the recorded events come from the steps under test alone. Cells are addressed column
 * first, then row.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DistanceTable.h"

namespace salesman {
namespace {

// Records what the table tells its observer, in order.
class RecordingObserver : public TableObserver {
public:
    // Moves and resizes go into one list, so a test can check how they interleave. Single cell
    // writes are only counted, which keeps them out of that sequence.
    std::vector<std::string> events;
    void CurrentCellMustMove(int col, int row) override {
        events.push_back("move " + std::to_string(col) + "," + std::to_string(row));
    }
    void SizeAboutToChange(int cols, int rows) override {
        events.push_back("resize " + std::to_string(cols) + "x" + std::to_string(rows));
    }
    void SizeChanged() override { events.emplace_back("resized"); }
    void CellChanged(int, int) override { ++cellWrites; }
    void AllCellsChanged() override { events.emplace_back("all"); }
    int cellWrites = 0;
};

TEST(DistanceTableTest, BuildTableLaysOutNamesDiagonalAndCorner) {
    DistanceTable table;
    BuildTable(table, 3);
    ASSERT_EQ(table.ColCount(), 4);
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.Cell(0, 0), "Города");
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "Город №" + std::to_string(k);
        EXPECT_EQ(table.Cell(0, k), name);
        EXPECT_EQ(table.Cell(k, 0), name);
        EXPECT_EQ(table.Cell(k, k), "0");
        for (int other = 1; other <= 3; ++other) {
            if (other != k) {
                EXPECT_EQ(table.Cell(k, other), "");
            }
        }
    }
}

TEST(DistanceTableTest, BuildTableForNoTownsGivesTheCornerAlone) {
    // A count below zero is treated like zero: one column and one row remain, for the corner text.
    for (int n : {0, -1, -1000}) {
        DistanceTable table;
        BuildTable(table, n);
        EXPECT_EQ(table.ColCount(), 1) << n;
        EXPECT_EQ(table.RowCount(), 1) << n;
        EXPECT_EQ(table.Cell(0, 0), "Города") << n;
    }
}

TEST(DistanceTableTest, TextsSurviveShrinkingAndShowAgainWhenGrowing) {
    DistanceTable table;
    BuildTable(table, 4);
    table.SetCell(4, 1, "17");
    // The table now covers columns and rows 0 to 1, so (4, 1) lies outside it, yet its text must
    // be kept.
    table.SetColCount(2);
    table.SetRowCount(2);
    EXPECT_EQ(table.Cell(4, 1), "17");  // reads are allowed outside the table
    table.SetColCount(5);
    table.SetRowCount(5);
    EXPECT_EQ(table.Cell(4, 1), "17");
    EXPECT_EQ(table.Cell(4, 4), "0");
}

TEST(DistanceTableTest, ResizeRule) {
    DistanceTable table;
    table.SetColCount(0);
    EXPECT_EQ(table.ColCount(), 1);
    table.SetRowCount(-7);
    EXPECT_EQ(table.RowCount(), 1);

    RecordingObserver observer;
    table.SetObserver(&observer);
    // The count was raised from 0 to 1 above, so this call asks for the size the table already
    // has.
    table.SetColCount(1);  // unchanged: nothing happens
    EXPECT_TRUE(observer.events.empty());
}

TEST(DistanceTableTest, ShrinkMovesTheCurrentCellBeforeTheCellsGo) {
    DistanceTable table;
    BuildTable(table, 5);
    RecordingObserver observer;
    table.SetObserver(&observer);
    // Choosing a current cell is not among the expected events below; only moves forced by
    // shrinking are.
    table.SetCurrentCell(4, 2);
    table.SetColCount(3);  // column out of range: moves to the last column, row stays
    EXPECT_EQ(table.CurrentCol(), 2);
    EXPECT_EQ(table.CurrentRow(), 2);
    table.SetCurrentCell(1, 5);
    table.SetRowCount(2);
    EXPECT_EQ(table.CurrentCol(), 1);
    EXPECT_EQ(table.CurrentRow(), 1);
    // Five towns give a 6x6 table. Cutting to 3 columns leaves 6 rows, hence "3x6", and cutting to
    // 2 rows then gives "3x2". The move must come first each time, while the old cells still
    // exist.
    const std::vector<std::string> expected = {"move 2,2", "resize 3x6", "resized",
                                               "move 1,1", "resize 3x2", "resized"};
    EXPECT_EQ(observer.events, expected);
}

TEST(DistanceTableTest, ResetTableClearsRoadsAndNamesEverywhere) {
    DistanceTable table;
    BuildTable(table, 4);
    table.SetCell(1, 2, "5");
    table.SetCell(0, 2, "Москва");
    table.SetCell(2, 0, "Москва");
    table.SetCurrentCell(2, 3);

    // Going from four towns to three also shrinks the table, and the current cell goes back to the
    // corner.
    ResetTable(table, 3);
    EXPECT_EQ(table.ColCount(), 4);
    EXPECT_EQ(table.Cell(1, 2), "");
    EXPECT_EQ(table.Cell(0, 2), "Город №2");
    EXPECT_EQ(table.Cell(2, 0), "Город №2");
    EXPECT_EQ(table.CurrentCol(), 0);
    EXPECT_EQ(table.CurrentRow(), 0);

    table.SetCell(3, 4, "99");  // outside the table: stored, not shown
    // Growing back to four towns would bring "99" into view if the reset had cleared only the
    // cells inside the old size.
    ResetTable(table, 4);
    EXPECT_EQ(table.Cell(0, 4), "Город №4");
    EXPECT_EQ(table.Cell(4, 4), "0");
    EXPECT_EQ(table.Cell(3, 4), "");
}

TEST(DistanceTableTest, UnwrittenAndNegativePositionsReadEmpty) {
    DistanceTable table;
    EXPECT_EQ(table.Cell(0, 0), "");
    EXPECT_EQ(table.Cell(5000, 3), "");
    // A write at a negative position is dropped, while one far beyond the size is stored and can
    // be read back.
    table.SetCell(-1, 2, "x");
    EXPECT_EQ(table.Cell(-1, 2), "");
    table.SetCell(2000, 2000, "far");
    EXPECT_EQ(table.Cell(2000, 2000), "far");
}

TEST(DistanceTableTest, ObserverHearsOnlyWritesInsideTheTable) {
    DistanceTable table;
    BuildTable(table, 3);
    RecordingObserver observer;
    table.SetObserver(&observer);
    table.SetCell(1, 2, "4");
    // The table is 4x4, so (9, 9) is outside: the text is stored without a call to the observer.
    table.SetCell(9, 9, "4");
    EXPECT_EQ(observer.cellWrites, 1);
    table.ClearStore();
    EXPECT_EQ(observer.events.back(), "all");
}

}  // namespace
}  // namespace salesman
