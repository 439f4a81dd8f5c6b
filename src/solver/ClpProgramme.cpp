#include <ClpDualRowSteepest.hpp>
#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "InfeasibilityProof.h"
#include "LinearProgramme.h"

namespace salesman::detail {
namespace {

// Asks the callback at the end of every simplex iteration whether to go on; returning true ends
// the solve (CLP's own status for that is not the same in every path, so the callback notes why).
class InterruptHandler final : public ClpEventHandler {
public:
    explicit InterruptHandler(std::function<bool()> stop) : stop_(std::move(stop)) {}

    int event(Event whichEvent) override {
        if (whichEvent == endOfIteration && stop_()) return 0;
        return -1;
    }
    [[nodiscard]] ClpEventHandler* clone() const override {
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): CLP owns and frees its clone
        auto* copy = new InterruptHandler(stop_);
        copy->setSimplex(model_);
        return copy;
    }

private:
    std::function<bool()> stop_;
};

// Rows or columns waiting to join the model in one call: CLP copies its whole matrix at every
// addition, so one at a time would cost the square of the additions.
struct Pending {
    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<double> cost;  // columns only
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> indices;
    std::vector<double> values;

    [[nodiscard]] int Count() const { return static_cast<int>(lower.size()); }
    void Add(const std::vector<int>& at, const std::vector<double>& by, double low, double up) {
        lower.push_back(low);
        upper.push_back(up);
        indices.insert(indices.end(), at.begin(), at.end());
        values.insert(values.end(), by.begin(), by.end());
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    }
    void Clear() { *this = Pending{}; }
};

class ClpProgramme final : public LinearProgramme {
public:
    explicit ClpProgramme(bool fullSteepestEdge) {
        model_.setLogLevel(0);
        model_.messageHandler()->setLogLevel(0);
        // The rows are degree equations and cuts of small whole coefficients, and the costs come
        // divided down to at most 2^20: CLP's scaling finds nothing to even out there, and it
        // is done again at every solve after rows or columns changed (with it and without:
        // rat783 13.6 and 12.6 processor s, pcb442 4.7 and 4.6, ftv170 2.54 and 2.42, the
        // same nodes on every table measured; speed choice).
        model_.scaling(0);
        // The same rows need no sanity check of their values at every solve, and most solves
        // need not factorise again to confirm what their last iterations found; a verdict of
        // infeasible that way is a quick one, which ConfirmInfeasible makes sure of (ftv170
        // 2.32 and 2.05 processor s, si175 2.54 and 2.42, pr76 0.65 and 0.63, pcb442 4.57 and
        // 4.19, d657 76.0 and 58.1; the same nodes on 79 of the 83 tables measured; speed
        // choice).
        model_.setSpecialOptions(model_.specialOptions() | kNoSanityChecks | kSkipChecks);
        if (fullSteepestEdge) {
            ClpDualRowSteepest steepest(1);
            model_.setDualRowPivotAlgorithm(steepest);
        }
        const InterruptHandler handler([this] { return StopNow(); });
        model_.passInEventHandler(&handler);
    }
    ~ClpProgramme() override = default;
    // The event handler points back here.
    ClpProgramme(const ClpProgramme&) = delete;
    ClpProgramme& operator=(const ClpProgramme&) = delete;
    ClpProgramme(ClpProgramme&&) = delete;
    ClpProgramme& operator=(ClpProgramme&&) = delete;

    int AddColumn(double cost, double lower, double upper, const std::vector<int>& rows,
                  const std::vector<double>& values) override {
        FlushRows();  // the column's entries may be in rows still waiting
        columns_.Add(rows, values, lower, upper);
        columns_.cost.push_back(cost);
        return Columns() - 1;
    }

    int AddRow(const std::vector<int>& columns, const std::vector<double>& values, double lower,
               double upper) override {
        FlushColumns();
        rows_.Add(columns, values, lower, upper);
        return Rows() - 1;
    }

    void DeleteRows(const std::vector<int>& rows) override {
        Flush();
        if (rows.empty()) return;
        model_.deleteRows(static_cast<int>(rows.size()), rows.data());
        reshaped_ = true;
    }

    void SetColumnBounds(int column, double lower, double upper) override {
        Flush();
        model_.setColumnBounds(column, lower, upper);
    }

    void SetInterrupt(std::function<bool()> interrupt) override {
        interrupt_ = std::move(interrupt);
    }

    // A full solve keeps the multipliers that show a verdict of infeasible, for ConfirmInfeasible
    // (kept in the trials too, they change the trees: ftv64 65 nodes and 111, ftv170 386 and 257).
    Status Solve() override {
        model_.setSpecialOptions(model_.specialOptions() | kKeepRay);
        const Status status = SolveWithin(-1, kUnbounded);
        model_.setSpecialOptions(model_.specialOptions() & ~kKeepRay);
        return status;
    }

    // On a copy, so that the search goes on from the model as the quick verdict left it (done on
    // the model itself and its basis put back, the next solves start from another factorisation
    // and the trees come out otherwise: ftv170 386 nodes and 4563).
    bool ConfirmInfeasible() override {
        if (ProvenInfeasible(model_)) return true;  // what a full solve's verdict mostly comes with
        ClpSimplex checked(model_);
        checked.setSpecialOptions(checked.specialOptions() & ~(kNoSanityChecks | kSkipChecks));
        checked.dual();
        return checked.status() == 1 && ProvenInfeasible(checked);
    }

    Status SolveWithin(int iterations, double objectiveLimit) override {
        Flush();
        interrupted_ = false;
        limited_ = false;
        iterationsLeft_ = iterations;
        // CLP keeps its work areas and factorisation from one solve to the next; it may take the
        // old factorisation up again only when the rows, columns and basis are the ones it was
        // made for, as after a change of bounds alone, which is most solves of the branching.
        // After a basis was restored the work areas still fit, but the basis must be factorised
        // anew.
        int options = kKeepWork | kOldFactorisation | kSkipSetUp;
        if (reshaped_) {
            options = kKeepWork;
        } else if (restored_) {
            options = kKeepWork | kSkipSetUp;
        }
        model_.setDualObjectiveLimit(objectiveLimit);
        model_.deleteRay();  // none of an earlier solve's shall stand for this one's
        model_.dual(0, options);
        const bool above = objectiveLimit < kUnbounded && model_.isDualObjectiveLimitReached();
        model_.setDualObjectiveLimit(kUnbounded);
        reshaped_ = false;
        restored_ = false;
        iterationsLeft_ = -1;
        if (interrupted_) return Status::kInterrupted;
        if (limited_) return Status::kIterationLimit;
        if (above) return Status::kAboveLimit;
        switch (model_.status()) {
            case 0:
                return Status::kOptimal;
            case 1:
                return Status::kInfeasible;
            case 5:
                return Status::kInterrupted;
            default:
                return Status::kFailed;
        }
    }

    [[nodiscard]] int Rows() const override { return model_.numberRows() + rows_.Count(); }
    [[nodiscard]] int Columns() const override { return model_.numberColumns() + columns_.Count(); }
    [[nodiscard]] double Objective() const override { return model_.objectiveValue(); }

    [[nodiscard]] std::vector<double> Primal() const override {
        const double* x = model_.getColSolution();
        return {x, x + model_.numberColumns()};
    }
    [[nodiscard]] std::vector<double> RowDuals() const override {
        const double* y = model_.getRowPrice();
        return {y, y + model_.numberRows()};
    }
    [[nodiscard]] std::vector<double> ReducedCosts() const override {
        const double* d = model_.getReducedCost();
        return {d, d + model_.numberColumns()};
    }

    [[nodiscard]] Basis SaveBasis() const override {
        const int rows = model_.numberRows();
        const int columns = model_.numberColumns();
        const unsigned char* status = model_.statusArray();
        if (status == nullptr) return {};
        Basis basis;
        basis.status.assign(status, status + rows + columns);
        const double* x = model_.getColSolution();
        const double* activity = model_.getRowActivity();
        basis.values.assign(x, x + columns);
        basis.values.insert(basis.values.end(), activity, activity + rows);
        return basis;
    }

    void RestoreBasis(const Basis& basis) override {
        Flush();
        const int rows = model_.numberRows();
        const int columns = model_.numberColumns();
        if (basis.status.size() !=
                static_cast<std::size_t>(rows) + static_cast<std::size_t>(columns) ||
            basis.values.size() != basis.status.size() || model_.statusArray() == nullptr) {
            return;
        }
        std::copy(basis.status.begin(), basis.status.end(), model_.statusArray());
        std::copy(basis.values.begin(), basis.values.begin() + columns,
                  model_.primalColumnSolution());
        std::copy(basis.values.begin() + columns, basis.values.end(), model_.primalRowSolution());
        // The factorisation CLP keeps is that of another basis now.
        restored_ = true;
    }

private:
    // Whether the multipliers of the rows CLP left with its verdict of infeasible prove it.
    [[nodiscard]] static bool ProvenInfeasible(const ClpSimplex& model) {
        const std::unique_ptr<double[]> ray(model.infeasibilityRay());
        if (ray == nullptr) return false;
        const CoinPackedMatrix& matrix = *model.matrix();
        const int rows = model.numberRows();
        const int columns = model.numberColumns();
        ProgrammeRows programme;
        programme.rowLower.assign(model.rowLower(), model.rowLower() + rows);
        programme.rowUpper.assign(model.rowUpper(), model.rowUpper() + rows);
        programme.columnLower.assign(model.columnLower(), model.columnLower() + columns);
        programme.columnUpper.assign(model.columnUpper(), model.columnUpper() + columns);
        for (int j = 0; j < columns; ++j) {
            const CoinBigIndex start = matrix.getVectorStarts()[j];
            const CoinBigIndex end = start + matrix.getVectorLengths()[j];
            programme.rows.insert(programme.rows.end(), matrix.getIndices() + start,
                                  matrix.getIndices() + end);
            programme.values.insert(programme.values.end(), matrix.getElements() + start,
                                    matrix.getElements() + end);
            programme.starts.push_back(programme.rows.size());
        }
        return ProvesInfeasible(programme, std::vector<double>(ray.get(), ray.get() + rows));
    }

    // Whether the solve under way is to end now: its iterations are spent, or the callback says
    // so.
    bool StopNow() {
        if (iterationsLeft_ >= 0 && iterationsLeft_-- == 0) {
            limited_ = true;
            return true;
        }
        if (interrupt_ && interrupt_()) {
            interrupted_ = true;
            return true;
        }
        return false;
    }

    void FlushColumns() {
        if (columns_.Count() == 0) return;
        model_.addColumns(columns_.Count(), columns_.lower.data(), columns_.upper.data(),
                          columns_.cost.data(), columns_.starts.data(), columns_.indices.data(),
                          columns_.values.data());
        columns_.Clear();
        reshaped_ = true;
    }
    void FlushRows() {
        if (rows_.Count() == 0) return;
        model_.addRows(rows_.Count(), rows_.lower.data(), rows_.upper.data(), rows_.starts.data(),
                       rows_.indices.data(), rows_.values.data());
        rows_.Clear();
        reshaped_ = true;
    }
    void Flush() {
        FlushColumns();
        FlushRows();
    }

    // CLP's start and finish options of the dual simplex.
    static constexpr int kKeepWork = 1;
    static constexpr int kOldFactorisation = 2;
    static constexpr int kSkipSetUp = 4;
    // CLP's special options: no sanity checks of the matrix, fewer checks of a solve's end, the
    // multipliers of an infeasible row kept.
    static constexpr unsigned kNoSanityChecks = 128;
    static constexpr unsigned kSkipChecks = 4096;
    static constexpr unsigned kKeepRay = 32;

    ClpSimplex model_;
    Pending columns_;
    Pending rows_;
    std::function<bool()> interrupt_;
    int iterationsLeft_ = -1;  // -1: no limit
    bool limited_ = false;
    bool restored_ = false;  // a basis was restored since the last solve
    bool interrupted_ = false;
    bool reshaped_ = true;  // rows or columns came or went since the last solve
};

}  // namespace

std::unique_ptr<LinearProgramme> MakeClpProgramme(bool fullSteepestEdge) {
    return std::make_unique<ClpProgramme>(fullSteepestEdge);
}

}  // namespace salesman::detail
