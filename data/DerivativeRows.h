#pragma once
// The rows of one numerical Jacobian pass, computed from the parts of the
// patterns each variable reaches, in parallel.
//
// Row r is the derivative of the flat calculated pattern (data objects in list
// order, files, points) with respect to refined variable r. It is the
// difference of only the contributors that the variable reaches
// (PatternContributor.h), over only their points; every other point of the row
// is 0. The steps, the choice of one or two sides and the difference formula
// are those of DataXYE::CalculeYDeriv:
//   central   (y(v + s+) - y(v + s-)) / (s+ - s-)
//   forward   (y(v + s+) - y(v)) / s+
//   backward  (y(v) - y(v + s-)) / (-s-)
// with y the contributor's part; the steps are taken on the calling thread
// before the parallel loop, in row order, exactly as the sequential derivative
// takes them, and each variable's Delta is left as that derivative leaves it.
//
// Parallel design. The tasks of a pass are the contributors: a task evaluates
// its contributor once per side of every variable that reaches it, each time
// under a ThreadDisplacement of that variable alone (a thread-local overlay that
// the variable lookup consults), so no task ever sees another task's variable
// displaced and no shared cache is written; a contributor's own derived state is
// written only by its task. A task writes the part of a variable straight into
// the variable's row when the variable reaches one contributor, else into its
// own slot; the slots of a row are then added in contributor order. Nothing
// depends on the number of threads or the order the tasks run in. Before the
// tasks run, every contributor some variable reaches is made Ready, in
// parallel (a phase's intensity group draws its curves there); a contributor
// that GivesDifference forms each of its parts itself from the two steps.
//
// A row that cannot be taken this way is left to the whole-pattern derivative
// (Take answers false): the variable reaches values outside the contributors,
// taking its steps would report an error, a side reported something while
// displaced (an error, a problem variable, a restraint crossed), gave NaN, or
// the run was cancelled. That derivative then reports exactly as ever.
//
// Buffers (rows, slots, each contributor's scratch) are sized once per pass
// and reused while the shapes stay the same: nothing is allocated per row. On
// one thread the tasks run in contributor order and each adds its slots to
// the rows when it ends, so that the slots of one task are all there are. On
// several threads the tasks start in contributor order and take room for
// their slots in a ring, in that order; the slots of a task are added to the
// rows (and its room given back) as soon as every earlier task's have been,
// and a task waits for room while the tasks before it hold the whole ring
// (the largest task's slots and an average task's a thread), so that the
// slots held are a few tasks', not every task's. The rows are best computed
// straight into the caller's Jacobian (Compute's destination).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "data/DataPoints.h"
#include "data/DerivativeSide.h"
#include "data/PatternContributor.h"
#include "language/IPools.h"

namespace Dovrakel::Math::Nodes {
class Variable;
}

namespace Dovrakel::Objects::Data {

class DataXYE;

class DerivativeRows {
public:
    using DataList = std::vector<std::shared_ptr<DataXYE>>;

    // Computes the rows of `keys` (in that order) over the data objects' flat
    // points, with the threads the run state allows (IPools::get_ThreadCount).
    // The objects' patterns must be the exact ones at the current values. With
    // a `destination` of at least keys × points values the rows are computed
    // there (row r from r × points on), else in storage of their own.
    // `beside.work`, when given, runs once beside the rows' tasks, after the
    // steps are planned (WholePatternKeys is then known); it must not touch
    // the objects. `beside.threads`, asked then, is how many of the run's
    // threads it keeps busy, the calling thread among them: the tasks take
    // the others (one at least), so that the work beside starts at once, and
    // those threads join the tasks when it is done. Measured on the anglesite
    // example, its twins started up to 0.9 ms late while the tasks held every
    // thread.
    struct Beside {
        std::function<void()> work;
        std::function<std::size_t()> threads;
    };
    void Compute(const DataList& objects, const std::vector<std::int32_t>& keys, bool bothSides, IPools& pools,
                 std::span<double> destination = {}, const Beside& beside = {});

    // Hands out the computed row of `key` once: copies it into `row` (unless it
    // was computed there) and sets
    // `zero` (every value exactly 0). False when the key has no computed row
    // (not in the pass, already taken, or left to the whole-pattern
    // derivative; the variable's step is then put back as it was before the pass).
    bool Take(std::int32_t key, std::span<double> row, bool& zero);

    // Whether the row of `key` is still to be handed out (computed, not taken).
    bool Pending(std::int32_t key) const;
    // The keys of the pass whose rows have not been handed out yet, in order.
    std::vector<std::int32_t> PendingKeys() const;

    // The keys of the pass left to the whole-pattern derivative, in order (a
    // row whose tasks fail joins them when the tasks are done).
    std::vector<std::int32_t> WholePatternKeys() const;
    // Where the pass holds the row of `key` (points values), which none of its
    // tasks writes while the row is left to the whole-pattern derivative: the
    // whole-pattern rows may be computed there, beside the tasks, and are then
    // handed out from there. Null when the key is not in the pass.
    double* RowStorage(std::int32_t key) const;

    // Forgets the rows of the last pass, and gives back what its
    // contributors kept for them (a phase's drawn curves, PatternContributor::EndPass).
    void Clear();

    // How many of `keys` a pass is expected to leave to the whole-pattern
    // derivative, foreseen before the objects have drawn a pattern
    // (DataXYE::ExpectedVariablesOutsideContributors).
    static std::size_t ExpectedWholePatternRows(const DataList& objects, const std::vector<std::int32_t>& keys,
                                                IPools& pools);

    // The steps and sides of a variable's row, planned as every route plans
    // them (DerivativeSteps), each step taken and each value read isolated on
    // the calling thread; `reported` when one of them would have reported. The
    // variable's Delta is left as the sequential derivative leaves it.
    struct Sides {
        double plus = 0.0;
        double minus = 0.0;    // when a side uses it
        double divisor = 0.0;  // of the difference
        DerivativeSteps::Side side = DerivativeSteps::Side::Both;
        bool possible = true;
        bool reported = false;
    };
    static Sides PlanSides(Math::Nodes::Variable& v, bool bothSides);

private:
    using Side = DerivativeSteps::Side;

    struct Plan {
        Math::Nodes::Variable* variable = nullptr;
        double deltaBefore = 0.0;  // the variable's Delta before the pass
        Sides sides;  // the row's steps, side and divisor
        bool wholePattern = false;  // left to the whole-pattern derivative
        bool taken = false;
        bool zero = true;
        std::size_t contributors = 0;  // contributors the variable reaches
    };

    // One (contributor, row) pair: the part of the row the contributor gives.
    struct Part {
        std::size_t row = 0;
        double* destination = nullptr;  // the row's points of the contributor, or the slot
        bool inSlot = false;
        bool failed = false;
    };

    struct Task {
        PatternContributor* contributor = nullptr;
        const Segments* shape = nullptr;  // the owner's xValues
        std::size_t offset = 0;           // flat index of the owner's first point
        PointRange points;
        std::vector<std::size_t> parts;   // indexes into parts_, in row order
    };

    struct Scratch {
        Segments side, base;  // a displaced part (one side at a time), the part at the present values
    };

    void PlanSteps(Plan& plan, bool bothSides) const;
    void RunTask(std::size_t t, IPools& pools, Scratch& scratch);

    std::vector<std::int32_t> keys_;
    std::vector<Plan> plans_;
    std::vector<Part> parts_;
    std::vector<Task> tasks_;
    std::vector<ContributorList> contributors_;  // per data object
    std::vector<Scratch> scratch_;                // per thread running tasks
    std::vector<double> rows_;                     // P x N, without a destination
    double* storage_ = nullptr;                    // the rows: the destination or rows_
    std::vector<double> slots_;                    // the slots of one task (one thread), or the ring
    std::size_t points_ = 0;
};

}  // namespace Dovrakel::Objects::Data
