// Writing and reading a fully written 1000-town task file (1001 x 1001 cells, just over a
// million lines), the largest table the program handles.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "DistanceTable.h"
#include "TaskFile.h"

namespace {

constexpr int kTowns = 1000;

// Default town names, "0" on the diagonal and road lengths of 1 to 7 digits everywhere else.
void FillFullTable(salesman::DistanceTable& table) {
    salesman::BuildTable(table, kTowns);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> digits(1, 7);
    for (int a = 1; a <= kTowns; ++a) {
        for (int b = 1; b <= kTowns; ++b) {
            if (a == b) continue;
            int limit = 1;
            for (int d = digits(random); d > 0; --d) limit *= 10;
            table.SetCell(
                a, b,
                std::to_string(std::uniform_int_distribution<int>(limit / 10, limit - 1)(random)));
        }
    }
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dzkbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_WriteFullTaskFile(benchmark::State& state) {
    salesman::DistanceTable table;
    FillFullTable(table);
    Folder folder;
    const auto file = folder.Path() / "full.dzk";
    for (auto _ : state) salesman::WriteTaskFile(file, kTowns, table);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_WriteFullTaskFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFullTaskFile(benchmark::State& state) {
    Folder folder;
    const auto file = folder.Path() / "full.dzk";
    {
        salesman::DistanceTable table;
        FillFullTable(table);
        salesman::WriteTaskFile(file, kTowns, table);
    }
    for (auto _ : state) {
        // A fresh table each time, as the window's table would be after a smaller task.
        state.PauseTiming();
        auto table = std::make_unique<salesman::DistanceTable>();
        salesman::BuildTable(*table, 3);
        std::int32_t townCount = 3;
        state.ResumeTiming();
        salesman::ReadTaskFile(file, townCount, *table);
        benchmark::DoNotOptimize(townCount);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadFullTaskFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
