#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DistanceTable.h"
#include "TaskFile.h"

namespace salesman::testing_support {

// A fresh folder per test, removed afterwards.
class TaskFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "taskfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    [[nodiscard]] std::filesystem::path PathOf(const std::string& name) const {
        return dir_ / name;
    }

    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
    }

    static std::string ReadBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names of everything in the test folder, to show that no temporary file is left.
    [[nodiscard]] std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

// The roads of the worked example on a fresh 3-town table.
inline void FillWorkedExample(DistanceTable& table) {
    BuildTable(table, 3);
    table.SetCell(1, 2, "10");
    table.SetCell(2, 1, "12");
    table.SetCell(1, 3, "15");
    table.SetCell(2, 3, "20");
    table.SetCell(3, 2, "20");
}

// The message a save of the worked example to path fails with, or "" when it succeeds.
inline std::string SaveFailure(const std::filesystem::path& path) {
    DistanceTable table;
    FillWorkedExample(table);
    try {
        WriteTaskFile(path, 3, table);
    } catch (const EInOutError& e) {
        return e.what();
    }
    return "";
}

// The worked example's 17 lines as the file holds them, Windows-1251 and CR LF.
inline const std::string kWorkedExampleBytes =
    "3\r\n"
    "\xC3\xEE\xF0\xEE\xE4\xE0\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "1\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "2\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "3\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "1\r\n"
    "0\r\n"
    "10\r\n"
    "15\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "2\r\n"
    "12\r\n"
    "0\r\n"
    "20\r\n"
    "\xC3\xEE\xF0\xEE\xE4 \xB9"
    "3\r\n"
    "\r\n"
    "20\r\n"
    "0\r\n";

}  // namespace salesman::testing_support
