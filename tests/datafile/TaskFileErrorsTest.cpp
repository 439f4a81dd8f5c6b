/*
 * Opens and saves under paths that must be refused, and checks both the wording of the EInOutError
 * and that nothing was altered by the attempt. Each test walks a table of cases: a function sets
 * up the obstacle inside the fixture's folder and returns the path, then ReadTaskFile or
 * WriteTaskFile is called on it. After a refused open the caller's table and count are compared
 * with a freshly built copy; after a refused save the target's existence, type and bytes are
 * compared with what was noted just before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DistanceTable.h"
#include "TaskFile.h"
#include "TaskFileFixture.h"

namespace salesman {
namespace {

using testing_support::FillWorkedExample;

namespace fs = std::filesystem;

// How a file name is made to fail, and the message the error box must show.
struct ErrorCase {
    const char* what;
    // Runs inside the loop, right before the call under test, so obstacles appear one case at a
    // time. It gets the test's folder and returns the path to open or save.
    std::function<fs::path(const fs::path& dir)> prepare;
    std::string message;
    // Set where the refusal rests on mode bits alone; as root such a call would succeed and the
    // case would fail for no good reason.
    bool bypassedByRoot = false;  // permission checks do not apply to root
};

// The stream is a temporary, so the file is written and closed before the path is returned. It
// creates no folders: the parent must exist.
fs::path MakeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

fs::path MakeFifo(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
}

// Replaces the whole mode instead of adding to it, so perms::none takes away reading from the
// owner too.
fs::path WithMode(const fs::path& path, fs::perms mode) {
    fs::permissions(path, mode);
    return path;
}

class TaskFileErrorsTest : public testing_support::TaskFileFixture {
protected:
    bool SkipForRoot(const ErrorCase& c) const { return c.bypassedByRoot && ::geteuid() == 0; }
};

TEST_F(TaskFileErrorsTest, OpeningReportsWhyAndChangesNothing) {
    const std::vector<ErrorCase> cases = {
        {"missing file", [](const fs::path& d) { return d / "missing.dzk"; }, "File not found"},
        {"missing folder", [](const fs::path& d) { return d / "nowhere" / "a.dzk"; },
         "Invalid filename"},
        {"file used as a folder",
         [](const fs::path& d) { return MakeFile(d / "plain", "3") / "a.dzk"; },
         "Invalid filename"},
        {"folder", [](const fs::path& d) { return d; }, "File access denied"},
        // A pipe without a writer would block an ordinary open.
        {"pipe", [](const fs::path& d) { return MakeFifo(d / "pipe.dzk"); }, "File access denied"},
        {"device", [](const fs::path&) { return fs::path("/dev/zero"); }, "File access denied"},
        {"unreadable file",
         [](const fs::path& d) {
             // The content starts with a valid count, so only the mode can be the cause of the
             // refusal.
             return WithMode(MakeFile(d / "a.dzk", "1\r\nx"), fs::perms::none);
         },
         "File access denied", true},
    };
    for (const ErrorCase& c : cases) {
        if (SkipForRoot(c)) continue;
        DistanceTable table;
        FillWorkedExample(table);
        std::int32_t townCount = 3;
        const fs::path name = c.prepare(dir_);
        try {
            ReadTaskFile(name, townCount, table);
            // Non-fatal: the checks below still run for this case, and the remaining cases follow.
            ADD_FAILURE() << c.what << ": opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        DistanceTable expected;
        FillWorkedExample(expected);
        EXPECT_EQ(townCount, 3) << c.what;
        // Three towns give four columns, as column 0 and row 0 hold the headings.
        EXPECT_EQ(table.ColCount(), 4) << c.what;
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_EQ(table.Cell(col, row), expected.Cell(col, row)) << c.what;
            }
        }
    }
}

TEST_F(TaskFileErrorsTest, SavingReportsWhyAndReplacesNothing) {
    const std::vector<ErrorCase> cases = {
        {"missing folder", [](const fs::path& d) { return d / "nowhere" / "a.dzk"; },
         "Invalid filename"},
        {"file used as a folder",
         [](const fs::path& d) { return MakeFile(d / "plain", "3") / "a.dzk"; },
         "Invalid filename"},
        {"folder", [](const fs::path& d) { return d / "sub"; }, "File access denied"},
        {"pipe", [](const fs::path& d) { return MakeFifo(d / "pipe.dzk"); }, "File access denied"},
        {"read-only file",
         [](const fs::path& d) {
             // The folder still accepts new files, so a rename over the target would succeed; the
             // refusal must come from the file's own mode.
             return WithMode(MakeFile(d / "ro.dzk", "old"), fs::perms::owner_read);
         },
         "File access denied", true},
        {"read-only folder",
         [](const fs::path& d) {
             MakeFile(d / "locked" / "a.dzk", "old");
             WithMode(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return d / "locked" / "a.dzk";
         },
         "File access denied", true},
    };
    // Both folders must stand before the loop: one is itself a target, the other gets a file from
    // its case.
    fs::create_directory(dir_ / "sub");
    fs::create_directory(dir_ / "locked");
    for (const ErrorCase& c : cases) {
        if (SkipForRoot(c)) continue;
        DistanceTable table;
        FillWorkedExample(table);
        const fs::path name = c.prepare(dir_);
        // symlink_status reports a missing path, or one below a plain file, as "not found" instead
        // of throwing, so those cases can be noted like the others.
        const bool existed = fs::exists(fs::symlink_status(name));
        const auto typeBefore = fs::symlink_status(name).type();
        // Only regular files are read, since opening the pipe here would wait for a writer that
        // never comes.
        const std::string before = fs::is_regular_file(name) ? ReadBytes(name) : "";
        try {
            WriteTaskFile(name, 3, table);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(name)), existed) << c.what;
        // A save that renamed a finished file over the pipe would leave a regular file there; the
        // type gives that away.
        EXPECT_EQ(fs::symlink_status(name).type(), typeBefore) << c.what;
        if (fs::is_regular_file(name)) {
            EXPECT_EQ(ReadBytes(name), before) << c.what;
        }
    }
    // TearDown restores the mode of the top folder only. Without write permission here an ordinary
    // user could not delete the file inside, and the test folder would stay behind.
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    // No temporary file is left behind.
    for (const std::string& entry : FolderEntries()) EXPECT_NE(entry.front(), '.') << entry;
    // FolderEntries does not look into subfolders, so this one is listed separately. As root its
    // case was skipped and the loop finds nothing.
    for (const auto& entry : fs::directory_iterator(dir_ / "locked")) {
        EXPECT_EQ(entry.path().filename(), "a.dzk");
    }
}

}  // namespace
}  // namespace salesman
