#pragma once
// The whole-pattern rows of one Jacobian pass computed on twins of the data
// objects (DerivativeTwin.h), several at once.
//
// A whole-pattern derivative displaces its variable in the shared run state
// and redraws every phase into the data object's work arrays, so two of them
// cannot run side by side on the run's own objects. Each twin is a second
// build of the script; it is brought to the run's present state at the start
// of a pass (every variable's value and step copied), and then computes its
// share of the pass's rows, one side after another, exactly as the run's
// objects would (DataXYE::CalculeYDeriv). A twin is used for a pass only when it
// proves it stands where the run's objects stand: the same variables with
// bit-identical values, each cell's reflection list generated at the same
// lattice and d range, and a pattern at the present values equal bit for bit
// to the run's saved one.
//
// The unit of work is a side of a row (its pattern at v + s+ or at v + s-,
// DerivativeSide.h): the twins take the sides of the pass one after another
// as they are free, so the two sides of a row may be calculated on two twins.
// The twin that finishes the second side forms the row from both, by the
// arithmetic of the sequential derivative, and leaves the variable's step as
// that derivative leaves it; a row one of whose sides failed is not formed.
//
// Nothing a twin reports is seen: a row whose computation on a twin reported
// anything (a terminal line, an error, a problem variable), or made a cell
// generate its list again, is not handed out; the calculation then computes
// it the sequential way when it is asked for, which reports exactly as
// before. Such a twin is not used again. A row is handed out only while the
// run's cells have generated their lists no more often than when the pass
// began (an earlier row taken the sequential way may have made one generate
// again); the calculation then takes a snapshot again and computes the rows
// not handed out yet on the twins there are, which take up the new list as
// they are proved. Which twin computes which row does not change any number.
//
// As many twins are used as give the fewest rounds of sides on the run's
// threads, and no more than give that many. Twins are built at the first pass
// that can use them, or before it by Prewarm while the run draws its first
// pattern, and kept until the factory is set again; their bytes are
// reserved from the process's cache budget: before the first are built, their
// count times what the run holds (none is built when that does not fit); those
// first ones are built side by side, and then their count times what one of
// them took (all are dropped when that does not fit), before any other is
// built. With one thread, one row, a pattern too large to keep scratch for, no
// factory or a refused budget, nothing is computed here.
//
// The twins the last pass used start their proof as soon as the next snapshot
// is taken, on other threads, while the calling thread prepares the rest of the
// pass; the proof reads only the snapshot. In Compute a twin begins its sides
// as soon as it is proved, while the others may still be proving.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "data/DataPoints.h"
#include "data/DerivativeSide.h"
#include "data/DerivativeTwin.h"
#include "foundation/CacheBudget.h"
#include "language/IPools.h"

namespace Dovrakel::Math::Nodes {
class Variable;
}

namespace Dovrakel::Objects::Crystallography {
class Cell;
}

namespace Dovrakel::Objects::Data {

class DerivativeColumns {
public:
    using DataList = std::vector<std::shared_ptr<DataXYE>>;

    DerivativeColumns() = default;
    DerivativeColumns(const DerivativeColumns&) = delete;
    DerivativeColumns& operator=(const DerivativeColumns&) = delete;
    ~DerivativeColumns();

    // The way to build twins; drops the twins built so far and starts the counts again.
    void SetFactory(DerivativeTwinFactory factory);
    // Drops the twins (each on a thread of its own, as they were built) and
    // the factory; the counts stay.
    void Reset();

    // The twins a pass of `rows` whole-pattern rows uses on `threads`
    // threads: as few as give the fewest rounds of sides (none for one row).
    static std::size_t TwinsFor(std::size_t rows, int threads);
    // Before the first pass, while the run calculates its first pattern:
    // builds `count` twins and calculates a pattern on each at the values it
    // was built with, on a thread of its own, so that the first pass finds
    // them built and drawn, as every later pass does. Nothing when twins are
    // built already, when the objects' patterns are too long for twins, or
    // when twice `count` times what the run holds does not fit the cache
    // budget. The first Snapshot waits for the builds, and its proofs for the
    // patterns.
    void Prewarm(const DataList& objects, std::size_t count, IPools& pools);

    // Records what a twin must match, before the pass moves any step: the
    // run's variables (values and steps), its cells' lists and its objects'
    // saved patterns, which must be the exact ones at the present values.
    // The twins already built begin to prove themselves against it at once:
    // until Compute, the run's saved patterns must stay as they are.
    void Snapshot(const DataList& objects, IPools& pools);
    // Computes the rows of `keys` on twins, in parallel; `generations` is how
    // often the objects' cells had generated their lists at the snapshot. Reads
    // nothing of the run's objects: it may run beside work on them.
    // With `buildMore` false, no twin is built beyond those there are.
    void Compute(const std::vector<std::int32_t>& keys, bool bothSides, IPools& pools, std::int64_t generations,
                 bool buildMore = true);
    // The keys of the last Compute's rows not yet asked for with Take, in
    // their order; whether `key` is one of them.
    std::vector<std::int32_t> PendingKeys() const;
    bool Pending(std::int32_t key) const;
    // Hands out the row of `key` once: copies it into `row`, sets `zero` and
    // leaves the variable's step as the sequential derivative leaves it. False
    // when there is none to hand out (not computed here, failed, already taken,
    // or the cells' lists have been generated again since the pass began).
    bool Take(std::int32_t key, std::span<double> row, bool& zero, IPools& pools, std::int64_t generations);
    // Forgets the rows of the last pass.
    void Clear();

    // Twins built, rows handed out, rows formed on another twin than the one
    // that calculated their plus side, and twins proved usable while the pass
    // was prepared (begun by Snapshot), since the factory was set.
    std::size_t BuiltCount() const { return built_; }
    std::size_t TakenCount() const { return taken_; }
    std::size_t SplitCount() const { return split_.load(); }
    std::size_t ProvedAheadCount() const { return provedAhead_.load(); }

    // A cell's list as generated, copied.
    struct CellState {
        Crystallography::Cell* cell = nullptr;
        std::vector<double> last;  // the lattice of the last generation
        double dMin = 0.0, dMax = 0.0;
        std::vector<std::int64_t> keys;  // the records' keys, sorted
        bool hasLast = false, hasReflections = false;
    };
    struct CellList {
        std::int64_t generations = 0;
        std::vector<CellState> cells;
    };

private:
    struct Twin {
        std::unique_ptr<DerivativeTwin> run;
        // 0 until its proof in this pass begins, 1 while it is proved, 2 once proved.
        std::unique_ptr<std::atomic<int>> proof = std::make_unique<std::atomic<int>>(0);
        bool usable = false;   // proved to stand where the run's objects stand
        bool poisoned = false; // reported something or generated a list again
    };
    struct Column {
        std::int32_t key = 0;
        double delta = 0.0;  // the step the derivative left in the variable
        bool done = false;
        bool zero = true;
        bool taken = false;
        std::atomic<int> sides = 0;        // sides calculated (or found unused), of two
        std::atomic<bool> failed = false;  // a side failed
        std::atomic<std::size_t> plusOn = 0;  // the twin of the plus side
    };
    struct VariableState {
        std::int32_t key = 0;
        double value = 0.0;
        double delta = 0.0;
        double fixedStep = 0.0;
        bool refine = false;
        bool plain = false;
    };
    struct RunFlags {
        bool optimizing = false, searchingProblems = false, simulating = false, profileInPeak = false,
             calculatingDerivative = false;
    };

    bool Build(std::size_t count, IPools& pools);
    bool Sync(Twin& twin) const;
    // Brings the twin to the snapshot and proves it, once per pass; when
    // another thread has begun to, waits for it to end.
    void Prove(Twin& twin) const;
    // The proof of a twin marked as begun; true when it proved the twin usable.
    bool ProveBegun(Twin& twin) const;
    // Waits for the proofs started by Snapshot, and for a prewarming.
    void AwaitProofs();
    // Waits for the proofs started by Snapshot (and so for a prewarming they
    // took over), not for a prewarming of its own.
    void AwaitSnapshotProofs();
    // Waits until a prewarming has built its twins.
    void AwaitPrewarmedBuilds();
    // One side of a row (side 0 plus, 1 minus) on the twin, and the row
    // formed when it is the second side of its row.
    void RunSide(std::size_t t, std::size_t unit, bool bothSides);
    // Runs CalculeYDeriv of the row's variable on every object of the twin
    // under a request of this kind; false when the twin reported or generated
    // a list again (it is then not used again in the pass).
    bool RunOnTwin(Twin& twin, Column& column, DerivativeSideRequest::Kind kind, bool bothSides, bool& zero);
    double SnapshotDelta(std::int32_t key) const;

    DerivativeTwinFactory factory_;
    std::vector<Twin> twins_;
    bool refused_ = false;  // building failed or the budget refused: not tried again
    Plinthos::CacheReservation reservation_;  // twinBytes_ for every twin
    std::size_t twinBytes_ = 0;               // what the first twin took from the allocator
    std::vector<VariableState> variables_;
    RunFlags flags_;
    std::vector<Column> columns_;
    std::atomic<std::size_t> nextUnit_ = 0;  // the next side to look at
    std::vector<std::atomic<bool>> sideTaken_;  // per side (2 per column): a twin took it
    CellList ownLists_;                     // the run's cells at the snapshot
    std::vector<const Segments*> ownSaved_;  // the run's objects' saved patterns
    std::vector<double> rows_;   // columns_ x points_: the plus sides, then the rows
    std::vector<double> minus_;  // columns_ x points_: the minus sides
    std::size_t points_ = 0;
    std::int64_t generations_ = 0;
    std::size_t built_ = 0;
    std::size_t taken_ = 0;
    std::atomic<std::size_t> split_ = 0;
    std::thread proofs_;    // the proofs started by Snapshot
    std::thread prewarm_;   // the builds and first patterns begun by Prewarm
    bool prewarmHanded_ = false;           // the proofs' thread joins prewarm_
    std::atomic<int> prewarmBuilt_ = 1;    // 0 while the prewarming builds
    std::size_t ahead_ = 0;  // twins the last pass used, proved ahead of the next
    int threads_ = 1;        // the run's threads when the twins were built
    std::atomic<std::size_t> provedAhead_ = 0;
};

}  // namespace Dovrakel::Objects::Data
