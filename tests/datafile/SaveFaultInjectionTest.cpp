// Every step of a save made to fail: the error is reported as the error box shows it, an
// existing file keeps its bytes, a new one is not created, and no temporary file is left.
#include <gtest/gtest.h>

#include <cerrno>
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

struct Fault {
    SaveStep step;
    int error;
    const char* message;
};

const Fault kFaults[] = {
    {SaveStep::kCreateTemporary, ENOSPC, "I/O error 28"},
    {SaveStep::kCreateTemporary, EMFILE, "Too many open files"},
    {SaveStep::kCreateTemporary, EROFS, "File access denied"},
    {SaveStep::kWrite, ENOSPC, "I/O error 28"},
    {SaveStep::kWrite, EIO, "I/O error 5"},
    {SaveStep::kFlush, EIO, "I/O error 5"},
    {SaveStep::kFlush, EDQUOT, "I/O error 122"},
    {SaveStep::kReplace, EIO, "I/O error 5"},
    {SaveStep::kReplace, EBUSY, "I/O error 16"},
};

class SaveFaultInjectionTest : public testing_support::TaskFileFixture,
                               public ::testing::WithParamInterface<Fault> {
protected:
    void TearDown() override {
        FailNextSaveAt(SaveStep::kCreateTemporary, 0);
        TaskFileFixture::TearDown();
    }
};

TEST_P(SaveFaultInjectionTest, FailedStepKeepsTheOldFileAndLeavesNothingBehind) {
    const Fault fault = GetParam();
    const auto target = PathOf("data.dzk");
    const std::string old = "old content\r\n";
    WriteBytes(target, old);

    FailNextSaveAt(fault.step, fault.error);
    EXPECT_EQ(SaveFailure(target), fault.message);
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"data.dzk"});

    // The fault was used up: the next save goes through.
    EXPECT_EQ(SaveFailure(target), "");
    EXPECT_EQ(ReadBytes(target), kWorkedExampleBytes);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"data.dzk"});
}

TEST_P(SaveFaultInjectionTest, FailedStepCreatesNoNewFile) {
    const Fault fault = GetParam();
    FailNextSaveAt(fault.step, fault.error);
    EXPECT_EQ(SaveFailure(PathOf("new.dzk")), fault.message);
    EXPECT_TRUE(FolderEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveFaultInjectionTest, ::testing::ValuesIn(kFaults));

}  // namespace
}  // namespace salesman
