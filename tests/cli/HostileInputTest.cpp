// The command-line solver on files made to break it: every one ends with a message and exit
// status 1, never with a crash or a made-up answer; converting a table keeps its answer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CliTestSupport.h"

namespace salesman {
namespace {

namespace fs = std::filesystem;

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "salesman-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the program itself, so that a crash shows as a crash: the exit status (or 128 plus
    // the signal) and what it printed on both streams.
    static std::pair<int, std::string> Run(const std::string& args) {
        const std::string command = std::string("'") + SALESMAN_SOLVE_EXE + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, ""};
        std::string out;
        std::array<char, 4096> buffer{};
        while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            out.append(buffer.data(), got);
        }
        const int status = ::pclose(pipe);
        if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), out};
        return {WEXITSTATUS(status), out};
    }

    fs::path dir_;
};

TEST_F(HostileInputTest, BrokenTsplibFilesEndWithAMessage) {
    const std::string coordinates =
        "NAME: t\nTYPE: TSP\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n"
        "1 0 0\n2 3 4\n3 6 8\n";
    const std::string matrix =
        "NAME: t\nTYPE: ATSP\nDIMENSION: 3\nEDGE_WEIGHT_TYPE: EXPLICIT\n"
        "EDGE_WEIGHT_FORMAT: FULL_MATRIX\nEDGE_WEIGHT_SECTION\n0 1 2\n3 0 4\n5 6 0\n";
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"larger-after-matrix.atsp", matrix + "DIMENSION: 1000\nEOF\n",
         "the header line \"DIMENSION\" comes after a data section.\n"},
        {"smaller-after-points.tsp", coordinates + "DIMENSION: 2\nEOF\n",
         "the header line \"DIMENSION\" comes after a data section.\n"},
        {"larger-after-points.tsp", coordinates + "DIMENSION: 1000\nEOF\n",
         "the header line \"DIMENSION\" comes after a data section.\n"},
        {"far.tsp",
         "NAME: t\nTYPE: TSP\nDIMENSION: 2\nEDGE_WEIGHT_TYPE: EUC_2D\nNODE_COORD_SECTION\n"
         "1 0 0\n2 1e19 0\nEOF\n",
         "the coordinates are out of range: a distance does not fit in 32 bits.\n"},
    };
    for (const auto& c : cases) {
        const auto [status, out] = Run("'" + Write(c.name, c.text) + "'");
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(out, c.message) << c.name;
    }
}

// A one-town table whose diagonal is empty has no round trip; its conversion must not get one.
TEST_F(HostileInputTest, ConversionKeepsTheTablesOwnCells) {
    const std::string bytes = "1\r\n\xC3\xEE\xF0\xEE\xE4\xE0\r\nA\r\nA\r\n\r\n";
    const std::string one = Write("one.dzk", bytes);
    const std::string copy = (dir_ / "copy.dzk").string();
    EXPECT_EQ(Run("'" + one + "'").first, 2);
    EXPECT_EQ(Run("--to-dzk '" + copy + "' '" + one + "'").first, 0);
    EXPECT_EQ(Run("'" + copy + "'").first, 2);
    EXPECT_EQ(ReadBytes(copy), bytes);

    // Names, corner and texts that are not lengths come over unchanged too.
    const std::string odd = "2\r\nX\r\nA\r\nB\r\nA2\r\n7\r\n5\r\nB2\r\n9\r\nzero\r\n";
    const std::string oddFile = Write("odd.dzk", odd);
    EXPECT_EQ(Run("--to-dzk '" + copy + "' '" + oddFile + "'").first, 0);
    EXPECT_EQ(ReadBytes(copy), odd);
}

}  // namespace
}  // namespace salesman
