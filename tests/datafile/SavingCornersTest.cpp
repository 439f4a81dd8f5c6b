// Saving where links dangle, folders refuse new files, and earlier saves were killed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DistanceTable.h"
#include "TaskFile.h"
#include "TaskFileFixture.h"

namespace salesman {
namespace {

using testing_support::FillWorkedExample;
using testing_support::kWorkedExampleBytes;
using testing_support::SaveFailure;

namespace fs = std::filesystem;

class SavingCornersTest : public testing_support::TaskFileFixture {
protected:
    // Runs the save in a child process as another user; returns the failure message, or ""
    // when the save succeeded, or "no other user" when the test cannot change user.
    static std::string SaveFailureAs(uid_t uid, gid_t gid, const fs::path& path) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return "pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            std::string message = "no other user";
            if (::setgid(gid) == 0 && ::setuid(uid) == 0) message = SaveFailure(path);
            const ssize_t ignored = ::write(pipeFds[1], message.data(), message.size());
            static_cast<void>(ignored);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string message;
        char buffer[256];
        for (ssize_t got = 0; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return message;
    }

    [[nodiscard]] std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : FolderEntries()) {
            if (name.find("salesman-save") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    static void SetAge(const fs::path& path, int seconds) {
        const timeval now{::time(nullptr) - seconds, 0};
        const timeval times[2] = {now, now};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
};

TEST_F(SavingCornersTest, SavesThroughADanglingLinkOrRefusesLikeAPlainSave) {
    fs::create_symlink("new.dzk", PathOf("link.dzk"));
    EXPECT_EQ(SaveFailure(PathOf("link.dzk")), "");
    EXPECT_TRUE(fs::is_symlink(PathOf("link.dzk")));
    EXPECT_EQ(ReadBytes(PathOf("new.dzk")), kWorkedExampleBytes);

    fs::create_symlink("missing/new.dzk", PathOf("lost.dzk"));
    EXPECT_EQ(SaveFailure(PathOf("lost.dzk")), "Invalid filename");
    EXPECT_TRUE(fs::is_symlink(PathOf("lost.dzk")));
    EXPECT_EQ(SaveFailure(PathOf("missing/plain.dzk")), "Invalid filename");

    // A chain of links, the last one dangling, is followed to its end.
    fs::create_symlink("chain2.dzk", PathOf("chain1.dzk"));
    fs::create_symlink(PathOf("end.dzk"), PathOf("chain2.dzk"));
    EXPECT_EQ(SaveFailure(PathOf("chain1.dzk")), "");
    EXPECT_EQ(ReadBytes(PathOf("end.dzk")), kWorkedExampleBytes);
    EXPECT_TRUE(fs::is_symlink(PathOf("chain2.dzk")));

    fs::create_symlink("loop2.dzk", PathOf("loop1.dzk"));
    fs::create_symlink("loop1.dzk", PathOf("loop2.dzk"));
    EXPECT_EQ(SaveFailure(PathOf("loop1.dzk")), "Invalid filename");
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A save killed while it writes leaves its temporary file: named after the target, and
// removed by the next save into that folder once it is old.
TEST_F(SavingCornersTest, AKilledSaveLeavesARecognisableFileThatALaterSaveRemoves) {
    const fs::path target = PathOf("data.dzk");
    WriteBytes(target, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing beyond the size limit kills the process, as an untimely kill would.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{50, 50};
        ::setrlimit(RLIMIT_FSIZE, &small);
        static_cast<void>(SaveFailure(target));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(target), "old");
    const std::vector<std::string> left = TemporaryFiles();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_TRUE(left[0].starts_with("data.dzk.salesman-save-")) << left[0];
    EXPECT_TRUE(left[0].ends_with(".tmp")) << left[0];

    // A fresh one may belong to a save running now: it stays. Old ones of ours go; files
    // that only look alike stay.
    SetAge(PathOf(left[0]), 3600);
    WriteBytes(PathOf(".salesman-save-00c0ffee.tmp"), "older style");
    SetAge(PathOf(".salesman-save-00c0ffee.tmp"), 3600);
    WriteBytes(PathOf("other.dzk.salesman-save-0123456789abcdef.tmp"), "running");
    WriteBytes(PathOf("notes.salesman-save-later.tmp"), "not ours");
    SetAge(PathOf("notes.salesman-save-later.tmp"), 3600);

    EXPECT_EQ(SaveFailure(PathOf("another.dzk")), "");
    EXPECT_EQ(TemporaryFiles(),
              (std::vector<std::string>{"notes.salesman-save-later.tmp",
                                        "other.dzk.salesman-save-0123456789abcdef.tmp"}));
}

TEST_F(SavingCornersTest, TemporaryNamesFitBesideTheLongestFileName) {
    const std::string name = std::string(250, 'n') + ".dzk";  // 254 bytes, the most but one
    EXPECT_EQ(SaveFailure(PathOf(name)), "");
    EXPECT_EQ(ReadBytes(PathOf(name)), kWorkedExampleBytes);
}

// A file the user may write in a folder that takes no new file: written in place.
TEST_F(SavingCornersTest, WritesInPlaceWhenOnlyTheFolderRefuses) {
    const fs::path folder = PathOf("locked");
    fs::create_directory(folder);
    const fs::path target = folder / "data.dzk";
    WriteBytes(target, std::string(5000, 'x'));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        EXPECT_EQ(SaveFailure(target), "");
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    } else {
        // Root may write anywhere: the save runs as an ordinary user who owns the file.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to save as";
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        EXPECT_EQ(SaveFailureAs(nobody->pw_uid, nobody->pw_gid, target), "");
    }
    EXPECT_EQ(ReadBytes(target), kWorkedExampleBytes);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_TRUE(TemporaryFiles().empty());
}

// In a sticky folder another user's file cannot be replaced, only written.
TEST_F(SavingCornersTest, WritesAnotherUsersWritableFileInAStickyFolderInPlace) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root to act as two users";
    ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
    const fs::path target = PathOf("shared.dzk");
    WriteBytes(target, "root's");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);

    EXPECT_EQ(SaveFailureAs(nobody->pw_uid, nobody->pw_gid, target), "");
    EXPECT_EQ(ReadBytes(target), kWorkedExampleBytes);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0U);  // still root's file
    EXPECT_TRUE(TemporaryFiles().empty());
}

}  // namespace
}  // namespace salesman
