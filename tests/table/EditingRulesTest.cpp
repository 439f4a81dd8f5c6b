/*
 * Checks which cells may be edited, which keys they take, and when an edit is repeated on the
 * other side of the diagonal. The first three tests ask plain yes-or-no questions about a column,
 * a row and the options; the others apply the copying to a built table and read the cells back.
 * Positions are column first, then row, and a length at (a, b) is the road from a to b.
 */
#include <gtest/gtest.h>

#include <string>

#include "DistanceTable.h"
#include "EditingRules.h"

namespace salesman {
namespace {

TEST(EditingRulesTest, IsCellEditableByCellClass) {
    // The two flags are the expected answers with name editing switched off and on.
    struct Case {
        int col, row;
        bool namesOff, namesOn;
    };
    const Case cases[] = {
        {0, 0, false, false},  // corner
        {0, 2, false, true},   // name cell in column 0
        {3, 0, false, true},   // name cell in row 0
        {2, 2, false, false},  // diagonal
        {2, 3, true, true},    // inner cell
        {3, 2, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCellEditable(c.col, c.row, false), c.namesOff) << c.col << "," << c.row;
        EXPECT_EQ(IsCellEditable(c.col, c.row, true), c.namesOn) << c.col << "," << c.row;
    }
}

TEST(EditingRulesTest, KeyFilterLetsOnlyDigitsAndBackspaceIntoLengthCells) {
    for (char32_t key : {U'0', U'5', U'9', kBackspace}) {
        EXPECT_TRUE(IsKeyAccepted(2, 3, key));
        // The diagonal cell gets the same key filter as a length cell, although it can't be
        // edited.
        EXPECT_TRUE(IsKeyAccepted(2, 2, key));
    }
    // Control codes are refused in length cells along with letters, signs and spaces; backspace is
    // the one exception. Cells in column 0 or row 0 take every key tried here.
    for (char32_t key : {U'a', U'-', U'+', U'.', U',', U' ', char32_t{13}, char32_t{27},
                         char32_t{3}, char32_t{22}, char32_t{24}, U'Ж'}) {
        EXPECT_FALSE(IsKeyAccepted(2, 3, key)) << static_cast<unsigned>(key);
        EXPECT_TRUE(IsKeyAccepted(0, 3, key));
        EXPECT_TRUE(IsKeyAccepted(2, 0, key));
        EXPECT_TRUE(IsKeyAccepted(0, 0, key));
    }
}

TEST(EditingRulesTest, MirrorsEditTruthTable) {
    // inner cell: only with the symmetric option
    EXPECT_FALSE(MirrorsEdit(2, 3, false, false));
    // Name editing alone must not mirror lengths, since the two directions of a road may differ.
    EXPECT_FALSE(MirrorsEdit(2, 3, false, true));
    EXPECT_TRUE(MirrorsEdit(2, 3, true, false));
    // name cells: with either option
    EXPECT_FALSE(MirrorsEdit(0, 2, false, false));
    EXPECT_TRUE(MirrorsEdit(0, 2, false, true));
    EXPECT_TRUE(MirrorsEdit(2, 0, true, false));
    EXPECT_TRUE(MirrorsEdit(2, 0, false, true));
}

TEST(EditingRulesTest, MirrorEditedCellCopiesAcrossTheDiagonal) {
    DistanceTable table;
    BuildTable(table, 3);
    table.SetCell(2, 3, "12");
    // With both options off the call leaves (3, 2) empty, which also shows that SetCell did no
    // mirroring of its own.
    MirrorEditedCell(table, 2, 3, /*symmetric=*/false, /*editNames=*/false);
    EXPECT_EQ(table.Cell(3, 2), "");
    MirrorEditedCell(table, 2, 3, /*symmetric=*/true, /*editNames=*/false);
    EXPECT_EQ(table.Cell(3, 2), "12");

    table.SetCell(0, 2, "Тверь");
    MirrorEditedCell(table, 0, 2, /*symmetric=*/false, /*editNames=*/true);
    EXPECT_EQ(table.Cell(2, 0), "Тверь");
}

// The cell whose column is greater than its row is the source, and it overwrites its mirror even
// when it is empty. So (2, 1) = 12 replaces the 10 at (1, 2), and the empty (3, 1) wipes the 15 at
// (1, 3).
TEST(EditingRulesTest, MakeTableSymmetricCopiesTheUpperTriangleDown) {
    DistanceTable table;
    BuildTable(table, 3);
    table.SetCell(2, 1, "12");  // from 2 to 1: above the diagonal
    table.SetCell(1, 2, "10");  // from 1 to 2: replaced by 12
    table.SetCell(1, 3, "15");  // from 1 to 3: replaced by the empty (3, 1)
    table.SetCell(3, 2, "20");
    table.SetCell(0, 1, "Омск");
    MakeTableSymmetric(table, 3);
    EXPECT_EQ(table.Cell(1, 2), "12");
    EXPECT_EQ(table.Cell(1, 3), "");
    EXPECT_EQ(table.Cell(2, 3), "20");
    EXPECT_EQ(table.Cell(0, 1), "Омск");  // names, diagonal and corner stay
    EXPECT_EQ(table.Cell(1, 0), "Город №1");
    EXPECT_EQ(table.Cell(2, 2), "0");
}

TEST(EditingRulesTest, MakeTableSymmetricBelowTwoTownsChangesNothing) {
    DistanceTable table;
    BuildTable(table, 3);
    table.SetCell(2, 1, "12");
    // The table still has three towns, so it is the count passed in that decides: with fewer than
    // two towns there is no pair to copy.
    MakeTableSymmetric(table, 1);
    MakeTableSymmetric(table, 0);
    MakeTableSymmetric(table, -4);
    EXPECT_EQ(table.Cell(1, 2), "");
}

}  // namespace
}  // namespace salesman
