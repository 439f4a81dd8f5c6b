// Solves the TSPLIB instances and prints, for each: size, published optimum, our length, whether
// the round trip is the first in order, seconds and processor seconds, the ratio of our seconds to
// the published branch-and-cut solver's (peer-times.csv, measured on this kind of machine), search
// nodes, the root gap (how far the bound when the branching starts lies below the optimum), when
// the branching started and how long the walk to the first round trip in order took after the least
// total was proven (seconds and processor seconds, which a busy machine disturbs less); at the end
// the geometric mean of the ratios, which reads at a glance on a noisy machine.
//
//   TsplibBench [--limit SECONDS] [--cpu-limit SECONDS] [--method auto|bb|twins|bc] [--route]
//               [--improvements] [--variants K] [NAME ...]
//
// --cpu-limit stops each search once it has used that many processor seconds (looked at with
// every progress report, about twice a second): on a busy machine two builds then search about
// as far, and their node counts compare the cost of a node.
//
// Without names every instance of optima.csv and optima-large.csv with a file is solved,
// smallest first; a name ending in .tsp or .atsp is read from that path (no optimum listed). The
// data folder is TSPLIB_DIR or the one given at build time. "first in order" is checked against the
// subset dynamic programming, an independent method, up to 20 towns; above that only the
// direction rule of symmetric tables (second town below the last) is checked ("dir"). --method
// forces one branch and bound (bb: assignment or 1-tree bound; twins: 1-tree bound on twin
// towns; bc: branch and cut on a linear programme) and --route prints every round trip, so that the
// answers of two methods can be compared. --improvements prints every better round trip's total
// with the processor seconds it came at, to see how soon the best known reaches the optimum.
//
// --variants K also solves K variants of every instance, each with one town dropped (spread
// evenly over the towns; the row is named after the instance and the town, as in pr76-d38), and
// prints their processor seconds and nodes in all. A tree's size is partly luck: a change that
// helps one instance may only have moved its luck, and the variants show whether it helps the
// tables like it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FastSearch.h"
#include "Tsplib.h"
#include "TsplibOptima.h"

namespace {

struct Entry {
    std::string name;
    std::string kind;
    std::string folder;  // tsp, atsp or tsp-large
    int n = 0;
    long long optimum = 0;
};

std::string DataDir() {
    if (const char* dir = std::getenv("TSPLIB_DIR")) return dir;
    return SALESMAN_TSPLIB_DIR;
}

void ReadList(const std::string& dir, const std::string& list, std::vector<Entry>& entries) {
    const bool large = list == "optima-large.csv";
    for (const salesman::test_support::ListedInstance& row :
         salesman::test_support::ReadOptimaList(dir + "/" + list)) {
        const std::string folder = large ? "tsp-large" : row.kind == "sym" ? "tsp" : "atsp";
        entries.push_back({row.name, row.kind, folder, row.n, row.optimum});
    }
}

// The instances of both lists of optima (name, kind, towns, distance rule, optimum).
std::vector<Entry> ReadOptima(const std::string& dir) {
    std::vector<Entry> entries;
    for (const char* list : {"optima.csv", "optima-large.csv"}) {
        ReadList(dir, list, entries);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.n < b.n; });
    return entries;
}

bool IsPath(const std::string& name) {
    auto ends = [&](const std::string& tail) {
        return name.size() > tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(".tsp") || ends(".atsp");
}

// The published solver's seconds by instance name, from peer-times.csv (name,n,kind,seconds).
std::map<std::string, double> ReadPeerTimes(const std::string& dir) {
    std::map<std::string, double> seconds;
    std::ifstream in(dir + "/peer-times.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name;
        std::string skip;
        std::string value;
        std::getline(fields, name, ',');
        std::getline(fields, skip, ',');
        std::getline(fields, skip, ',');
        std::getline(fields, value, ',');
        if (!value.empty()) seconds[name] = std::stod(value);
    }
    return seconds;
}

struct Options {
    double limit = 600.0;
    double cpuLimit = 0.0;
    salesman::SearchMethod method = salesman::SearchMethod::kAuto;
    bool route = false;
    bool improvements = false;
};

// What one search took, in seconds and processor seconds, and its nodes.
struct Solved {
    double seconds = 0.0;
    double cpu = 0.0;
    unsigned long long nodes = 0;
};

// The table without one town (1..n).
salesman::LegMatrix WithoutTown(const salesman::LegMatrix& legs, int dropped) {
    const int n = legs.Size();
    salesman::LegMatrix smaller(n - 1);
    for (int from = 1, a = 1; from <= n; ++from) {
        if (from == dropped) continue;
        for (int to = 1, b = 1; to <= n; ++to) {
            if (to == dropped) continue;
            smaller.Set(a, b, legs.At(from, to));
            ++b;
        }
        ++a;
    }
    return smaller;
}

// Solves one table and prints its row, with the ratio of its seconds to the reference's where
// that is known (above 0).
Solved SolveAndPrint(const Options& options, const std::string& name,
                     const salesman::LegMatrix& legs, bool symmetric, long long optimum,
                     double reference) {
    salesman::SearchControl control;
    control.timeLimitSeconds = options.limit;
    control.method = options.method;
    // The root bound is the bound when the branching starts.
    bool rootSeen = false;
    long long root = 0;
    double rootSeconds = 0.0;
    double walkStart = -1.0;
    std::clock_t walkClock = 0;
    std::atomic<bool> stop{false};
    control.stop = &stop;
    const std::clock_t searchClock = std::clock();
    std::int64_t lastBest = 0;
    bool anyBest = false;
    control.onProgress = [&](const salesman::SearchProgress& progress) {
        if (options.improvements && progress.found && (!anyBest || progress.bestTotal < lastBest)) {
            anyBest = true;
            lastBest = progress.bestTotal;
            std::printf("  %s better %lld at %.2f cpu s\n", name.c_str(),
                        static_cast<long long>(lastBest),
                        static_cast<double>(std::clock() - searchClock) / CLOCKS_PER_SEC);
            std::fflush(stdout);
        }
        if (options.cpuLimit > 0.0 &&
            static_cast<double>(std::clock() - searchClock) / CLOCKS_PER_SEC >= options.cpuLimit)
            stop = true;
        if (walkStart < 0.0 && progress.stage >= salesman::SearchStage::kFirstInOrder) {
            walkStart = progress.seconds;
            walkClock = std::clock();
        }
        if (rootSeen || progress.stage < salesman::SearchStage::kBranching) return;
        rootSeen = true;
        root = progress.lowerBound;
        rootSeconds = progress.seconds;
    };
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startClock = std::clock();
    const salesman::RoundTrip trip = salesman::FindShortestRoundTrip(legs, control);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The check of the order below is no part of the search's time.
    const std::clock_t endClock = std::clock();
    const int n = legs.Size();
    std::string first = "-";
    if (trip.found && !trip.stopped) {
        if (n <= 20) {
            salesman::SearchControl dp;
            dp.method = salesman::SearchMethod::kHeldKarp;
            first = salesman::FindShortestRoundTrip(legs, dp) == trip ? "yes" : "NO";
        } else if (symmetric) {
            first = trip.towns[1] < trip.towns.back() ? "dir" : "NO";
        }
    }
    char ratio[32] = "-";
    if (reference > 0.0) std::snprintf(ratio, sizeof ratio, "%.1f", seconds / reference);
    // Without a listed optimum, the gap is taken to the total found once it is proven.
    const long long least = optimum > 0 ? optimum : trip.found && !trip.stopped ? trip.total : 0;
    char gap[32] = "-";
    if (rootSeen && least > 0) {
        std::snprintf(gap, sizeof gap, "%.2f%%",
                      100.0 * static_cast<double>(least - root) / static_cast<double>(least));
    }
    char walk[32] = "-";
    auto cpu = [](std::clock_t from, std::clock_t to) {
        return static_cast<double>(to - from) / CLOCKS_PER_SEC;
    };
    if (walkStart >= 0.0) {
        std::snprintf(walk, sizeof walk, "%.2f/%.2f", seconds - walkStart,
                      cpu(walkClock, endClock));
    }
    const double cpuSeconds = cpu(startClock, endClock);
    const bool listed = optimum > 0;
    std::printf("%-12s %5d %10lld %10lld %6s %9.2f %9.2f %7s %12llu %7s %6.2f %13s %lld%s\n",
                name.c_str(), n, optimum, static_cast<long long>(trip.total), first.c_str(),
                seconds, cpuSeconds, ratio, static_cast<unsigned long long>(control.nodes), gap,
                rootSeconds, walk, static_cast<long long>(control.lowerBound),
                trip.stopped                         ? " (stopped, not proven)"
                : (!listed || trip.total == optimum) ? ""
                                                     : " WRONG");
    if (options.route) {
        for (const int t : trip.towns) std::printf(" %d", t);
        std::printf("\n");
    }
    std::fflush(stdout);
    return {seconds, cpuSeconds, static_cast<unsigned long long>(control.nodes)};
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int variants = 0;
    std::vector<std::string> names;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--limit" && k + 1 < argc) {
            options.limit = std::atof(argv[++k]);
        } else if (arg == "--cpu-limit" && k + 1 < argc) {
            options.cpuLimit = std::atof(argv[++k]);
        } else if (arg == "--method" && k + 1 < argc) {
            const std::string name = argv[++k];
            options.method = name == "bb"      ? salesman::SearchMethod::kBranchAndBound
                             : name == "twins" ? salesman::SearchMethod::kTwinTowns
                             : name == "bc"    ? salesman::SearchMethod::kBranchAndCut
                                               : salesman::SearchMethod::kAuto;
        } else if (arg == "--route") {
            options.route = true;
        } else if (arg == "--improvements") {
            options.improvements = true;
        } else if (arg == "--variants" && k + 1 < argc) {
            variants = std::max(0, std::atoi(argv[++k]));
        } else {
            names.push_back(arg);
        }
    }
    const std::string dir = DataDir();
    const std::map<std::string, double> peer = ReadPeerTimes(dir);
    double logRatios = 0.0;
    int ratios = 0;
    std::printf("%-12s %5s %10s %10s %6s %9s %9s %7s %12s %7s %6s %13s %s\n", "instance", "n",
                "optimum", "ours", "first", "seconds", "cpu s", "ratio", "nodes", "rootgap",
                "root s", "walk s/cpu", "bound");
    std::vector<Entry> entries = ReadOptima(dir);
    for (const std::string& name : names) {
        if (IsPath(name)) entries.push_back({name, "", "", 0, 0});
    }
    Solved allVariants;
    int variantsSolved = 0;
    for (const Entry& e : entries) {
        if (!names.empty() && std::find(names.begin(), names.end(), e.name) == names.end())
            continue;
        const std::string path = IsPath(e.name) ? e.name
                                                : dir + "/" + e.folder + "/" + e.name +
                                                      (e.kind == "sym" ? ".tsp" : ".atsp");
        if (!std::ifstream(path)) continue;
        salesman::TsplibInstance instance;
        try {
            instance = salesman::ReadTsplibFile(path);
        } catch (const std::exception& error) {
            std::printf("%-12s %5d refused by the reader: %s\n", e.name.c_str(), e.n, error.what());
            continue;
        }
        const auto known = peer.find(e.name);
        const double reference = known != peer.end() ? known->second : 0.0;
        const Solved solved =
            SolveAndPrint(options, e.name, instance.legs, instance.symmetric, e.optimum, reference);
        if (reference > 0.0) {
            logRatios += std::log(solved.seconds / reference);
            ++ratios;
        }
        const int n = instance.legs.Size();
        Solved these;
        for (int k = 1; k <= variants && n > 3; ++k) {
            const int dropped =
                1 + static_cast<int>(static_cast<long long>(k) * n / (variants + 1));
            const Solved variant =
                SolveAndPrint(options, e.name + "-d" + std::to_string(dropped),
                              WithoutTown(instance.legs, dropped), instance.symmetric, 0, 0.0);
            these.cpu += variant.cpu;
            these.nodes += variant.nodes;
        }
        if (variants > 0) {
            std::printf("variants of %s: %d, processor s in all %.2f, nodes %llu\n", e.name.c_str(),
                        variants, these.cpu, these.nodes);
            allVariants.cpu += these.cpu;
            allVariants.nodes += these.nodes;
            variantsSolved += variants;
        }
    }
    if (variantsSolved > 0) {
        std::printf("all %d variants: processor s in all %.2f, nodes %llu\n", variantsSolved,
                    allVariants.cpu, allVariants.nodes);
    }
    if (ratios > 0) {
        std::printf("geometric mean of the ratios over %d instances: %.2f\n", ratios,
                    std::exp(logRatios / ratios));
    }
    return 0;
}
