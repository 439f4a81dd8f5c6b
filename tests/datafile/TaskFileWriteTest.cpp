/*
 * Exercises WriteTaskFile on real files in the fixture's folder and compares the bytes, mode and
 * folder listing left behind with what is expected. The first tests fix the format: a count line,
 * then one CRLF-ended line per cell, column by column. The others start from an existing file or
 * an empty folder and check what a replacement or a refusal leaves there. In the refusal tests the
 * old bytes must survive and no further file may appear.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DistanceTable.h"
#include "TaskFile.h"
#include "TaskFileFixture.h"

namespace salesman {
namespace {

using testing_support::FillWorkedExample;
using testing_support::kWorkedExampleBytes;

class WriteTaskFileTest : public testing_support::TaskFileFixture {};

TEST_F(WriteTaskFileTest, WritesTheWorkedExampleByteForByte) {
    DistanceTable table;
    FillWorkedExample(table);
    WriteTaskFile(PathOf("example.dzk"), 3, table);
    const std::string bytes = ReadBytes(PathOf("example.dzk"));
    EXPECT_EQ(bytes.size(), 102U);
    EXPECT_EQ(bytes, kWorkedExampleBytes);
}

TEST_F(WriteTaskFileTest, WritesTheCountAndTheCellsColumnByColumn) {
    struct Case {
        int n;
        std::string bytes;
    };
    DistanceTable table;
    table.SetCell(0, 0, "corner");
    table.SetCell(0, 1, "c0r1");
    table.SetCell(1, 0, "c1r0");
    table.SetCell(2, 2, "outside");  // beyond the count: not written
    // A count n gives (n + 1) squared cell lines, as row 0 and column 0 are written too: one for n
    // = 0, four for n = 1, where the unset cell (1, 1) becomes the bare CRLF at the end. At -7
    // only the count line is left.
    const std::vector<Case> cases = {
        {-7, "-7\r\n"},
        {0, "0\r\ncorner\r\n"},
        {1, "1\r\ncorner\r\nc0r1\r\nc1r0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        WriteTaskFile(PathOf("t.dzk"), c.n, table);
        EXPECT_EQ(ReadBytes(PathOf("t.dzk")), c.bytes) << "n = " << c.n;
    }

    // A fresh 3-town table: the worked example's lines with the roads empty.
    DistanceTable fresh;
    BuildTable(fresh, 3);
    WriteTaskFile(PathOf("fresh.dzk"), 3, fresh);
    // The count line takes 3 bytes and the line ends of the 16 cells 32, so 57 are left for the
    // texts from BuildTable. The 102 bytes of the worked example are these plus 10 for its roads.
    EXPECT_EQ(ReadBytes(PathOf("fresh.dzk")).size(), 92U);
}

TEST_F(WriteTaskFileTest, ReplacesAnExistingFileKeepingItsPermissionsAndLinks) {
    DistanceTable table;
    FillWorkedExample(table);
    const auto target = PathOf("data.dzk");
    WriteBytes(target, std::string(5000, 'x'));  // longer than the new content
    // A mode unlike the 0600 of mkstemp or the 0644 of a common umask, so a replacement file that
    // did not take over the old mode would show.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink("data.dzk", PathOf("link.dzk"));

    // Written through the link: renaming a new file onto this path itself would turn the link into
    // a regular file and leave data.dzk with its old bytes.
    WriteTaskFile(PathOf("link.dzk"), 3, table);

    EXPECT_EQ(ReadBytes(target), kWorkedExampleBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.dzk")));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"data.dzk", "link.dzk"}));
}

TEST_F(WriteTaskFileTest, RefusesTextsThatCannotBeSavedFaithfullyBeforeWritingAnything) {
    struct Case {
        int col;
        int row;
        std::string text;
        std::string reason;
    };
    // Each cell is one line of the file, so a line break inside a text would shift the cells after
    // it; CR and LF are refused alone as well as together. The lone byte D0 is the start of a
    // cut-off UTF-8 sequence and gets the same message as a letter outside the code page.
    const std::vector<Case> cases = {
        {2, 3, "12\r\n13", "содержит перевод строки"},
        {0, 1, "Город\n№1", "содержит перевод строки"},
        {1, 0, "a\rb", "содержит перевод строки"},
        {3, 3, "0\x1A", "содержит управляющий символ с кодом 26"},
        {1, 2, "Straße", "содержит символ, которого нет в кодировке Windows-1251"},
        {3, 1, "\xD0", "содержит символ, которого нет в кодировке Windows-1251"},
    };
    const auto target = PathOf("old.dzk");
    for (const Case& c : cases) {
        WriteBytes(target, "old content");
        DistanceTable table;
        FillWorkedExample(table);
        table.SetCell(c.col, c.row, c.text);
        try {
            WriteTaskFile(target, 3, table);
            ADD_FAILURE() << "saved " << c.text;
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Ячейка (столбец " + std::to_string(c.col) +
                                                 ", строка " + std::to_string(c.row) + ") " +
                                                 c.reason +
                                                 ": такой текст нельзя сохранить в файл данных");
        }
        EXPECT_EQ(ReadBytes(target), "old content");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"old.dzk"});
    }
}

TEST_F(WriteTaskFileTest, RefusesMoreTownsThanAFileMayHold) {
    DistanceTable table;
    EXPECT_THROW(WriteTaskFile(PathOf("big.dzk"), 1001, table), EInOutError);
    EXPECT_TRUE(FolderEntries().empty());
}

// The size limit of the process makes the write fail half way, as a full disk would.
TEST_F(WriteTaskFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const auto target = PathOf("data.dzk");
    WriteBytes(target, "old");
    DistanceTable table;
    FillWorkedExample(table);

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG, whose number
    // the message must carry.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Less than the 102 bytes to be written. Only the soft limit is lowered, so it can be raised
    // again without privileges.
    small.rlim_cur = 50;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty if nothing is thrown, which fails the comparison below. The checks wait until
    // the limit is restored, since it holds for whatever file the process writes.
    std::string message;
    try {
        WriteTaskFile(target, 3, table);
    } catch (const EInOutError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "I/O error " + std::to_string(EFBIG));
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"data.dzk"});
}

}  // namespace
}  // namespace salesman
