/*
 * Writes byte strings to a file, reads them with ReadTaskFile and checks the town count, the table
 * size and the cells. The target table is filled beforehand with five towns and one cell outside
 * its grid, so both leftovers and stray writes show up. Tables of cases cover the count line
 * first, then the refused counts, which must leave everything as it was, then the splitting and
 * decoding of cell lines. The last tests add WriteTaskFile and compare whole tables or files after
 * a round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "DistanceTable.h"
#include "TaskFile.h"
#include "TaskFileFixture.h"
#include "Windows1251.h"

namespace salesman {
namespace {

using testing_support::FillWorkedExample;
using testing_support::kWorkedExampleBytes;

class ReadTaskFileTest : public testing_support::TaskFileFixture {
protected:
    // A table that differs from anything the files below hold, in and beyond every size.
    void SetUp() override {
        // The base creates the folder that Load later writes into, so it goes first.
        TaskFileFixture::SetUp();
        Prefill();
    }

    // Called again for every case in a loop, because each successful Load leaves its own size and
    // cells behind. Cell (7, 7) lies outside the 6 by 6 grid that five towns give.
    void Prefill() {
        ResetTable(table_, 5);
        table_.SetCell(7, 7, "beyond");
        townCount_ = 5;
    }

    // Overwrites the same file on every call. An EInOutError passes through to the test, which
    // then looks at the members.
    void Load(const std::string& bytes) {
        WriteBytes(PathOf("in.dzk"), bytes);
        ReadTaskFile(PathOf("in.dzk"), townCount_, table_);
    }

    // The table and count are exactly as SetUp left them.
    void ExpectUnchanged() const {
        // Built anew, not copied, so it lacks the extra cell (7, 7); that one is checked by itself
        // at the end.
        DistanceTable original;
        BuildTable(original, 5);
        EXPECT_EQ(townCount_, 5);
        EXPECT_EQ(table_.ColCount(), 6);
        EXPECT_EQ(table_.RowCount(), 6);
        for (int col = 0; col < 6; ++col) {
            for (int row = 0; row < 6; ++row) {
                EXPECT_EQ(table_.Cell(col, row), original.Cell(col, row)) << col << "," << row;
            }
        }
        EXPECT_EQ(table_.Cell(7, 7), "beyond");
    }

    DistanceTable table_;
    std::int32_t townCount_ = 0;
};

struct CountCase {
    const char* what;
    std::string bytes;
    std::int32_t count;
    std::string corner;  // cell (0, 0) afterwards
};

TEST_F(ReadTaskFileTest, ReadsTheCountLine) {
    // The number ends at a blank, a lone CR or 1A, and the rest of its line is skipped: in
    // "3\rX\r\nY" the X belongs to the count line and the corner gets Y. Only 32 bytes are
    // converted, so 31 zeros and a 3 give 3, while after 32 zeros the 3 is the 33rd byte and the
    // count is 0. A 1A before any digit also gives 0, yet the next line is still read. Hex covers
    // the full 32-bit pattern, so $FFFFFFFE becomes -2.
    const std::vector<CountCase> cases = {
        {"plain", "3\r\nX\r\n", 3, "X"},
        {"blanks before", "   3\r\nX", 3, "X"},
        {"empty line before", "\r\n3\r\nX", 3, "X"},
        {"control bytes before", "\t\x01\x1F 3\r\nX", 3, "X"},
        {"blank and word after", "3 towns\r\nX", 3, "X"},
        {"1A after", "3\x1Ajunk\r\nX", 3, "X"},
        {"plus sign", "+3\r\nX", 3, "X"},
        {"dollar hex", "$3\r\nX", 3, "X"},
        {"0x hex", "0X3\r\nX", 3, "X"},
        {"x hex", "x3\r\nX", 3, "X"},
        {"LF only", "3\nX", 3, "X"},
        {"lone CR is no line break", "3\rX\r\nY", 3, "Y"},
        {"32 bytes converted", std::string(31, '0') + "3\r\nX", 3, "X"},
        {"33rd byte ignored", std::string(32, '0') + "3\r\nX", 0, "X"},
        {"empty file", "", 0, ""},
        {"blanks and line breaks only", " \r\n\t\r\n ", 0, ""},
        {"1A before the count",
         " \x1A"
         "3\r\nX\r\n",
         0, "X"},
        {"count alone", "2", 2, ""},
        {"largest count", "1000", 1000, ""},
        {"negative: no cell read", "-1\r\nX", -1, "Города"},
        {"negative hex pattern", "$FFFFFFFE\r\nX", -2, "Города"},
    };
    for (const CountCase& c : cases) {
        Prefill();
        Load(c.bytes);
        EXPECT_EQ(townCount_, c.count) << c.what;
        // One more than the count for the headings, but never below 1: count 3 gives 4, count 0
        // gives 1, and -1 and -2 give 1 as well.
        const int size = std::max(c.count + 1, 1);
        EXPECT_EQ(table_.ColCount(), size) << c.what;
        EXPECT_EQ(table_.RowCount(), size) << c.what;
        EXPECT_EQ(table_.Cell(0, 0), c.corner) << c.what;
    }
}

TEST_F(ReadTaskFileTest, RefusesACountThatIsNotANumberOrTooLargeAndChangesNothing) {
    const std::string tooMany =
        "В файле указано число городов 1001, а программа работает не более чем с 1000 городами";
    // Two different refusals meet here. Text that does not convert, a sign or prefix without
    // digits, and values beyond 32 bits get the numeric message; a number that converts but
    // exceeds 1000 gets the one that names it in decimal. So $3E9 is reported as 1001, and
    // 2147483647 still counts as a number while 2147483648 does not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3a\r\nX", "Invalid numeric input"},
        {"abc", "Invalid numeric input"},
        {"-\r\n", "Invalid numeric input"},
        {"$\r\n", "Invalid numeric input"},
        {"\xEF\xBB\xBF"
         "3\r\n",
         "Invalid numeric input"},  // byte order mark
        {"2147483648", "Invalid numeric input"},
        {"$100000000", "Invalid numeric input"},
        {"1001\r\nX", tooMany},
        {"$3E9", tooMany},
        {"2147483647",
         "В файле указано число городов 2147483647, а программа работает не более "
         "чем с 1000 городами"},
    };
    for (const auto& [bytes, message] : cases) {
        Prefill();
        try {
            Load(bytes);
            ADD_FAILURE() << "accepted " << bytes;
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), message) << bytes;
        }
        // The count has to be judged before the table is resized or any cell is written, or the
        // old contents would be lost here.
        ExpectUnchanged();
    }
}

struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> cells;  // column by column
};

TEST_F(ReadTaskFileTest, ReadsEveryCellOfTheNewSizeFromItsLine) {
    // A 1A cuts off only its own line: after "A\x1AB" the next line still supplies C. A lone CR
    // vanishes and joins its neighbours, so "A\rB" reads as AB. Missing lines give empty cells,
    // and blanks around a value are kept.
    const std::vector<LinesCase> cases = {
        {"LF only", "1\nA\nB\nC\nD\n", {"A", "B", "C", "D"}},
        {"mixed breaks, last without one", "1\r\nA\nB\r\nC\nD", {"A", "B", "C", "D"}},
        {"empty lines", "1\r\n\r\n\r\nX\r\n\r\n", {"", "", "X", ""}},
        {"lone CR dropped", "1\r\nA\rB\r\n\rC\r\r\nD\r", {"AB", "C", "D", ""}},
        {"1A ends the text",
         "1\r\nA\x1A"
         "B\r\nC\r\n\x1A\r\nD\r\n",
         {"A", "C", "", "D"}},
        {"file ends early", "2\r\nA\r\nB", {"A", "B", "", "", "", "", "", "", ""}},
        {"count alone", "2\r\n", std::vector<std::string>(9)},
        {"extra lines ignored", "1\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\n", {"A", "B", "C", "D"}},
        {"Windows-1251 decoded",
         "1\r\n\xC3\xEE\xF0\xEE\xE4\xE0\r\n\xB9\x98\xA8\r\n\xFF\r\n 7 \r\n",
         {"Города", "№\u0098Ё", "я", " 7 "}},
    };
    for (const LinesCase& c : cases) {
        Prefill();
        Load(c.bytes);
        // The grid is square, so the size follows from the number of cells: 4 cells give size 2
        // and count 1, 9 give size 3 and count 2.
        const int size = static_cast<int>(std::lround(std::sqrt(c.cells.size())));
        // Fatal, because the loops below index the expected cells by this size.
        ASSERT_EQ(townCount_, size - 1) << c.what;
        ASSERT_EQ(table_.ColCount(), size) << c.what;
        ASSERT_EQ(table_.RowCount(), size) << c.what;
        for (int col = 0; col < size; ++col) {
            for (int row = 0; row < size; ++row) {
                EXPECT_EQ(table_.Cell(col, row),
                          c.cells[static_cast<std::size_t>(col * size + row)])
                    << c.what << " at " << col << "," << row;
            }
        }
        // Cells outside the new size are not written: the lines after the last cell are
        // ignored, not put into the next column.
        EXPECT_EQ(table_.Cell(size, 0), DefaultTownName(size)) << c.what;
    }
}

// Cells that FillWorkedExample leaves alone are compared too: headings and zeros on the diagonal,
// and (3, 1), which comes from an empty line and must be empty.
TEST_F(ReadTaskFileTest, ReadsTheWorkedExample) {
    Load(kWorkedExampleBytes);
    DistanceTable expected;
    FillWorkedExample(expected);
    EXPECT_EQ(townCount_, 3);
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(table_.Cell(col, row), expected.Cell(col, row)) << col << "," << row;
        }
    }
}

TEST_F(ReadTaskFileTest, SavingAndOpeningGivesBackTheSameTable) {
    DistanceTable saved;
    FillWorkedExample(saved);
    saved.SetCell(0, 0, "Маршрут «Юг»");  // a corner of our own
    saved.SetCell(2, 0, "Ёлкино");        // row 0 differs from column 0
    saved.SetCell(3, 1, "далеко");        // not a number: kept as it stands
    // Each piece is 30 bytes in UTF-8, so the loop stops at 24 pieces and 720 bytes. With one byte
    // per character the line in the file has 504.
    std::string longText;
    while (longText.size() < 700) longText += "Город №12 — 1234567; ";
    saved.SetCell(0, 3, longText);
    WriteTaskFile(PathOf("a.dzk"), 3, saved);

    // The table still holds five towns from SetUp, so this read also has to shrink it.
    ReadTaskFile(PathOf("a.dzk"), townCount_, table_);
    EXPECT_EQ(townCount_, 3);
    ASSERT_EQ(table_.ColCount(), 4);
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(table_.Cell(col, row), saved.Cell(col, row)) << col << "," << row;
        }
    }

    // Saving what was read must give the first file again, which also covers the layout that a
    // comparison of cells cannot see.
    WriteTaskFile(PathOf("b.dzk"), townCount_, table_);
    EXPECT_EQ(ReadBytes(PathOf("b.dzk")), ReadBytes(PathOf("a.dzk")));
}

TEST_F(ReadTaskFileTest, AFileReadAndSavedAgainIsByteForByteTheSame) {
    // Every byte that may stand in a cell's text, including 98, which the code page leaves
    // undefined.
    std::string cell;
    // CR, LF and 1A are left out because the reader drops, splits at or stops at them. The other
    // 253 values remain, the zero byte included.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != 0x1A) cell.push_back(static_cast<char>(b));
    }
    // One town needs four cells: the long one, a single letter, an empty one and the long one
    // doubled. The input already has the writer's layout, a plain decimal count and CR LF after
    // every line, without which the bytes could not match.
    const std::string bytes = "1\r\n" + cell + "\r\n\xC0\r\n\r\n" + cell + cell + "\r\n";
    Load(bytes);
    WriteTaskFile(PathOf("again.dzk"), townCount_, table_);
    EXPECT_EQ(ReadBytes(PathOf("again.dzk")), bytes);
}

}  // namespace
}  // namespace salesman
