#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace salesman::detail {

// A linear programme min c x subject to row bounds on A x and column bounds on x, solved by the
// dual simplex and warm-started from the last basis after every change: the narrow view the
// branch and cut needs of an LP library, so that the search never sees the library itself.
class LinearProgramme {
public:
    enum class Status {
        kOptimal,
        kInfeasible,
        kInterrupted,     // the interrupt callback asked to end; the next Solve goes on from here
        kFailed,          // numerical trouble or an unbounded programme
        kIterationLimit,  // a limited solve took all its iterations; the duals are still a bound
        kAboveLimit,      // a limited solve's objective passed its limit
    };

    // The basis of a solve, to start a later one from: the status and value of every row and
    // column. It fits only the programme with the rows and columns it was taken from.
    struct Basis {
        std::vector<unsigned char> status;
        std::vector<double> values;
    };

    // A row or column bound that is no bound.
    static constexpr double kUnbounded = std::numeric_limits<double>::max();

    virtual ~LinearProgramme() = default;

    // A column with its entries in existing rows; returns its index.
    virtual int AddColumn(double cost, double lower, double upper, const std::vector<int>& rows,
                          const std::vector<double>& values) = 0;
    // A row lower <= sum values[k] x[columns[k]] <= upper; returns its index.
    virtual int AddRow(const std::vector<int>& columns, const std::vector<double>& values,
                       double lower, double upper) = 0;
    // Removes the rows (any order); the rows after them move down to fill the gaps.
    virtual void DeleteRows(const std::vector<int>& rows) = 0;
    virtual void SetColumnBounds(int column, double lower, double upper) = 0;

    // Called now and then while the simplex runs; returning true ends the solve (kInterrupted).
    virtual void SetInterrupt(std::function<bool()> interrupt) = 0;
    // A solve's kInfeasible is the library's quick verdict, good to weigh a trial by (the duals
    // bound the programme all the same); ConfirmInfeasible makes sure of it before a search
    // prunes on it.
    virtual Status Solve() = 0;
    // A solve of at most that many simplex iterations, which also ends once the objective is
    // above objectiveLimit (the dual simplex's objective only rises).
    virtual Status SolveWithin(int iterations, double objectiveLimit) = 0;
    // After a solve found the programme infeasible: whether multipliers of the rows prove it (see
    // ProvesInfeasible), those the solve left or else those of a solve with every check the
    // library makes. The programme, its basis and its solution stay as the first solve left them.
    virtual bool ConfirmInfeasible() = 0;
    [[nodiscard]] virtual Basis SaveBasis() const = 0;
    // The next solve starts from that basis, taken with the rows and columns there are now.
    virtual void RestoreBasis(const Basis& basis) = 0;

    [[nodiscard]] virtual int Rows() const = 0;
    [[nodiscard]] virtual int Columns() const = 0;
    [[nodiscard]] virtual double Objective() const = 0;
    // Values of the last solve, one per column or row.
    [[nodiscard]] virtual std::vector<double> Primal() const = 0;
    [[nodiscard]] virtual std::vector<double> RowDuals() const = 0;
    [[nodiscard]] virtual std::vector<double> ReducedCosts() const = 0;
};

// The realisation by COIN-OR CLP. Its dual simplex prices the rows by full dual steepest edge
// when asked, and otherwise by CLP's own choice, which starts partial.
std::unique_ptr<LinearProgramme> MakeClpProgramme(bool fullSteepestEdge);

}  // namespace salesman::detail
