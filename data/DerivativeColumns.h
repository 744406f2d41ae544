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
// objects would (DataXYE::CalculeYDeriv). A side draws its whole pattern from
// the variables' values; besides them it reads only each cell's reflection
// list, each peak's drawn extent (the points the drawing at the present
// values covered, which both sides add again) and, for a one-sided row, the
// saved pattern. A twin is used for a pass only when its state matches the
// run's: the same variables with bit-identical values, and each cell's
// reflection list generated at the same lattice and d range with the same
// records; the run's drawn extents and saved patterns are then copied into
// it, and its cells are offered the run's kept structure-factor terms,
// which its sides take where its atoms stand as the run's do
// (Crystallography::KeptTermsOffer): the run has formed the position sums
// of the atoms the step moved, and a twin, which keeps no terms, forms
// them no more. One offer a cell serves every twin. A twin draws one
// pattern at the first pass that uses it, before its sides, and none to be
// proved; it then gives back the curves no side reads
// (DataXYE::ReleaseCurvesSidesDoNotRead).
//
// The unit of work is a side of a row (its pattern at v + s+ or at v + s-,
// DerivativeSide.h): the twins take the sides of the pass one after another
// as they are free, so the two sides of a row may be calculated on two twins.
// A plus side and then its row are written where the pass holds the row,
// a minus side into a slot of its own while its row waits for it.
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
// they are brought to the run's state. Which twin computes which row does not
// change any number.
//
// As many twins are used as give the fewest rounds of sides on the run's
// threads (one less while the rows' tasks run beside them, TwinsFor), and
// no more than give that many; none when the run's own loops
// spread a side's peaks over its threads (SpreadingPeaks): the sequential way
// then draws a side on every thread, as fast as the twins draw theirs on
// one each, and a twin would cost a whole model for no round saved. A twin
// keeps no cache (CacheRefusal): what it holds is its model. Twins are built
// at the first pass that can use them, or before it by Prewarm while the run
// draws its first pattern (objects without phases), and kept until the
// factory is set again or the run's peaks spread. Their bytes are reserved from the process's cache
// budget by what they hold (HeldBytes): of the first twin drawn, else of the
// run's model; none is built when the reservation is refused, and all are
// dropped when what the first twin drawn holds does not fit.
// With one thread, one row, no factory or a refused budget, nothing is
// computed here. In Compute a twin begins its sides as soon as it matches the
// snapshot, while the others may still be compared.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "data/DataPoints.h"
#include "data/DerivativeSide.h"
#include "data/DerivativeTwin.h"
#include "foundation/CacheBudget.h"
#include "language/IPools.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Math::Nodes {
class Variable;
}

namespace Dovrakel::Objects::Crystallography {
class Cell;
class KeptTermsOffer;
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
    // With `besideTasks` the pass's other rows are computed on the same
    // threads beside the twins, which are then counted for one thread less
    // (two at least). Measured on the anglesite example at four threads,
    // three twins in place of four: 1.08 times the wall time, and 1.2 MB
    // less memory, a twin's model.
    static std::size_t TwinsFor(std::size_t rows, int threads, bool besideTasks = false);
    // The twins Compute would use for a pass of `rows` whole-pattern rows
    // after the last Snapshot: TwinsFor, or none when no twin would be used.
    std::size_t TwinsToUse(std::size_t rows, IPools& pools, bool besideTasks) const;
    // A pattern of at least this many peaks is drawn by the run's own loops
    // on all its threads as fast as twins draw it, one each. Measured on
    // four and on eight threads: 766 peaks draw faster on twins, 2943 on the
    // run's own loops (on eight threads the twins of two such cases took 1.5
    // and 1.7 times as long as the own loops, and 1.9 and 2.7 times the memory).
    static constexpr std::size_t SpreadingPeaks = 2048;
    static bool SpreadsItself(std::size_t peaks, int threads);
    // What the objects hold for a side, in bytes (at least 1): their points
    // and patterns, each cell's reflection records, the reflections and
    // their peaks with their profile records. Their caches are not counted.
    static std::size_t HeldBytes(const DataList& objects);
    // Before the first pass, while the run calculates its first pattern:
    // builds `count` twins on a thread of its own, so that the first pass
    // finds them built; they draw their first patterns there. Nothing when
    // twins are built already, when the objects have phases (whether their
    // peaks spread over the threads is known only once the run has drawn
    // them), or when `count` times what the objects hold now does not fit
    // the cache budget. Compute waits for it.
    void Prewarm(const DataList& objects, std::size_t count, IPools& pools);

    // Records what a twin must match, before the pass moves any step: the
    // run's variables (values and steps), its cells' lists, its peaks' drawn
    // extents and its objects' saved patterns, which must be the exact ones
    // at the present values and must stay as they are until Compute.
    void Snapshot(const DataList& objects, IPools& pools);
    // Computes the rows of `keys` on twins, in parallel; `generations` is how
    // often the objects' cells had generated their lists at the snapshot. Reads
    // nothing of the run's objects: it may run beside work on them.
    // `places` holds for each key the storage its row is computed in (the
    // pass's own, DerivativeRows::RowStorage), which nothing else writes
    // until the row is taken; without a place for every key nothing is
    // computed. `besideTasks`: other rows of the pass are computed beside (TwinsFor).
    void Compute(const std::vector<std::int32_t>& keys, const std::vector<double*>& places, bool bothSides,
                 IPools& pools, std::int64_t generations, bool besideTasks);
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

    // Twins built, rows handed out, and rows formed on another twin than the
    // one that calculated their plus side, since the factory was set.
    std::size_t BuiltCount() const { return built_; }
    std::size_t TakenCount() const { return taken_; }
    std::size_t SplitCount() const { return split_.load(); }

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
        bool drawn = false;    // has drawn a pattern since it was built
        bool usable = false;   // matches the run's state in this pass
        bool poisoned = false; // reported something or generated a list again
    };
    static constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);
    struct Column {
        std::int32_t key = 0;
        double* row = nullptr;  // points_ values: the plus side, then the row
        // The minus side's slot (minusSlots_), taken when that side starts and
        // given back by the side that finishes the row.
        std::size_t minus = NoSlot;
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

    // Builds twins up to `count`, reserving `count` times what one holds
    // (the one measured, else `expected`).
    bool Build(std::size_t count, IPools& pools, std::size_t expected);
    // Measures what the first drawn twin holds and reserves that for every twin.
    bool Measure();
    // Drops the twins, each on a thread of its own, as they were built.
    void DropTwins();
    // Brings the twin to the snapshot's values and steps; true when its
    // state then matches the run's (its lists generated again when the run's
    // were generated at a lattice the twin never saw).
    bool Sync(Twin& twin) const;
    void AwaitPrewarm();
    // One side of a row (side 0 plus, 1 minus) on the twin, and the row
    // formed when it is the second side of its row.
    void RunSide(std::size_t t, std::size_t unit, bool bothSides);
    // Runs CalculeYDeriv of the row's variable on every object of the twin
    // under a request of this kind; false when the twin reported or generated
    // a list again (it is then not used again in the pass).
    bool RunOnTwin(Twin& twin, Column& column, DerivativeSideRequest::Kind kind, bool bothSides, bool& zero);
    double SnapshotDelta(std::int32_t key) const;
    std::size_t TakeMinusSlot();
    void GiveBackMinusSlot(Column& column);

    DerivativeTwinFactory factory_;
    std::vector<Twin> twins_;
    bool refused_ = false;  // building failed or the budget refused: not tried again
    Plinthos::CacheReservation reservation_;  // twinBytes_ for every twin
    std::size_t twinBytes_ = 0;               // what the first twin drawn holds (HeldBytes); 0 before
    std::size_t ownBytes_ = 1;                // what the run's objects held at the snapshot (HeldBytes)
    std::vector<VariableState> variables_;
    RunFlags flags_;
    std::vector<Column> columns_;
    std::atomic<std::size_t> nextUnit_ = 0;  // the next side to look at
    std::vector<std::atomic<bool>> sideTaken_;  // per side (2 per column): a twin took it
    CellList ownLists_;                     // the run's cells at the snapshot
    // The run's cells' kept terms at the snapshot, offered to each twin's cells in Sync.
    std::vector<std::shared_ptr<const Crystallography::KeptTermsOffer>> ownTerms_;
    std::vector<const Segments*> ownSaved_;  // the run's objects' saved patterns
    std::vector<Profiles::DrawnExtent> ownExtents_;  // the run's peaks' drawn extents, in the walk's order
    // The minus sides in flight, a slot each: about one a twin, since the
    // sides are taken in row order and a row is formed as soon as its second
    // side ends. Slots keep their storage while the pattern is small.
    std::vector<std::vector<double>> minusSlots_;
    std::vector<std::size_t> freeMinusSlots_;
    std::mutex minusLock_;
    std::size_t points_ = 0;
    std::int64_t generations_ = 0;
    std::size_t built_ = 0;
    std::size_t taken_ = 0;
    std::atomic<std::size_t> split_ = 0;
    std::thread prewarm_;  // the builds and first patterns begun by Prewarm
    int threads_ = 1;      // the run's threads when the twins were built
};

}  // namespace Dovrakel::Objects::Data
