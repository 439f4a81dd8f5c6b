// TSPLIB files as an attacker would write them: the reader refuses them with an error and
// never reads or writes beyond its tables, never blocks and never fills the memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TaskFile.h"
#include "TaskFileFixture.h"
#include "Tsplib.h"

namespace salesman {
namespace {

namespace fs = std::filesystem;

class TsplibHostileFilesTest : public testing_support::TaskFileFixture {
protected:
    // The message ReadTsplibFile refuses the file with, or "" when it was read.
    std::string Refusal(const std::string& text) {
        const fs::path path = PathOf("hostile.tsp");
        WriteBytes(path, text);
        return RefusalOf(path);
    }
    static std::string RefusalOf(const fs::path& path) {
        try {
            static_cast<void>(ReadTsplibFile(path.string()));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

const std::string kExplicit3 =
    "NAME: t\nTYPE: ATSP\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EXPLICIT\n"
    "EDGE_WEIGHT_FORMAT: FULL_MATRIX\nEDGE_WEIGHT_SECTION\n0 1 2\n3 0 4\n5 6 0\n";
const std::string kCoordinates3 =
    "NAME: t\nTYPE: TSP\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n"
    "1 0 0\n2 3 4\n3 6 8\n";

// A size given again after a data section would leave the data and the size disagreeing.
TEST_F(TsplibHostileFilesTest, RefusesHeaderLinesAfterADataSection) {
    const std::vector<std::string> cases = {
        kExplicit3 + "DIMENSION: 1000\nEOF\n",
        kExplicit3 + "DIMENSION: 2\nEOF\n",
        kCoordinates3 + "DIMENSION: 1000\nEOF\n",
        kCoordinates3 + "DIMENSION: 2\nEOF\n",
        kCoordinates3 + "EDGE_WEIGHT_TYPE: GEO\nEOF\n",
        kCoordinates3 + "NODE_COORD_SECTION\n1 0 0\n2 3 4\n3 6 8\nEOF\n",
    };
    for (const std::string& text : cases) {
        const std::string message = Refusal(text);
        EXPECT_NE(message, "") << text;
    }
    EXPECT_EQ(Refusal(kExplicit3 + "DIMENSION: 1000\nEOF\n"),
              "the header line \"DIMENSION\" comes after a data section");
    // The same files without the late line are read.
    EXPECT_EQ(Refusal(kExplicit3 + "EOF\n"), "");
    EXPECT_EQ(Refusal(kCoordinates3 + "EOF\n"), "");
}

// Coordinates so far apart that no integer holds their distance.
TEST_F(TsplibHostileFilesTest, RefusesCoordinatesWhoseDistanceIsNoLength) {
    const std::string head = "NAME: t\nTYPE: TSP\nDIMENSION: 2\nEDGE_WEIGHT_TYPE: ";
    const std::vector<std::string> cases = {
        head + "EUC_2D\nNODE_COORD_SECTION\n1 0 0\n2 1e19 0\nEOF\n",
        head + "EUC_2D\nNODE_COORD_SECTION\n1 -1e300 0\n2 1e300 1e300\nEOF\n",
        head + "CEIL_2D\nNODE_COORD_SECTION\n1 0 0\n2 0 3e9\nEOF\n",
        head + "ATT\nNODE_COORD_SECTION\n1 0 0\n2 1e19 1e19\nEOF\n",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(Refusal(text),
                  "the coordinates are out of range: a distance does not fit in 32 bits")
            << text;
    }
    EXPECT_NE(Refusal(head + "EUC_2D\nNODE_COORD_SECTION\n1 0 0\n2 inf 0\nEOF\n"), "");
    // Far, yet within range: read. On the globe no two places are far apart.
    EXPECT_EQ(Refusal(head + "GEO\nNODE_COORD_SECTION\n1 1e300 0\n2 -1e300 1e300\nEOF\n"), "");
    EXPECT_EQ(Refusal(head + "EUC_2D\nNODE_COORD_SECTION\n1 0 0\n2 2e9 0\nEOF\n"), "");
}

// A pipe that nobody writes would block a plain open for ever; a folder or a device is no
// TSPLIB file. If the reader does open the pipe, a writer comes along after a while so that
// the test ends (and fails) instead of hanging.
TEST_F(TsplibHostileFilesTest, OpensRegularFilesOnlyWithoutBlocking) {
    const fs::path fifo = PathOf("pipe.tsp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done && std::chrono::steady_clock::now() < giveUp) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string pipeMessage = RefusalOf(fifo);
    done = true;
    writer.join();
    EXPECT_EQ(pipeMessage, "File access denied");

    fs::create_directory(PathOf("folder.tsp"));
    EXPECT_EQ(RefusalOf(PathOf("folder.tsp")), "File access denied");
    fs::create_symlink("/dev/zero", PathOf("zero.tsp"));
    EXPECT_EQ(RefusalOf(PathOf("zero.tsp")), "File access denied");
    EXPECT_EQ(RefusalOf(PathOf("missing.tsp")), "File not found");
}

TEST_F(TsplibHostileFilesTest, RefusesFilesLinesAndNumbersBeyondAnyRealInstance) {
    // A sparse file: large on paper, nothing on the disk.
    const fs::path huge = PathOf("huge.tsp");
    WriteBytes(huge, "NAME: huge\n");
    fs::resize_file(huge, kMaxTsplibFileBytes + 1);
    EXPECT_EQ(RefusalOf(huge), "a TSPLIB file of more than 64 MB is not read");

    const std::string longLine = "COMMENT: " + std::string(kMaxTsplibLineBytes, 'x') + "\n";
    EXPECT_EQ(Refusal("NAME: t\n" + longLine + kExplicit3), "line 2 is longer than 1 MB");

    const std::string longNumber = std::string(100000, '1');
    const std::string message = Refusal(
        "NAME: t\nTYPE: ATSP\nDIMENSION: 2\nEDGE_WEIGHT_TYPE: EXPLICIT\n"
        "EDGE_WEIGHT_FORMAT: FULL_MATRIX\nEDGE_WEIGHT_SECTION\n0 " +
        longNumber + "\n1 0\nEOF\n");
    EXPECT_LT(message.size(), 300U);
    EXPECT_NE(message.find("is not"), std::string::npos) << message;
}

// A list ended by -1 may run to the end of the file, but a line or a word too long inside it
// is refused like anywhere else, not taken for its end.
TEST_F(TsplibHostileFilesTest, ListsEndedByMinusOneRefuseLongLinesAndWords) {
    const std::string head = kCoordinates3 + "FIXED_EDGES_SECTION\n1 2\n";
    EXPECT_EQ(Refusal(head + "-1\nEOF\n"), "");
    EXPECT_EQ(Refusal(head), "");
    EXPECT_EQ(Refusal(head + "1 " + std::string(kMaxTsplibLineBytes, '3') + "\n-1\nEOF\n"),
              "line 11 is longer than 1 MB");
    const std::string message = Refusal(head + std::string(100, '2') + "\n-1\nEOF\n");
    EXPECT_NE(message.find("is not a number"), std::string::npos) << message;
}

// A tour file's TOUR_SECTION ends at a word that is -1 and nothing else; a word that only
// begins with -1, or is too long to be a town, is refused whole.
TEST_F(TsplibHostileFilesTest, TourFilesEndOnlyAtMinusOneItself) {
    auto tourRefusal = [&](const std::string& section) -> std::string {
        const fs::path path = PathOf("hostile.tour");
        WriteBytes(path, "NAME: t\nTYPE: TOUR\nDIMENSION: 3\nTOUR_SECTION\n" + section);
        try {
            static_cast<void>(ReadTsplibTourFile(path.string()));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(tourRefusal("1\n2\n3\n-1\nEOF\n"), "");
    EXPECT_NE(tourRefusal("1\n2\n3\n-1abc\nEOF\n"), "");
    EXPECT_NE(tourRefusal("1\n-1x\n2\n3\n-1\n"), "");
    // A word longer than 64 bytes whose first 64 bytes read as town 1.
    const std::string longWord = std::string(63, '0') + "1abc";
    const std::string message = tourRefusal("2\n" + longWord + "\n3\n-1\n");
    EXPECT_NE(message, "");
    EXPECT_LT(message.size(), 300U);
    EXPECT_EQ(tourRefusal("2\n" + std::string(63, '0') + "1\n3\n-1\n"), "");
}

}  // namespace
}  // namespace salesman
