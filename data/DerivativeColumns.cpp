#include "data/DerivativeColumns.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>
#include <typeinfo>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include "crystal/Cell.h"
#include "data/DataXYE.h"
#include "data/DerivativeSide.h"
#include "data/ExperimentalBase.h"
#include "diffraction/Peak.h"
#include "diffraction/Phase.h"
#include "diffraction/ReflectionXI.h"
#include "foundation/ParallelFor.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Variable.h"
#include "language/nodes/VariableAlias.h"

namespace Dovrakel::Objects::Data {

using Math::Nodes::Variable;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Bytes the allocator has handed out and not taken back (the C library's
// count: under a sanitizer, whose allocator keeps its own, this reads about 0).
std::size_t AllocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

using CellList = DerivativeColumns::CellList;

// Every cell's reflection list: how often it was generated, and the lattice,
// d range and records it was generated with.
CellList ListsOf(const std::vector<std::shared_ptr<DataXYE>>& objects)
{
    CellList lists;
    for (const auto& data : objects)
        if (const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get()))
            for (const auto& phase : experimental->phases) {
                DerivativeColumns::CellState& state = lists.cells.emplace_back();
                Crystallography::Cell* cell = phase ? phase->cell.get() : nullptr;
                state.cell = cell;
                if (cell == nullptr) continue;
                lists.generations += cell->GenerationCount;
                state.dMin = cell->DMin;
                state.dMax = cell->DMax;
                if (cell->LastParameters) state.last = *cell->LastParameters;
                state.hasLast = cell->LastParameters.has_value();
                if (cell->Reflections) {
                    // The records are drawn in key order; the dictionary's own
                    // order depends on the threads that generated it.
                    state.keys = cell->Reflections->GetKeysList();
                    std::sort(state.keys.begin(), state.keys.end());
                }
                state.hasReflections = cell->Reflections != nullptr;
            }
    return lists;
}

bool SameGeneration(const DerivativeColumns::CellState& a, const DerivativeColumns::CellState& b)
{
    if ((a.cell == nullptr) != (b.cell == nullptr)) return false;
    if (a.cell == nullptr) return true;
    if (!SameBits(a.dMin, b.dMin) || !SameBits(a.dMax, b.dMax) || a.hasLast != b.hasLast ||
        a.last.size() != b.last.size() || a.hasReflections != b.hasReflections || a.keys != b.keys)
        return false;
    for (std::size_t j = 0; j < a.last.size(); ++j)
        if (!SameBits(a.last[j], b.last[j])) return false;
    return true;
}

// The reflection's peaks, then its sub-reflections' in their order.
template <class Visit>
void ForEachPeak(const Diffraction::ReflectionXI& reflection, const Visit& visit)
{
    for (const auto& peak : reflection.Peaks())
        if (peak) visit(*peak);
    if (const auto* subs = reflection.get_SubReflections())
        for (const auto& sub : *subs)
            if (sub) ForEachPeak(*sub, visit);
}

// Every peak of the objects' phases, in a fixed walk: each phase's user
// reflections in script order, then its cell reflections in key order (the
// order they are drawn in).
template <class Visit>
void ForEachPeak(const std::vector<std::shared_ptr<DataXYE>>& objects, const Visit& visit)
{
    for (const auto& data : objects)
        if (const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get()))
            for (const auto& phase : experimental->phases) {
                if (!phase) continue;
                if (phase->refUser)
                    for (const auto& reflection : phase->refUser->Snapshot())
                        if (reflection) ForEachPeak(*reflection, visit);
                for (const auto& [key, reflection] : phase->refCellOrdered)
                    if (reflection) ForEachPeak(*reflection, visit);
            }
}

// The plain variable a node names (itself, or through its identifier); none
// for anything else.
Variable* PlainVariable(Math::Nodes::Node* node)
{
    // A plain node that only holds its tree stands for the tree's root.
    while (node != nullptr && typeid(*node) == typeid(Math::Nodes::Node)) node = node->Child.get();
    auto* v = dynamic_cast<Variable*>(node);
    if (v == nullptr)
        if (const auto* alias = dynamic_cast<const Math::Nodes::VariableAlias*>(node);
            alias != nullptr && alias->Kind == Math::Nodes::VariableAlias::Declared)
            v = alias->ReadVariable();
    return v != nullptr && v->get_IsJustAVariableDecimal() ? v : nullptr;
}

// The objects' points, all segments.
std::size_t PointsOf(const std::vector<std::shared_ptr<DataXYE>>& objects)
{
    std::size_t points = 0;
    for (const auto& data : objects)
        if (data && data->points.xValues)
            for (const auto& segment : *data->points.xValues) points += segment.size();
    return points;
}

// The object's pattern at its present values, as a calculation draws it.
void DrawPattern(DataXYE& data)
{
    data.PreCalculeNode();
    data.PreCalcule();
    data.CalculeYc(false);
}

// A twin's work: on the calling thread alone, and keeping no cache (a twin
// computes what a cache would hold: its memory is its model's).
void OnTwin(const std::function<void()>& body)
{
    Plinthos::Threading::Serially([&] {
        const Plinthos::CacheRefusal refusal;
        body();
    });
}

// Anything recorded in the run state since `reports`.
bool Reported(const IPools& pools, std::uint64_t reports)
{
    return pools.get_ReportCount() != reports || pools.ErrorsCount() > 0 || pools.VariablesProblemCount() > 0 ||
           pools.get_isCancelOptimiation() || pools.get_IsCancel();
}

}  // namespace

DerivativeColumns::~DerivativeColumns() { AwaitPrewarm(); }

void DerivativeColumns::AwaitPrewarm()
{
    if (prewarm_.joinable()) prewarm_.join();
}

std::size_t DerivativeColumns::TwinsFor(std::size_t rows, int threads)
{
    if (threads <= 1 || rows < 2) return 0;
    const std::size_t units = 2 * rows;
    const std::size_t rounds = (units + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    return (units + rounds - 1) / rounds;
}

void DerivativeColumns::Prewarm(const DataList& objects, std::size_t count, IPools& pools)
{
    AwaitPrewarm();
    const int threads = pools.get_ThreadCount();
    if (count < 2 || !factory_ || refused_ || threads <= 1 || !twins_.empty()) return;
    if (PointsOf(objects) == 0) return;
    {
        // The run has not drawn its first pattern yet, and a twin draws one
        // here: twice what the run holds now bounds what a twin will hold.
        Plinthos::CacheReservation probe;
        if (!probe.Resize(2 * count * std::max<std::size_t>(AllocatedBytes(), 1))) return;
    }
    try {
        // In an arena of its own: while this thread waits in its loops it
        // takes no work of the run's.
        prewarm_ = std::thread([this, count, threads, &pools] {
            try {
                oneapi::tbb::task_arena arena(
                    static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(threads))));
                arena.execute([&] {
                    bool ok = false;
                    try {
                        ok = Build(count, pools);
                    } catch (...) {
                        ok = false;
                    }
                    if (!ok) return;
                    oneapi::tbb::parallel_for(std::size_t{0}, twins_.size(), [this](std::size_t t) {
                        OnTwin([&] { DrawFirst(twins_[t]); });
                    });
                });
            } catch (...) {
                // Twins whose patterns may not have ended are not used.
                for (Twin& twin : twins_) twin.poisoned = true;
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the twins are built when a pass first needs them.
    }
}

void DerivativeColumns::SetFactory(DerivativeTwinFactory factory)
{
    Reset();
    built_ = 0;
    taken_ = 0;
    factory_ = std::move(factory);
}

void DerivativeColumns::Reset()
{
    AwaitPrewarm();
    Clear();
    // A twin is a whole build of the script: freeing one takes about as long
    // as a pattern, and the run waits for it.
    Plinthos::Threading::ParallelFor(threads_, twins_.size(), [this](std::size_t t) { twins_[t].run.reset(); });
    twins_.clear();
    reservation_.Reset();
    refused_ = false;
    factory_ = nullptr;
}

void DerivativeColumns::Clear()
{
    columns_.clear();
    variables_.clear();
}

void DerivativeColumns::Snapshot(const DataList& objects, IPools& pools)
{
    variables_.clear();
    ownSaved_.clear();
    if (!factory_ || refused_ || pools.get_ThreadCount() <= 1) return;
    points_ = PointsOf(objects);
    for (const auto& data : objects) ownSaved_.push_back(data->SavedPattern());
    if (points_ == 0) return;
    ownLists_ = ListsOf(objects);
    ownExtents_.clear();
    ForEachPeak(objects, [this](const Diffraction::Peak& peak) { ownExtents_.push_back(peak.get_DrawnExtent()); });
    const auto snapshot = pools.get_VariableKeys();
    if (!snapshot) return;
    for (const std::int32_t key : *snapshot) {
        const Variable* found = pools.FindVariable(key);
        if (found == nullptr) continue;
        const Variable& v = *found;
        variables_.push_back({key, v.Value, v.Delta, v.FixedStep, v.Refine, v.get_IsJustAVariableDecimal()});
    }
    flags_ = {pools.get_IsOptimizing(), pools.get_IsSearchingProblems(), pools.get_IsSimulating(),
              pools.get_IsProfileInPeak(), pools.get_isCalculatingDerivative()};
}

void DerivativeColumns::DrawFirst(Twin& twin)
{
    if (twin.drawn || twin.poisoned) return;
    // A pattern that reports leaves the twin's run state recording it: the
    // twin is then not used.
    try {
        IPools& pools = twin.run->Pools();
        const std::uint64_t reports = pools.get_ReportCount();
        for (const auto& data : twin.run->Objects()) DrawPattern(*data);
        twin.poisoned = Reported(pools, reports);
    } catch (...) {
        twin.poisoned = true;
    }
    twin.drawn = true;
}

bool DerivativeColumns::Build(std::size_t count, IPools& pools)
{
    if (twins_.size() >= count) return true;
    const auto make = [this](Twin& twin) {
        OnTwin([&] {
            // A twin that cannot be built is no fault of the run's.
            try {
                twin.run = factory_();
            } catch (...) {
                twin.run.reset();
            }
        });
        return twin.run != nullptr;
    };
    const auto refuse = [this] {
        twins_.clear();
        reservation_.Reset();
        refused_ = true;
        return false;
    };
    // A twin is the same script built again, so what the run holds now bounds
    // what one will hold: when that many would not fit the budget, none is
    // built (a large phase would otherwise hold one twin too many, and take the
    // time to build it, before learning so).
    if (twins_.empty() && !reservation_.Resize(count * std::max<std::size_t>(AllocatedBytes(), 1))) return refuse();
    // The first twins all at once: what the allocator hands out meanwhile is
    // counted as theirs (the intensity-only tasks running beside allocate next
    // to nothing), and kept only when it fits the budget. Twins added later are
    // built only when all fit it.
    const std::size_t first = twins_.size();
    const std::size_t before = AllocatedBytes();
    if (first > 0 && !reservation_.Resize(count * twinBytes_)) return refuse();
    twins_.resize(count);
    threads_ = pools.get_ThreadCount();
    std::vector<char> made(count - first, 0);
    Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), count - first,
                                     [&](std::size_t i) { made[i] = make(twins_[first + i]) ? 1 : 0; });
    if (std::find(made.begin(), made.end(), 0) != made.end()) return refuse();
    if (first == 0) {
        const std::size_t after = AllocatedBytes();
        twinBytes_ = std::max<std::size_t>(after > before ? (after - before) / count : 0, 1);
        if (!reservation_.Resize(count * twinBytes_)) return refuse();
    }
    built_ += count - first;
    return true;
}

bool DerivativeColumns::Sync(Twin& twin) const
{
    IPools& pools = twin.run->Pools();
    const DataList& mirrored = twin.run->Objects();
    if (mirrored.size() != ownSaved_.size()) return false;
    pools.set_IsOptimizing(flags_.optimizing);
    pools.set_IsSearchingProblems(flags_.searchingProblems);
    pools.set_IsSimulating(flags_.simulating);
    pools.set_IsProfileInPeak(flags_.profileInPeak);
    pools.set_isCalculatingDerivative(flags_.calculatingDerivative);

    // The same variables, each at the run's value and step.
    const auto snapshot = pools.get_VariableKeys();
    if (!snapshot || snapshot->size() != variables_.size()) return false;
    std::vector<std::int32_t> moved;
    for (std::size_t i = 0; i < variables_.size(); ++i) {
        const VariableState& state = variables_[i];
        Variable* found = (*snapshot)[i] == state.key ? pools.FindVariable(state.key) : nullptr;
        if (found == nullptr) return false;
        Variable& v = *found;
        if (v.get_IsJustAVariableDecimal() != state.plain) return false;
        v.Delta = state.delta;
        v.FixedStep = state.fixedStep;
        v.Refine = state.refine;
        v.IsCalculeDerivative = false;
        if (state.plain && !SameBits(v.Value, state.value)) {
            v.Value = state.value;
            moved.push_back(state.key);
        }
    }
    for (const std::int32_t key : moved) pools.CalculeAllVariablesThatDependOf(key);
    for (const VariableState& state : variables_)
        if (!SameBits(pools.VariablesRead(state.key)->Value, state.value)) return false;

    const std::uint64_t reports = pools.get_ReportCount();
    const auto reported = [&] {
        if (!Reported(pools, reports)) return false;
        twin.poisoned = true;
        return true;
    };
    if (!twin.drawn) {
        // A twin built for this pass: its first pattern, at the run's values.
        twin.drawn = true;
        for (const auto& data : mirrored) {
            DrawPattern(*data);
            if (reported()) return false;
        }
    }
    // Every side draws its whole pattern from the values; what else a side
    // reads of the twin is each cell's reflection list, each peak's drawn
    // extent and the saved pattern. The lists are compared; the extents and
    // the saved pattern are copied.
    const CellList& own = ownLists_;
    const CellList twins = ListsOf(mirrored);
    if (own.cells.size() != twins.cells.size()) return false;
    // A cell of the run that generated its list at another lattice than the
    // twin's (the run's objects were calculated at values the twin never
    // saw): the twin's list is generated again at that lattice.
    std::vector<std::pair<Variable*, double>> lattice;
    for (std::size_t i = 0; i < own.cells.size(); ++i) {
        if (SameGeneration(own.cells[i], twins.cells[i])) continue;
        Crystallography::Cell* cell = twins.cells[i].cell;
        if (cell == nullptr || !cell->Lattice || !cell->LastParameters || !own.cells[i].hasLast) return false;
        const std::vector<Math::Nodes::Node*>& parameters = cell->Lattice->parameterNodes;
        const std::vector<double>& at = own.cells[i].last;
        if (parameters.size() != at.size() || cell->LastParameters->size() != at.size()) return false;
        for (std::size_t j = 0; j < at.size(); ++j) {
            Variable* v = PlainVariable(parameters[j]);
            if (v == nullptr) return false;
            lattice.emplace_back(v, at[j]);
            // Measured from here, every lattice has moved: the list is generated again.
            (*cell->LastParameters)[j] = std::numeric_limits<double>::infinity();
        }
    }
    if (!lattice.empty()) {
        for (const auto& [v, value] : lattice) {
            v->Value = value;
            pools.CalculeAllVariablesThatDependOf(v->Key);
        }
        for (const auto& data : mirrored) {
            data->PreCalculeNode();
            data->PreCalcule();
            if (reported()) return false;
        }
        for (const auto& [v, value] : lattice) {
            (void)value;
            for (const VariableState& state : variables_)
                if (state.key == v->Key) v->Value = state.value;
            pools.CalculeAllVariablesThatDependOf(v->Key);
        }
        for (const VariableState& state : variables_)
            if (!SameBits(pools.VariablesRead(state.key)->Value, state.value)) return false;
        const CellList generated = ListsOf(mirrored);
        for (std::size_t i = 0; i < own.cells.size(); ++i)
            if (!SameGeneration(own.cells[i], generated.cells[i])) return false;
    }
    // The sides add each peak over the points the run's drawing at the
    // present values covered, which the values alone do not give: on the
    // run's lists the walk meets the run's peaks in the run's order.
    std::size_t peaks = 0;
    ForEachPeak(mirrored, [&](Diffraction::Peak& peak) {
        if (peaks < ownExtents_.size()) peak.set_DrawnExtent(ownExtents_[peaks]);
        ++peaks;
    });
    if (peaks != ownExtents_.size()) return false;
    for (std::size_t i = 0; i < ownSaved_.size(); ++i) {
        const Segments* saved = ownSaved_[i];
        if (saved == nullptr) return false;
        mirrored[i]->yCalculatedSaved = *saved;
    }
    return !reported();
}

double DerivativeColumns::SnapshotDelta(std::int32_t key) const
{
    for (const VariableState& state : variables_)
        if (state.key == key) return state.delta;
    return std::numeric_limits<double>::quiet_NaN();
}

bool DerivativeColumns::RunOnTwin(Twin& twin, Column& column, DerivativeSideRequest::Kind kind, bool bothSides,
                                  bool& zero)
{
    IPools& pools = twin.run->Pools();
    const DataList& mirrored = twin.run->Objects();
    const std::uint64_t reports = pools.get_ReportCount();
    const std::int64_t generations = ListGenerations(mirrored);
    // Every side starts from the step of the snapshot, as the sequential
    // derivative does: an earlier side on this twin has moved it.
    pools.VariablesRead(column.key)->Delta = SnapshotDelta(column.key);
    const std::size_t c = static_cast<std::size_t>(&column - columns_.data());
    const std::span<double> plus(rows_.data() + c * points_, points_);
    const std::span<double> minus(minus_.data() + c * points_, points_);
    bool failed = false;
    std::size_t offset = 0;
    for (const auto& data : mirrored) {
        std::size_t length = 0;
        for (const auto& segment : *data->points.xValues) length += segment.size();
        const std::span<double> part = (kind == DerivativeSideRequest::Kind::Minus ? minus : plus).subspan(offset, length);
        if (kind == DerivativeSideRequest::Kind::Form) {
            // The row is written over its plus side, once that side is read.
            DerivativeSideRequest request{kind, {}, plus.subspan(offset, length), minus.subspan(offset, length)};
            zero = data->CalculeYDeriv(column.key, bothSides, part, &request) && zero;
        } else {
            DerivativeSideRequest request{kind, part};
            data->CalculeYDeriv(column.key, bothSides, {}, &request);
            failed = failed || request.failed;
        }
        offset += length;
        if (failed || Reported(pools, reports)) break;
    }
    // A list generated again leaves the twin's later sides of the pass on
    // another list than the run's; the next pass proves it again.
    if (failed || Reported(pools, reports) || offset != points_) twin.poisoned = true;
    if (twin.poisoned || ListGenerations(mirrored) != generations) {
        twin.usable = false;
        return false;
    }
    return true;
}

void DerivativeColumns::RunSide(std::size_t t, std::size_t unit, bool bothSides)
{
    Twin& twin = twins_[t];
    Column& column = columns_[unit / 2];
    const bool plusSide = unit % 2 == 0;
    bool zero = true;
    if (!twin.usable ||
        !RunOnTwin(twin, column, plusSide ? DerivativeSideRequest::Kind::Plus : DerivativeSideRequest::Kind::Minus,
                   bothSides, zero))
        column.failed = true;
    if (plusSide) column.plusOn = t;
    // The second side of the row forms it, on its own twin.
    if (column.sides.fetch_add(1) != 1 || column.failed || !twin.usable) return;
    if (!RunOnTwin(twin, column, DerivativeSideRequest::Kind::Form, bothSides, zero)) return;
    if (!plusSide || column.plusOn != t) ++split_;
    column.delta = twin.run->Pools().VariablesRead(column.key)->Delta;
    column.zero = zero;
    column.done = true;
}

void DerivativeColumns::Compute(const std::vector<std::int32_t>& keys, bool bothSides, IPools& pools,
                                std::int64_t generations, bool buildMore)
{
    columns_.clear();
    const int threads = pools.get_ThreadCount();
    if (!factory_ || refused_ || threads <= 1 || keys.size() < 2 || variables_.empty()) return;
    // A prewarming ends before a twin is used here.
    AwaitPrewarm();
    const std::size_t units = 2 * keys.size();
    std::size_t count = TwinsFor(keys.size(), threads);
    if (!buildMore) count = std::min(count, twins_.size());
    if (count == 0) return;
    if (!Build(count, pools)) return;

    generations_ = generations;
    columns_ = std::vector<Column>(keys.size());
    for (std::size_t c = 0; c < keys.size(); ++c) columns_[c].key = keys[c];
    rows_.assign(columns_.size() * points_, 0.0);
    minus_.assign(columns_.size() * points_, 0.0);
    // Twin t takes side t first unless another twin has (the two sides of the
    // first row go to two twins), then the next side not yet taken: each row's
    // numbers are the same whichever twins calculate its sides.
    nextUnit_ = 0;
    sideTaken_ = std::vector<std::atomic<bool>>(units);
    const auto take = [this](std::size_t unit) { return !sideTaken_[unit].exchange(true); };
    const auto next = [&] {
        std::size_t unit = nextUnit_++;
        while (unit < units && !take(unit)) unit = nextUnit_++;
        return unit;
    };
    Plinthos::Threading::ParallelFor(threads, count, [&](std::size_t t) {
        OnTwin([&] {
            Twin& twin = twins_[t];
            twin.usable = false;
            // What a twin throws is not the run's: the twin is not used.
            try {
                twin.usable = !twin.poisoned && Sync(twin);
            } catch (...) {
                twin.poisoned = true;
            }
            if (!twin.usable) return;
            for (std::size_t unit = take(t) ? t : next(); unit < units; unit = next()) {
                // What a twin throws is not the run's: the row is computed the
                // sequential way, which throws it there if it is the run's too.
                try {
                    RunSide(t, unit, bothSides);
                } catch (...) {
                    twins_[t].poisoned = true;
                    twins_[t].usable = false;
                    columns_[unit / 2].failed = true;
                    columns_[unit / 2].done = false;
                }
                if (!twins_[t].usable) return;
            }
        });
    });
}

std::vector<std::int32_t> DerivativeColumns::PendingKeys() const
{
    std::vector<std::int32_t> keys;
    for (const Column& column : columns_)
        if (!column.taken) keys.push_back(column.key);
    return keys;
}

bool DerivativeColumns::Pending(std::int32_t key) const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [key](const Column& column) { return column.key == key && !column.taken; });
}

bool DerivativeColumns::Take(std::int32_t key, std::span<double> row, bool& zero, IPools& pools,
                             std::int64_t generations)
{
    const auto found = std::find_if(columns_.begin(), columns_.end(), [key](const Column& c) { return c.key == key; });
    if (found == columns_.end() || found->taken) return false;
    found->taken = true;
    if (!found->done || generations != generations_ || pools.get_IsCancel()) return false;
    Variable* variable = pools.FindVariable(key);
    if (variable == nullptr) return false;
    const double* source = rows_.data() + static_cast<std::size_t>(found - columns_.begin()) * points_;
    std::copy(source, source + std::min(points_, row.size()), row.begin());
    variable->Delta = found->delta;
    zero = found->zero;
    ++taken_;
    return true;
}

}  // namespace Dovrakel::Objects::Data
