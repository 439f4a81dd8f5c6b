// The first round trip of the exact search on its own: for every symmetric TSPLIB instance from
// 100 towns on (optima.csv and optima-large.csv) and for random tables of towns in the plane,
// prints the length the local search and its kicks reach, its percent above the published
// optimum and its seconds; at the end the mean percent and the total seconds.
//
//   HeuristicBench [--kicks N | --kicks-per-town N] [--min-towns N] [--random COUNT] [NAME ...]
//
// The kicks are those the exact search gives the table (SearchPolicy::Kicks) unless --kicks
// sets them, or --kicks-per-town as a multiple of the towns. Random tables have 1000 towns at
// points of a square, lengths the rounded distances; their optimum is not known, so the percent
// is that above a 1-tree bound, which lies below it. The data folder is TSPLIB_DIR or the one given
// at build time; instances without a file are passed over.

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
#include "SearchCore.h"
#include "SearchPolicy.h"
#include "TourHeuristic.h"
#include "Tsplib.h"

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

// The symmetric instances of one list of optima (name,kind,n,type,optimum,...).
void ReadOptima(const std::string& dir, const std::string& list, const std::string& folder,
                std::vector<Entry>& entries) {
    std::ifstream in(dir + "/" + list);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        Entry e;
        std::string kind;
        std::string n;
        std::string type;
        std::string optimum;
        std::getline(fields, e.name, ',');
        std::getline(fields, kind, ',');
        std::getline(fields, n, ',');
        std::getline(fields, type, ',');
        std::getline(fields, optimum, ',');
        if (kind != "sym") continue;
        e.folder = folder;
        e.n = std::stoi(n);
        e.optimum = std::stoll(optimum);
        entries.push_back(e);
    }
}

LegMatrix PlaneTowns(int n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> coordinate(0.0, 1000000.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        x[static_cast<std::size_t>(k)] = coordinate(random);
        y[static_cast<std::size_t>(k)] = coordinate(random);
    }
    LegMatrix legs(n);
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const double dx = x[static_cast<std::size_t>(a)] - x[static_cast<std::size_t>(b)];
            const double dy = y[static_cast<std::size_t>(a)] - y[static_cast<std::size_t>(b)];
            legs.Set(a + 1, b + 1, static_cast<std::int32_t>(std::lround(std::hypot(dx, dy))));
        }
    }
    return legs;
}

// A lower bound of every round trip of a full symmetric table: the best 1-tree bound (a spanning
// tree of towns 1..n-1 and the two shortest roads of town 0) over a fixed series of town
// penalties moved towards degree two. It lies somewhat below the optimum, so the percent above
// it is an upper estimate of the percent above the optimum.
double OneTreeBound(const detail::Costs& costs, double upper) {
    const int n = costs.n;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::vector<double> pi(at(n), 0.0);
    std::vector<double> key(at(n));
    std::vector<int> from(at(n));
    std::vector<int> degree(at(n));
    std::vector<char> in(at(n));
    auto weight = [&](int a, int b) {
        return static_cast<double>(costs.At(a, b)) + pi[at(a)] + pi[at(b)];
    };
    double best = -1e300;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        std::fill(in.begin(), in.end(), 0);
        std::fill(degree.begin(), degree.end(), 0);
        double value = 0.0;
        in[1] = 1;
        for (int j = 2; j < n; ++j) {
            key[at(j)] = weight(1, j);
            from[at(j)] = 1;
        }
        for (int step = 2; step < n; ++step) {
            int next = -1;
            for (int j = 2; j < n; ++j) {
                if (in[at(j)] == 0 && (next < 0 || key[at(j)] < key[at(next)])) next = j;
            }
            in[at(next)] = 1;
            value += key[at(next)];
            ++degree[at(next)];
            ++degree[at(from[at(next)])];
            for (int j = 2; j < n; ++j) {
                if (in[at(j)] == 0 && weight(next, j) < key[at(j)]) {
                    key[at(j)] = weight(next, j);
                    from[at(j)] = next;
                }
            }
        }
        int first = -1;
        int second = -1;
        for (int j = 1; j < n; ++j) {
            if (first < 0 || weight(0, j) < weight(0, first)) {
                second = first;
                first = j;
            } else if (second < 0 || weight(0, j) < weight(0, second)) {
                second = j;
            }
        }
        value += weight(0, first) + weight(0, second);
        degree[0] = 2;
        ++degree[at(first)];
        ++degree[at(second)];
        double norm = 0.0;
        for (int j = 0; j < n; ++j) {
            value -= 2.0 * pi[at(j)];
            norm += (degree[at(j)] - 2.0) * (degree[at(j)] - 2.0);
        }
        best = std::max(best, value);
        if (norm == 0.0) break;
        const double step = (upper - value) / norm * (1.0 - static_cast<double>(round) / rounds);
        for (int j = 0; j < n; ++j) pi[at(j)] += step * (degree[at(j)] - 2.0);
    }
    return best;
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
    if (kicks < 0) {
        kicks = kicksPerTown > 0 ? kicksPerTown * costs.n
                                 : detail::SearchPolicy::Kicks(costs.n, costs.symmetric);
    }
    const detail::TourResult tour = detail::HeuristicTour(costs, context, kicks);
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
        const LegMatrix legs = PlaneTowns(1000, static_cast<std::uint64_t>(seed));
        const Outcome o = Run(legs, kicks, kicksPerTown);
        const double bound = OneTreeBound(detail::MakeCosts(legs), static_cast<double>(o.length));
        std::printf("%-12s %5d %10.0f %10lld %7.2f %8.3f\n",
                    ("plane-" + std::to_string(seed)).c_str(), 1000, bound, o.length,
                    100.0 * (static_cast<double>(o.length) - bound) / bound, o.seconds);
        std::fflush(stdout);
    }
    return 0;
}
