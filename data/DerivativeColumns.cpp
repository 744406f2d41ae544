#include "data/DerivativeColumns.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>
#include <typeinfo>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include "crystal/Cell.h"
#include "crystal/ReflectionHKL.h"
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

std::size_t SegmentsBytes(const Segments& segments)
{
    std::size_t bytes = segments.capacity() * sizeof(std::vector<double>);
    for (const auto& segment : segments) bytes += segment.capacity() * sizeof(double);
    return bytes;
}

std::size_t SegmentsBytes(const std::optional<Segments>& segments) { return segments ? SegmentsBytes(*segments) : 0; }

std::size_t RecordBytes(const Profiles::ProfileInfo* record)
{
    if (record == nullptr) return 0;
    return sizeof(Profiles::ProfileInfo) + (record->Y.capacity() + record->ShapeValues.capacity()) * sizeof(double);
}

// The profile records of a peak's or a reflection's set.
std::size_t RecordsBytes(const AllCarrierss::CarrierProfile* carrier)
{
    if (carrier == nullptr) return 0;
    std::size_t bytes = sizeof(AllCarrierss::CarrierProfile);
    const auto list = [&](const AllCarrierss::CarrierProfile::InfoSlot& records) {
        if (!records) return;
        for (const auto& record : *records) bytes += RecordBytes(record.get());
    };
    list(carrier->Infos);
    list(carrier->InfosFT);
    list(carrier->InfosPsVoigt);
    list(carrier->InfosVoigt);
    bytes += RecordBytes(carrier->InfoMain.get()) + RecordBytes(carrier->InfoPsVoigt.get());
    if (carrier->Info != carrier->InfoMain) bytes += RecordBytes(carrier->Info.get());
    if (const auto* groups = carrier->Groups.get()) {
        list(groups->InfosSize);
        list(groups->InfosStrain);
        bytes += RecordBytes(groups->InfoSize.get()) + RecordBytes(groups->InfoStrain.get()) +
                 RecordBytes(groups->InfoVoigt.get());
    }
    return bytes;
}

template <class Visit>
void ForEachReflection(const Diffraction::ReflectionXI& reflection, const Visit& visit)
{
    visit(reflection);
    if (const auto* subs = reflection.get_SubReflections())
        for (const auto& sub : *subs)
            if (sub) ForEachReflection(*sub, visit);
}

}  // namespace

std::size_t DerivativeColumns::HeldBytes(const DataList& objects)
{
    // What a side keeps from one to the next: the points and the patterns
    // drawn over them, each cell's reflection records, the phases'
    // reflections with their peaks and the profile records of both. Caches
    // are not counted: a twin keeps none.
    std::size_t bytes = 0;
    for (const auto& data : objects) {
        if (!data) continue;
        for (const auto* segments : {&data->points.xValues, &data->points.yValues, &data->points.eValues,
                                     &data->weights, &data->background, &data->difference, &data->yCalculated,
                                     &data->work, &data->yCalculatedSaved})
            bytes += SegmentsBytes(*segments);
        for (const auto& [key, derivative] : data->Derivatives)
            if (derivative) bytes += SegmentsBytes(*derivative);
        const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get());
        if (experimental == nullptr) continue;
        for (const auto& phase : experimental->phases) {
            if (!phase) continue;
            if (phase->cell && phase->cell->Reflections)
                bytes += static_cast<std::size_t>(phase->cell->Reflections->Count()) *
                         (sizeof(Crystallography::ReflectionHKL) + 2 * sizeof(std::int64_t));
            const auto reflection = [&](const Diffraction::ReflectionXI& r) {
                bytes += sizeof(Diffraction::ReflectionXI) + RecordsBytes(r.get_CarrierProfile());
                for (const auto& peak : r.Peaks())
                    if (peak) bytes += sizeof(Diffraction::Peak) + RecordsBytes(peak->get_CarrierProfile());
            };
            if (phase->refUser)
                for (const auto& r : phase->refUser->Snapshot())
                    if (r) ForEachReflection(*r, reflection);
            for (const auto& [key, r] : phase->refCellOrdered)
                if (r) ForEachReflection(*r, reflection);
        }
    }
    return std::max<std::size_t>(bytes, 1);
}

bool DerivativeColumns::SpreadsItself(std::size_t peaks, int threads)
{
    return threads > 1 && peaks >= SpreadingPeaks;
}

namespace {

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

std::size_t DerivativeColumns::TwinsFor(std::size_t rows, int threads, bool besideTasks)
{
    if (threads <= 1 || rows < 2) return 0;
    if (besideTasks) threads = std::max(threads - 1, 2);
    const std::size_t units = 2 * rows;
    const std::size_t rounds = (units + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    return (units + rounds - 1) / rounds;
}

std::size_t DerivativeColumns::TwinsToUse(std::size_t rows, IPools& pools, bool besideTasks) const
{
    const int threads = pools.get_ThreadCount();
    if (!factory_ || refused_ || variables_.empty() || SpreadsItself(ownExtents_.size(), threads)) return 0;
    return TwinsFor(rows, threads, besideTasks);
}

void DerivativeColumns::Prewarm(const DataList& objects, std::size_t count, IPools& pools)
{
    AwaitPrewarm();
    const int threads = pools.get_ThreadCount();
    if (count < 2 || !factory_ || refused_ || threads <= 1 || !twins_.empty()) return;
    if (PointsOf(objects) == 0) return;
    // Whether a phase's peaks spread over the threads is known once the run
    // has drawn it: until then twins may cost a model each for nothing, and
    // the first pass builds them when they pay.
    const auto hasPhases = [](const std::shared_ptr<DataXYE>& data) {
        const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get());
        return experimental != nullptr && !experimental->phases.empty();
    };
    if (std::any_of(objects.begin(), objects.end(), hasPhases)) return;
    // The run has not drawn its first pattern yet: what its objects hold now
    // is what a twin is reserved for until one has drawn its own.
    const std::size_t expected = HeldBytes(objects);
    try {
        // In an arena of its own: while this thread waits in its loops it
        // takes no work of the run's.
        prewarm_ = std::thread([this, count, threads, expected, &pools] {
            try {
                oneapi::tbb::task_arena arena(
                    static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(threads))));
                arena.execute([&] {
                    try {
                        Build(count, pools, expected);
                    } catch (...) {
                        DropTwins();
                    }
                });
            } catch (...) {
                // Twins whose builds may not have ended are not used.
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
    DropTwins();
    twinBytes_ = 0;
    refused_ = false;
    factory_ = nullptr;
}

void DerivativeColumns::DropTwins()
{
    // A twin is a whole build of the script: freeing one takes about as long
    // as a pattern, and the run waits for it.
    Plinthos::Threading::ParallelFor(threads_, twins_.size(), [this](std::size_t t) { twins_[t].run.reset(); });
    twins_.clear();
    reservation_.Reset();
}

bool DerivativeColumns::Measure()
{
    if (twinBytes_ != 0) return true;
    for (const Twin& twin : twins_)
        if (twin.run && twin.drawn && !twin.poisoned) {
            twinBytes_ = HeldBytes(twin.run->Objects());
            break;
        }
    if (twinBytes_ == 0 || reservation_.Resize(twins_.size() * twinBytes_)) return true;
    DropTwins();
    refused_ = true;
    return false;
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
    ownExtents_.clear();
    ownTerms_.clear();
    if (!factory_ || refused_ || pools.get_ThreadCount() <= 1) return;
    points_ = PointsOf(objects);
    for (const auto& data : objects) ownSaved_.push_back(data->SavedPattern());
    if (points_ == 0) return;
    ForEachPeak(objects, [this](const Diffraction::Peak& peak) { ownExtents_.push_back(peak.get_DrawnExtent()); });
    // A pass of so many peaks uses no twin (Compute): nothing more to record.
    if (SpreadsItself(ownExtents_.size(), pools.get_ThreadCount())) return;
    ownLists_ = ListsOf(objects);
    for (const CellState& state : ownLists_.cells)
        ownTerms_.push_back(state.cell != nullptr ? state.cell->OfferKeptTerms() : nullptr);
    // Until a twin has drawn, a twin is taken to hold what the run's model holds.
    if (twinBytes_ == 0) ownBytes_ = HeldBytes(objects);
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

bool DerivativeColumns::Build(std::size_t count, IPools& pools, std::size_t expected)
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
    // What one twin holds (the first drawn, else what it is expected to
    // hold), for each of them: when that does not fit the budget, none is
    // built (a large phase would otherwise hold one twin too many, and take
    // the time to build it, before learning so).
    const std::size_t bytes = twinBytes_ != 0 ? twinBytes_ : std::max<std::size_t>(expected, 1);
    if (!reservation_.Resize(count * bytes)) return refuse();
    const std::size_t first = twins_.size();
    twins_.resize(count);
    threads_ = pools.get_ThreadCount();
    std::vector<char> made(count - first, 0);
    Plinthos::Threading::ParallelFor(pools.get_ThreadCount(), count - first,
                                     [&](std::size_t i) { made[i] = make(twins_[first + i]) ? 1 : 0; });
    if (std::find(made.begin(), made.end(), 0) != made.end()) return refuse();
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
            // From here on the twin computes sides alone.
            data->ReleaseCurvesSidesDoNotRead();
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
    // The run has formed the terms of its atoms where they stand now: the
    // twin's sides take them rather than form them again.
    for (std::size_t i = 0; i < twins.cells.size() && i < ownTerms_.size(); ++i)
        if (twins.cells[i].cell != nullptr) twins.cells[i].cell->TakeKeptTermsOffer(ownTerms_[i]);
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
    const std::span<double> plus(column.row, points_);
    // A plus side reads no slot: the minus side may be taking one meanwhile.
    const std::span<double> minus = kind == DerivativeSideRequest::Kind::Plus || column.minus == NoSlot
                                        ? std::span<double>()
                                        : std::span<double>(minusSlots_[column.minus]);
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
    // The row lives on in its storage alone: the twin keeps no copy of it for the
    // next pass (its derivative slot would stay a pattern long for every row).
    if (kind == DerivativeSideRequest::Kind::Form)
        for (const auto& data : mirrored) data->Derivatives.erase(column.key);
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
    if (!plusSide) column.minus = TakeMinusSlot();
    if (!twin.usable ||
        !RunOnTwin(twin, column, plusSide ? DerivativeSideRequest::Kind::Plus : DerivativeSideRequest::Kind::Minus,
                   bothSides, zero))
        column.failed = true;
    if (plusSide) column.plusOn = t;
    // The second side of the row forms it, on its own twin.
    if (column.sides.fetch_add(1) != 1) return;
    const bool formed = !column.failed && twin.usable &&
                        RunOnTwin(twin, column, DerivativeSideRequest::Kind::Form, bothSides, zero);
    GiveBackMinusSlot(column);
    if (!formed) return;
    if (!plusSide || column.plusOn != t) ++split_;
    column.delta = twin.run->Pools().VariablesRead(column.key)->Delta;
    column.zero = zero;
    column.done = true;
}

std::size_t DerivativeColumns::TakeMinusSlot()
{
    const std::lock_guard guard(minusLock_);
    const std::size_t slot = freeMinusSlots_.back();
    freeMinusSlots_.pop_back();
    // Only the side that took the slot touches it until the row is formed.
    minusSlots_[slot].resize(points_);
    return slot;
}

void DerivativeColumns::GiveBackMinusSlot(Column& column)
{
    if (column.minus == NoSlot) return;
    const std::lock_guard guard(minusLock_);
    freeMinusSlots_.push_back(column.minus);
    column.minus = NoSlot;
}

void DerivativeColumns::Compute(const std::vector<std::int32_t>& keys, const std::vector<double*>& places,
                                bool bothSides, IPools& pools, std::int64_t generations, bool besideTasks)
{
    columns_.clear();
    const int threads = pools.get_ThreadCount();
    if (!factory_ || refused_ || threads <= 1 || keys.size() < 2) return;
    if (places.size() != keys.size() || std::find(places.begin(), places.end(), nullptr) != places.end()) return;
    // A prewarming ends before a twin is used here.
    AwaitPrewarm();
    // The run's own loops draw these peaks on all its threads: a twin saves no round.
    if (SpreadsItself(ownExtents_.size(), threads)) {
        DropTwins();
        return;
    }
    const std::size_t units = 2 * keys.size();
    const std::size_t count = TwinsToUse(keys.size(), pools, besideTasks);
    if (count == 0) return;
    if (!Build(count, pools, ownBytes_)) return;

    generations_ = generations;
    columns_ = std::vector<Column>(keys.size());
    for (std::size_t c = 0; c < keys.size(); ++c) {
        columns_[c].key = keys[c];
        columns_[c].row = places[c];
    }
    // A slot for every row at most; those taken first are those kept from
    // the last pass.
    if (minusSlots_.size() < columns_.size()) minusSlots_.resize(columns_.size());
    freeMinusSlots_.clear();
    for (std::size_t slot = minusSlots_.size(); slot-- > 0;) freeMinusSlots_.push_back(slot);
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
    if (points_ > KeptScratchPoints) minusSlots_ = {};
    // A twin built for this pass has drawn its first pattern in it: what it
    // holds is reserved for every twin (the rows of this pass stand).
    Measure();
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
    // A row computed in the caller's storage may be where it is asked for;
    // otherwise the rows asked for lie at or before their own.
    const double* source = found->row;
    if (source != row.data()) std::copy(source, source + std::min(points_, row.size()), row.begin());
    variable->Delta = found->delta;
    zero = found->zero;
    ++taken_;
    return true;
}

}  // namespace Dovrakel::Objects::Data
