// The first round trip of the exact search on its own: for every symmetric TSPLIB instance from
// 100 towns on (optima.csv and optima-large.csv) and for random tables of towns in the plane,
// prints the length the local search and its kicks reach, its percent above the published
// optimum and its seconds; at the end the mean percent and the total seconds.
//
//   HeuristicBench [--kicks N | --kicks-per-town N] [--min-towns N] [--random COUNT] [NAME ...]
//
// The kicks are those the exact search gives the table (SearchPolicy::FirstTourEffort) unless
// --kicks sets them, or --kicks-per-town as a multiple of the towns, each then run to the last.
// Random tables have 1000 towns at points of a square, lengths the rounded distances; their
// optimum is not known, so the percent is that above a 1-tree bound, which lies below it. The
// data folder is TSPLIB_DIR or the one given at build time; instances without a file are passed
// over.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FastSearch.h"
#include "HeldKarp.h"
#include "PlainOneTreeBound.h"
#include "PlaneTowns.h"
#include "SearchCore.h"
#include "SearchPolicy.h"
#include "TourHeuristic.h"
#include "Tsplib.h"
#include "TsplibOptima.h"

namespace {

using salesman::LegMatrix;
namespace detail = salesman::detail;

struct Entry {
    std::string name;
    std::string folder;
    int n = 0;
    long long optimum = 0;
};

std::string DataDir() {
    if (const char* dir = std::getenv("TSPLIB_DIR")) return dir;
    return SALESMAN_TSPLIB_DIR;
}

// The symmetric instances of one list of optima.
void ReadOptima(const std::string& dir, const std::string& list, const std::string& folder,
                std::vector<Entry>& entries) {
    for (const salesman::test_support::ListedInstance& row :
         salesman::test_support::ReadOptimaList(dir + "/" + list)) {
        if (row.kind == "sym") entries.push_back({row.name, folder, row.n, row.optimum});
    }
}

struct Outcome {
    long long length = 0;
    double seconds = 0.0;
};

Outcome Run(const LegMatrix& legs, int kicks, int kicksPerTown) {
    const detail::Costs costs = detail::MakeCosts(legs);
    salesman::SearchControl control;
    detail::SearchContext context(control);
    const auto start = std::chrono::steady_clock::now();
    detail::TourEffort effort = detail::SearchPolicy::FirstTourEffort(costs.n, costs.symmetric);
    if (kicks >= 0 || kicksPerTown > 0) effort = {kicks >= 0 ? kicks : kicksPerTown * costs.n};
    const detail::TourResult tour = detail::HeuristicTour(costs, context, effort);
    Outcome outcome;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.length = tour.total;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    int kicks = -1;
    int kicksPerTown = 0;
    int minTowns = 100;
    int randomTables = 3;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kicks") == 0 && i + 1 < argc) {
            kicks = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--kicks-per-town") == 0 && i + 1 < argc) {
            kicksPerTown = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--min-towns") == 0 && i + 1 < argc) {
            minTowns = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
            randomTables = std::atoi(argv[++i]);
        } else {
            names.emplace_back(argv[i]);
        }
    }
    const std::string dir = DataDir();
    std::vector<Entry> entries;
    ReadOptima(dir, "optima.csv", "tsp", entries);
    ReadOptima(dir, "optima-large.csv", "tsp-large", entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.n < b.n; });
    std::printf("%-12s %5s %10s %10s %7s %8s\n", "name", "n", "optimum", "length", "above%",
                "seconds");
    double sumPercent = 0.0;
    double sumSeconds = 0.0;
    int counted = 0;
    for (const Entry& e : entries) {
        if (names.empty() ? e.n < minTowns
                          : std::find(names.begin(), names.end(), e.name) == names.end()) {
            continue;
        }
        const std::string path = dir + "/" + e.folder + "/" + e.name + ".tsp";
        if (!std::ifstream(path)) continue;
        salesman::TsplibInstance instance;
        try {
            instance = salesman::ReadTsplibFile(path);
        } catch (const std::exception& error) {
            std::printf("%-12s %5d  not read: %s\n", e.name.c_str(), e.n, error.what());
            continue;
        }
        const Outcome o = Run(instance.legs, kicks, kicksPerTown);
        const double percent =
            100.0 * static_cast<double>(o.length - e.optimum) / static_cast<double>(e.optimum);
        std::printf("%-12s %5d %10lld %10lld %7.2f %8.3f\n", e.name.c_str(), e.n, e.optimum,
                    o.length, percent, o.seconds);
        std::fflush(stdout);
        sumPercent += percent;
        sumSeconds += o.seconds;
        ++counted;
    }
    if (counted > 0) {
        std::printf("mean above%% %.2f over %d instances, %.2f s in all\n", sumPercent / counted,
                    counted, sumSeconds);
    }
    if (names.empty() && randomTables > 0) {
        std::printf("random tables: bound is a 1-tree bound, below the unknown optimum\n");
        std::printf("%-12s %5s %10s %10s %7s %8s\n", "name", "n", "bound", "length", "above%",
                    "seconds");
    }
    for (int seed = 1; names.empty() && seed <= randomTables; ++seed) {
        const LegMatrix legs =
            salesman::test_support::PlaneTowns(1000, static_cast<std::uint64_t>(seed), 1000000.0);
        const Outcome o = Run(legs, kicks, kicksPerTown);
        const double bound = salesman::test_support::PlainOneTreeBound(
            detail::MakeCosts(legs), static_cast<double>(o.length), 300);
        std::printf("%-12s %5d %10.0f %10lld %7.2f %8.3f\n",
                    ("plane-" + std::to_string(seed)).c_str(), 1000, bound, o.length,
                    100.0 * (static_cast<double>(o.length) - bound) / bound, o.seconds);
        std::fflush(stdout);
    }
    return 0;
}
