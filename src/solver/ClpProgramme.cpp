#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>
#include <utility>

#include "LinearProgramme.h"

namespace salesman::detail {
namespace {

// Asks the callback at the end of every simplex iteration whether to go on.
class InterruptHandler final : public ClpEventHandler {
public:
    explicit InterruptHandler(std::function<bool()> interrupt) : interrupt_(std::move(interrupt)) {}

    int event(Event whichEvent) override {
        if (whichEvent == endOfIteration && interrupt_ && interrupt_()) return 0;
        return -1;
    }
    [[nodiscard]] ClpEventHandler* clone() const override {
        auto* copy = new InterruptHandler(interrupt_);  // NOLINT: CLP owns and frees its clone
        copy->setSimplex(model_);
        return copy;
    }

private:
    std::function<bool()> interrupt_;
};

class ClpProgramme final : public LinearProgramme {
public:
    ClpProgramme() {
        model_.setLogLevel(0);
        model_.messageHandler()->setLogLevel(0);
    }

    int AddColumn(double cost, double lower, double upper, const std::vector<int>& rows,
                  const std::vector<double>& values) override {
        model_.addColumn(static_cast<int>(rows.size()), rows.data(), values.data(), lower, upper,
                         cost);
        return model_.numberColumns() - 1;
    }

    int AddRow(const std::vector<int>& columns, const std::vector<double>& values, double lower,
               double upper) override {
        model_.addRow(static_cast<int>(columns.size()), columns.data(), values.data(), lower,
                      upper);
        return model_.numberRows() - 1;
    }

    void DeleteRows(const std::vector<int>& rows) override {
        if (rows.empty()) return;
        model_.deleteRows(static_cast<int>(rows.size()), rows.data());
    }

    void SetColumnBounds(int column, double lower, double upper) override {
        model_.setColumnBounds(column, lower, upper);
    }

    void SetInterrupt(std::function<bool()> interrupt) override {
        const InterruptHandler handler(std::move(interrupt));
        model_.passInEventHandler(&handler);
    }

    Status Solve() override {
        model_.dual(0);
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

    [[nodiscard]] int Rows() const override { return model_.numberRows(); }
    [[nodiscard]] int Columns() const override { return model_.numberColumns(); }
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

private:
    ClpSimplex model_;
};

}  // namespace

std::unique_ptr<LinearProgramme> MakeClpProgramme() {
    return std::make_unique<ClpProgramme>();
}

}  // namespace salesman::detail
