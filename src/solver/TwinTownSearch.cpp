#include "TwinTownSearch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "BranchAndCut.h"
#include "OneTreeSearch.h"

namespace salesman::detail {
namespace {

Costs TwinTable(const Costs& costs) {
    const int n = costs.n;
    Costs twin;
    twin.n = 2 * n;
    twin.symmetric = true;
    const auto size = static_cast<std::size_t>(twin.n);
    twin.c.assign(size * size, kInf);
    auto set = [&](int a, int b, std::int64_t length) {
        twin.c[static_cast<std::size_t>(a) * size + static_cast<std::size_t>(b)] = length;
        twin.c[static_cast<std::size_t>(b) * size + static_cast<std::size_t>(a)] = length;
    };
    for (int i = 0; i < n; ++i) {
        set(i, i + n, 0);
        for (int j = 0; j < n; ++j) {
            if (i != j && costs.Road(i, j)) set(i + n, j, costs.At(i, j));
        }
    }
    return twin;
}

// The round trip of the asymmetric table: every town in the order of the twin round trip,
// which runs 0, n, a, a + n, b, ... once its first road is the fixed one from 0 to its twin.
std::vector<int> WithoutTwins(const std::vector<int>& tour, int n) {
    std::vector<int> towns;
    for (const int t : tour) {
        if (t < n) towns.push_back(t);
    }
    return towns;
}

// The round trip of the asymmetric table, from town 0, that a round trip of the twin table runs
// through when it holds every twin road: each town is left from its twin. Empty when some twin
// road is missing.
std::vector<int> FoldedTour(const std::vector<int>& tour, int n) {
    const std::size_t size = tour.size();
    if (size != 2 * Idx(n)) return {};
    const auto home =
        static_cast<std::size_t>(std::find(tour.begin(), tour.end(), 0) - tour.begin());
    if (home == size) return {};
    // Read forwards when town 0's twin follows it, backwards when it comes before.
    const bool forwards = tour[(home + 1) % size] == n;
    if (!forwards && tour[(home + size - 1) % size] != n) return {};
    std::vector<int> towns;
    for (std::size_t k = 0; k < size; k += 2) {
        const std::size_t at = forwards ? (home + k) % size : (home + size - k) % size;
        const std::size_t twin = forwards ? (at + 1) % size : (at + size - 1) % size;
        if (tour[at] >= n || tour[twin] != tour[at] + n) return {};
        towns.push_back(tour[at]);
    }
    return towns;
}

std::vector<int> WithTwins(const std::vector<int>& tour, int n) {
    std::vector<int> towns;
    for (const int t : tour) {
        towns.push_back(t);
        towns.push_back(t + n);
    }
    return towns;
}

class TwinTownSearch final : public BranchAndBound {
public:
    TwinTownSearch(const Costs& costs, SearchContext& context, bool linearProgramme)
        : n_(costs.n), context_(context), twin_(TwinTable(costs)) {
        // The programme's choices look at the twins, so the context knows them first.
        if (linearProgramme) context_.SetTwinTowns(n_);
        search_ = linearProgramme ? MakeBranchAndCutSearch(twin_, context)
                                  : MakeOneTreeSearch(twin_, context, /*combs=*/false);
        context_.DropTownsFrom(n_);
    }
    ~TwinTownSearch() override {
        context_.DropTownsFrom(0);
        context_.SetTwinTowns(0);
    }
    TwinTownSearch(const TwinTownSearch&) = delete;
    TwinTownSearch& operator=(const TwinTownSearch&) = delete;

    bool Prepare(std::int64_t upperBound) override {
        // The twin roads stay fixed for good; town 0's comes first so that every round trip
        // found runs from town 0 to its twin, in the direction of the asymmetric one.
        for (int i = 0; i < n_; ++i) {
            if (!search_->Fix(i, i + n_)) return false;
        }
        return search_->Prepare(upperBound);
    }
    [[nodiscard]] std::vector<int> StartTour() const override {
        return FoldedTour(search_->StartTour(), n_);
    }
    [[nodiscard]] std::int64_t Bound() const override { return search_->Bound(); }
    std::int64_t RaisedBound(std::int64_t limit) override { return search_->RaisedBound(limit); }
    bool Fix(int a, int b) override { return search_->Fix(a + n_, b); }
    // The road a -> b is the one between a's twin and b alone: leaving it out leaves out no
    // other road of the one-way table.
    [[nodiscard]] bool ForbidsRoads() const override { return search_->ForbidsRoads(); }
    bool Forbid(int a, int b) override { return search_->Forbid(a + n_, b); }
    [[nodiscard]] std::int64_t BoundWith(int a, int b) const override {
        return search_->BoundWith(a + n_, b);
    }
    [[nodiscard]] std::int64_t SolvedBoundWith(int a, int b, std::int64_t limit) override {
        return search_->SolvedBoundWith(a + n_, b, limit);
    }
    void Unfix() override { search_->Unfix(); }
    bool LeaveOutTour(const std::vector<int>& tour, std::uint64_t nodes) override {
        return search_->LeaveOutTour(WithTwins(tour, n_), nodes);
    }
    void ReadmitTours() override { search_->ReadmitTours(); }
    [[nodiscard]] bool OthersSought() const override { return search_->OthersSought(); }
    [[nodiscard]] bool FoundLeftOut() const override { return search_->FoundLeftOut(); }
    [[nodiscard]] std::vector<std::vector<int>> OthersLeftOut() const override {
        std::vector<std::vector<int>> others = search_->OthersLeftOut();
        for (std::vector<int>& tour : others) tour = WithoutTwins(tour, n_);
        return others;
    }

    TourResult Search(std::int64_t limit, bool firstOnly) override {
        return Folded(search_->Search(limit, firstOnly));
    }
    std::optional<TourResult> SearchFirstInOrder(std::int64_t total,
                                                 const std::vector<int>& tour) override {
        std::optional<TourResult> result =
            search_->SearchFirstInOrder(total, tour.empty() ? tour : WithTwins(tour, n_));
        if (result) *result = Folded(*result);
        return result;
    }

private:
    TourResult Folded(TourResult result) const {
        result.tour = WithoutTwins(result.tour, n_);
        return result;
    }

    int n_;
    SearchContext& context_;
    Costs twin_;
    std::unique_ptr<BranchAndBound> search_;
};

}  // namespace

std::unique_ptr<BranchAndBound> MakeTwinTownSearch(const Costs& costs, SearchContext& context,
                                                   bool linearProgramme) {
    return std::make_unique<TwinTownSearch>(costs, context, linearProgramme);
}

}  // namespace salesman::detail
