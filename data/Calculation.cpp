#include "data/Calculation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "crystal/Cell.h"
#include "data/DataXYE.h"
#include "data/ExperimentalBase.h"
#include "data/ListGenerationForecast.h"
#include "data/refinement/FitValues.h"
#include "data/refinement/UncertaintyPropagation.h"
#include "foundation/CollectionExtensions.h"
#include "foundation/Constants.h"
#include "foundation/LoopCrew.h"
#include "foundation/ScopeExit.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"

namespace Dovrakel::Objects {

namespace {

using Plinthos::NaN;

// The per-file arrays of a data object are usable: present, and no file empty.
bool IsLoaded(const std::optional<Data::Segments>& segments)
{
    if (!segments || segments->empty()) return false;
    for (const auto& segment : *segments)
        if (segment.empty()) return false;
    return true;
}

bool IsProperlyLoaded(const Data::DataXYE* data)
{
    return data != nullptr && IsLoaded(data->points.xValues) && IsLoaded(data->points.yValues) &&
           IsLoaded(data->weights);
}

}  // namespace

Calculation::Calculation(const Dovrakel::ObjectFields& record)
{
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
    if (record.Pools != nullptr) {
        step_ = std::make_unique<Refinement::LeastSquares>(*record.Pools, *this);
        problems_ = std::make_unique<Refinement::ProblemVariables>(*record.Pools, [this] { RecheckObjects(); });
    }
}

// ---------------------------------------------------------------- syntax

const std::vector<PropertyType>* Calculation::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Integer, PropertyType::Boolean,
                                                 PropertyType::Enumerator, PropertyType::Boolean,
                                                 PropertyType::Boolean, PropertyType::Boolean,
                                                 PropertyType::Boolean, PropertyType::Decimal};
    return &types;
}

const std::vector<std::string>* Calculation::PropertyNames() const
{
    static const std::vector<std::string> names{"Cycles",           "DerivationBothSide",  "Stabilization",
                                                "RapidyRecalcule",  "CalculeProfileInPeak", "DynamicLambda",
                                                "ManageHighCorrelation", "HighCorrelationLimit"};
    return &names;
}

const std::vector<ValueEntry>* Calculation::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{
        {std::int32_t{3}, Cycles},
        {true, DerivationBothSide},
        {EnumeratorProperty::Marquardt, Stabilization},
        {false, RapidyRecalcule},
        {false, CalculeProfileInPeak},
        {true, DynamicLambda},
        {true, ManageHighCorrelation},
        {0.99, HighCorrelationLimit},
    };
    return &defaults;
}

const std::vector<BoundEntry>* Calculation::PropertyMin() const
{
    static const std::vector<BoundEntry> minima{{std::int32_t{1}, Cycles, true}, {0.0, HighCorrelationLimit, true}};
    return &minima;
}

const std::vector<BoundEntry>* Calculation::PropertyMax() const
{
    static const std::vector<BoundEntry> maxima{{1.0, HighCorrelationLimit, true}};
    return &maxima;
}

const std::vector<ValueEntry>* Calculation::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{
        {std::vector<EnumeratorProperty>{EnumeratorProperty::Marquardt, EnumeratorProperty::Damping,
                                         EnumeratorProperty::None},
         Stabilization}};
    return &possibilities;
}

void Calculation::Reset()
{
    for (const auto& property : Properties)
        if (property && !property->IsDefault()) property->Reset();
}

void Calculation::PreCalculeNode()
{
    ObjectBase::PreCalculeNode();
    if (pools() != nullptr) pools()->set_IsProfileInPeak(get_Boolean(CalculeProfileInPeak));
    const auto& limit = static_cast<const PropertyDecimal&>(*Properties.at(HighCorrelationLimit));
    Math::Nodes::Node* node = limit.get_Value();
    highCorrelationLimit = node != nullptr ? node->GetValue(nullptr, nullptr, nullptr) : NaN;
}

void Calculation::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
}

void Calculation::CalculeYc()
{
    throw NotImplementedException("Calculation::CalculeYc: a calculation has no pattern of its own");
}

// ---------------------------------------------------------------- settings

std::int32_t Calculation::get_cycles() const
{
    return static_cast<const PropertyInteger&>(*Properties.at(Cycles)).get_Value();
}

bool Calculation::get_Boolean(PropertyIndex index) const
{
    return static_cast<const PropertyBoolean&>(*Properties.at(index)).get_Value();
}

EnumeratorProperty Calculation::get_Stabilization() const
{
    return static_cast<const PropertyEnumerator&>(*Properties.at(Stabilization)).get_Value();
}

bool Calculation::get_isMarquardt() const { return get_Stabilization() == EnumeratorProperty::Marquardt; }

bool Calculation::get_isDamping() const { return get_Stabilization() == EnumeratorProperty::Damping; }

std::int32_t Calculation::CyclesOfMode(char mode, std::int32_t cycles)
{
    switch (mode) {
        case 'I':  // INTERPRET
        case 'r':  // RESET
            return 0;
        case 'S':  // STEP
            return 1;
        case 'W':  // WALKING
            return cycles;
        case 'M':  // MARATHON
            return marathonCycles;
        default:
            return cycles;
    }
}

void Calculation::ApplySettings()
{
    Refinement::LeastSquaresSettings& s = step_->settings;
    s.Stabilization = get_Stabilization();
    s.RapidyRecalcule = get_Boolean(RapidyRecalcule);
    s.DynamicLambda = get_Boolean(DynamicLambda);
    s.ManageHighCorrelation = get_Boolean(ManageHighCorrelation);
    s.HighCorrelationLimit = highCorrelationLimit;
    s.line = Line();
    s.objectClass = ObjectClass();
}

// ---------------------------------------------------------------- the run

IPools& Calculation::Pools() const
{
    if (pools() == nullptr) throw std::logic_error("Calculation without a run state");
    return *pools();
}

bool Calculation::IsCancelled() const { return Pools().get_IsCancel(); }

bool Calculation::Calcule(const DataList& dataObjects, char mode)
{
    IPools& pools = Pools();
    if (pools.get_IsCancel()) return true;
    if (pools.get_isCancelOptimiation()) pools.CancelOptimizationWrite(false);
    // The list is the model of the engine for this call only.
    const Plinthos::ScopeExit detach([this] {
        dataObjects_ = nullptr;
        keptPatterns_.clear();
        cleanRechecks_.clear();
        columns_.Reset();
    });
    dataObjects_ = &dataObjects;
    keptPatterns_.clear();
    cleanRechecks_.clear();
    savedPatternKnown_ = false;
    objectsCurrent_ = false;
    removedInRun.clear();
    ApplySettings();

    std::int32_t cycles = get_cycles();
    VerifyFileChange(dataObjects);
    if (pools.get_IsCancel()) return true;
    cycles = CyclesOfMode(mode, cycles);

    std::vector<std::int32_t> variables = ProcessVariablesToFit();
    const std::vector<std::int32_t> listed = variables;
    Refinement::LeastSquares& engine = *step_;
    // The twins of the first pass are built and drawn while the run draws its first pattern.
    if (cycles >= 1 && pools.get_ThreadCount() > 1) {
        const std::size_t expected = Data::DerivativeRows::ExpectedWholePatternRows(dataObjects, variables, pools);
        columns_.Prewarm(dataObjects,
                         Data::DerivativeColumns::TwinsFor(expected, pools.get_ThreadCount(),
                                                           expected < variables.size()),
                         pools);
    }
    if (!engine.CalculateY(variables, {}, true)) return false;
    if (cycles >= 1) {
        const bool ok = engine.Optimize(cycles, variables);
        for (const std::int32_t key : listed)
            if (std::find(variables.begin(), variables.end(), key) == variables.end()) removedInRun.push_back(key);
        if (!ok) return false;
    }

    // Nothing reported comes from a linear estimate or from values other than
    // the current ones: recompute the patterns exactly when needed. The report
    // reads the objects themselves, which a derivative step or a kept pattern
    // may have left at other values than the pattern's: they are calculated
    // again, no kept pattern handed out.
    if (!engine.get_IsPatternExact() || !PatternCurrent()) {
        keptPatterns_.clear();
        if (!engine.CalculateY(variables, {}, true)) return false;
        UpDateYcToExperimental(engine.yc);
    }

    factors = Refinement::CalculeFactors(observed_, engine.yc, weights_, FitVariablesCount());
    engine.ssr = factors.ssr;
    engine.chi2 = factors.chi2;
    Chi2 = factors.chi2;
    Rwp = factors.rwp;
    Rexp = factors.rexp;
    R2 = factors.r2;
    TerminalFactors(1);
    if (pools.get_IsCancel()) return false;
    return !std::isnan(Chi2);
}

void Calculation::TerminalFactors(std::int32_t level) { Pools().TerminalWrite(level, Refinement::TextFactors(factors)); }

std::vector<std::int32_t> Calculation::ProcessVariablesToFit()
{
    IPools& pools = Pools();
    std::vector<std::int32_t> keys;
    const auto snapshot = pools.get_VariableKeys();
    if (!snapshot) return keys;
    for (const std::int32_t key : *snapshot) {
        Math::Nodes::Variable* found = pools.FindVariable(key);
        if (found == nullptr) continue;
        Math::Nodes::Variable& v = *found;
        if (v.Child || !v.Refine) continue;
        keys.push_back(v.Key);
        v.AtLimit = false;
        v.ProblemCount = NaN;
    }
    return keys;
}

void Calculation::VerifyFileChange(const DataList& dataObjects)
{
    // Never a view of a data file that may have been read again since.
    observed_ = yo;
    weights_ = w;
    if (IsCancelled() || dataObjects.empty()) return;
    for (const auto& data : dataObjects) {
        if (!IsProperlyLoaded(data.get())) {
            Pools().ErrorsWrite(Line(), 4320, ObjectClass(), "Some experimental data is not properly loaded");
            return;
        }
    }
    // The flat arrays are rebuilt on every call: the list of data objects or
    // their weights may change between commands without a data file changing.
    std::size_t n = 0;
    for (const auto& data : dataObjects)
        for (const auto& segment : *data->points.yValues) n += segment.size();
    totalPoints = static_cast<std::int32_t>(n);
    yo.clear();
    w.clear();
    step_->yc.assign(n, 0.0);
    step_->ycBefore.assign(n, 0.0);
    // One data file is already in flat order: it is read where it lies, not copied.
    if (dataObjects.size() == 1) {
        const Data::Segments& y = *dataObjects.front()->points.yValues;
        const Data::Segments& weights = *dataObjects.front()->weights;
        if (y.size() == 1 && !weights.empty() && weights.front().size() == y.front().size()) {
            yo.shrink_to_fit();
            w.shrink_to_fit();
            observed_ = y.front();
            weights_ = weights.front();
            return;
        }
    }
    yo.reserve(n);
    w.reserve(n);
    for (const auto& data : dataObjects) {
        const Data::Segments& y = *data->points.yValues;
        const Data::Segments& weights = *data->weights;
        for (std::size_t s = 0; s < y.size(); ++s)
            for (std::size_t j = 0; j < y[s].size(); ++j) {
                yo.push_back(y[s][j]);
                w.push_back(s < weights.size() && j < weights[s].size() ? weights[s][j] : NaN);
            }
    }
    observed_ = yo;
    weights_ = w;
}

void Calculation::CalculeESD()
{
    if (pools() == nullptr) return;
    Refinement::PropagateUncertainties(*pools(), removedInRun);
    removedInRun.clear();  // of this run only
}

// ---------------------------------------------------------------- the model

std::int32_t Calculation::FitVariablesCount() const
{
    std::int32_t count = 0;
    IPools& pools = Pools();
    const auto snapshot = pools.get_VariableKeys();
    if (!snapshot) return count;
    for (const std::int32_t key : *snapshot) {
        const Math::Nodes::Variable* v = pools.FindVariable(key);
        if (v != nullptr && v->get_IsFit()) ++count;
    }
    return count;
}

std::vector<std::pair<std::int32_t, double>> Calculation::FitValues() const
{
    return Refinement::FitValues(Pools());
}

bool Calculation::PatternCurrent() const
{
    return objectsCurrent_ && savedPatternKnown_ && savedValues_ == FitValues();
}

bool Calculation::RecalculeObjects()
{
    // The loops of a pattern follow each other closely: their threads wait for the next spinning.
    const Plinthos::Threading::LoopCrew crew(Pools().get_ThreadCount());
    savedPatternKnown_ = false;
    objectsCurrent_ = false;
    if (dataObjects_ == nullptr) return false;
    for (const auto& data : *dataObjects_) {
        data->PreCalculeNode();
        if (IsCancelled()) return false;
        data->PreCalcule();
        if (IsCancelled()) return false;
        data->CalculeYc(false);
        if (IsCancelled()) return false;
    }
    // The base of one-sided derivatives is the exact pattern at the current values.
    for (const auto& data : *dataObjects_) data->SaveYcBeforeOptimization();
    savedValues_ = FitValues();
    savedPatternKnown_ = true;
    objectsCurrent_ = true;
    return true;
}

namespace {

// The entry at these values and generations moved to the end of the list (the
// most recently used); null when there is none.
template <class Entry>
Entry* FindRecent(std::vector<Entry>& entries, const std::vector<std::pair<std::int32_t, double>>& values,
                  std::int64_t generations)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.generations == generations && Refinement::SameValueBits(entry.values, values);
    });
    if (found == entries.end()) return nullptr;
    std::rotate(found, found + 1, entries.end());
    return &entries.back();
}

}  // namespace

const Calculation::KeptPattern* Calculation::FindKeptPattern(
    const std::vector<std::pair<std::int32_t, double>>& values, std::int64_t generations)
{
    return FindRecent(keptPatterns_, values, generations);
}

bool Calculation::RecheckKnownClean(const std::vector<std::pair<std::int32_t, double>>& values,
                                    std::int64_t generations)
{
    return FindRecent(cleanRechecks_, values, generations) != nullptr;
}

void Calculation::RecheckObjects()
{
    if (dataObjects_ == nullptr) return;
    // The pattern at these very values has been calculated without a failure,
    // or a recheck at them found nothing: the recheck would find nothing.
    std::vector<std::pair<std::int32_t, double>> values = FitValues();
    const std::int64_t generations = ListGenerations();
    if (PatternCurrent() || FindKeptPattern(values, generations) != nullptr ||
        RecheckKnownClean(values, generations))
        return;
    IPools& pools = Pools();
    const std::uint64_t reports = pools.get_ReportCount();
    objectsCurrent_ = false;
    {
        const Plinthos::Threading::LoopCrew crew(pools.get_ThreadCount());
        for (const auto& data : *dataObjects_) {
            data->PreCalculeNode();
            data->PreCalcule();
        }
    }
    const auto indirect = pools.NodesProblemWithoutVariablesRead();
    if (pools.get_ReportCount() != reports || pools.get_IsCancel() || pools.get_isCancelOptimiation() ||
        pools.VariablesProblemCount() != 0 || (indirect && !indirect->empty()) || ListGenerations() != generations)
        return;
    if (cleanRechecks_.size() >= CleanRechecks) cleanRechecks_.erase(cleanRechecks_.begin());
    cleanRechecks_.push_back({std::move(values), generations});
}

bool Calculation::CalculatePattern(std::span<double> yc)
{
    const auto copyObjects = [&] {
        std::size_t i = 0;
        for (const auto& data : *dataObjects_) {
            if (!data->yCalculated) throw std::logic_error("A data object calculated no pattern");
            for (const auto& segment : *data->yCalculated)
                for (const double value : segment) {
                    if (i >= yc.size()) throw std::logic_error("The calculated pattern is longer than the flat arrays");
                    yc[i++] = value;
                }
        }
        if (i != yc.size()) throw std::logic_error("The calculated pattern is shorter than the flat arrays");
    };
    // The data objects hold the pattern at these values, untouched since it was
    // calculated: the same numbers again, without calculating them again.
    if (PatternCurrent()) {
        copyObjects();
        return true;
    }
    if (dataObjects_ == nullptr) return false;
    IPools& pools = Pools();
    std::vector<std::pair<std::int32_t, double>> values = FitValues();
    // A pattern kept from a calculation at these values that reported
    // nothing: the objects stay as they are, at the values they were last
    // calculated at.
    if (const KeptPattern* kept = FindKeptPattern(values, ListGenerations());
        kept != nullptr && kept->yc.size() == yc.size() && !pools.get_IsCancel()) {
        std::copy(kept->yc.begin(), kept->yc.end(), yc.begin());
        return true;
    }
    const std::uint64_t reports = pools.get_ReportCount();
    const bool keep = !pools.get_IsSearchingProblems() && yc.size() <= Data::KeptScratchPoints;
    if (!RecalculeObjects()) return false;
    copyObjects();
    if (keep && pools.get_ReportCount() == reports && !pools.get_IsCancel() &&
        std::none_of(yc.begin(), yc.end(), [](double y) { return std::isnan(y); })) {
        if (keptPatterns_.size() >= KeptPatterns) keptPatterns_.erase(keptPatterns_.begin());
        KeptPattern kept{std::move(values), ListGenerations(), {}, {}};
        if (kept.reservation.Resize(yc.size() * sizeof(double))) {
            kept.yc.assign(yc.begin(), yc.end());
            keptPatterns_.push_back(std::move(kept));
        }
    }
    return true;
}

bool Calculation::SavedPatternCurrent()
{
    // One-sided differences subtract the saved pattern: it must be the one at the current values.
    if (savedPatternKnown_ && savedValues_ == FitValues()) return true;
    return RecalculeObjects();
}

std::int64_t Calculation::ListGenerations() const
{
    return dataObjects_ == nullptr ? 0 : Data::ListGenerations(*dataObjects_);
}

bool Calculation::ObjectsReadyForRows()
{
    if (!SavedPatternCurrent()) return false;
    // The phases' intensity groups read the pattern as the objects hold it: a
    // derivative pass since the last calculation leaves it at other values.
    const auto exact = [](const std::shared_ptr<Data::DataXYE>& data) {
        const auto* experimental = dynamic_cast<const Data::ExperimentalBase*>(data.get());
        return experimental == nullptr || experimental->PatternExact();
    };
    return std::all_of(dataObjects_->begin(), dataObjects_->end(), exact) || RecalculeObjects();
}

void Calculation::PrepareDerivatives(const std::vector<std::int32_t>& keys, std::span<double> rows)
{
    rows_.Clear();
    columns_.Clear();
    pass_ = {};
    if (dataObjects_ == nullptr || keys.empty() || !ObjectsReadyForRows()) return;
    pass_.keys = keys;
    pass_.asked.assign(keys.size(), false);
    std::size_t points = 0;
    for (const auto& data : *dataObjects_)
        for (const auto& segment : *data->points.xValues) points += segment.size();
    // The rows of every batch go straight into the caller's storage when it holds them all, each at its place.
    if (rows.size() == keys.size() * points) {
        pass_.rows = rows;
        pass_.points = points;
    }
    ComputeBatch(0);
}

void Calculation::ComputeBatch(std::size_t from)
{
    const bool bothSides = get_Boolean(DerivationBothSide);
    const std::span<const std::int32_t> rest(pass_.keys.data() + from, pass_.keys.size() - from);
    // The variable whose side is foreseen to generate a list again is left to
    // the sequential route; the batch after it waits for its first key.
    const std::size_t end = from + Data::FirstListGeneration(*dataObjects_, rest, bothSides, Pools());
    pass_.next = std::min(end + 1, pass_.keys.size());
    generations_ = ListGenerations();
    if (end == from) return;
    const std::vector<std::int32_t> batch(pass_.keys.begin() + static_cast<std::ptrdiff_t>(from),
                                          pass_.keys.begin() + static_cast<std::ptrdiff_t>(end));
    const std::span<double> destination =
        pass_.rows.empty() ? std::span<double>() : pass_.rows.subspan(from * pass_.points);
    objectsCurrent_ = false;  // the contributors are evaluated at other values
    // The whole-pattern rows are computed on twins beside the rows' tasks.
    columns_.Snapshot(*dataObjects_, Pools());
    const std::int64_t generations = ListGenerations();
    // The twins compute the whole-pattern rows where the pass holds them.
    // The twins take a thread each from the start; the rows' tasks the others.
    Data::DerivativeRows::Beside twins;
    twins.work = [&] {
        const std::vector<std::int32_t> keys = rows_.WholePatternKeys();
        std::vector<double*> places;
        for (const std::int32_t key : keys) places.push_back(rows_.RowStorage(key));
        columns_.Compute(keys, places, bothSides, Pools(), generations, keys.size() < batch.size());
    };
    twins.threads = [&] {
        const std::size_t rows = rows_.WholePatternKeys().size();
        return columns_.TwinsToUse(rows, Pools(), rows < batch.size());
    };
    rows_.Compute(*dataObjects_, batch, bothSides, Pools(), destination, twins);
    generations_ = ListGenerations();
}

bool Calculation::CalculateDerivative(std::int32_t key, std::span<double> row)
{
    if (dataObjects_ == nullptr) return true;
    // The first time a key of the pass is asked for, its row may be in no
    // batch yet (it comes after a variable foreseen to generate a list again),
    // or a whole-pattern derivative earlier in the pass may have made a cell
    // generate its reflection list again (its lattice moved far enough from
    // the last generation): every later derivative of the pass, also one
    // taken the whole-pattern way, sees the new list. The rows from this key
    // on are then computed from the pattern at the present values, of the new
    // list when there is one, in a batch that ends before the next variable
    // foreseen to generate a list again; the whole-pattern ones on the twins,
    // which take up the new list as they are brought to the run's state.
    const auto found = std::find(pass_.keys.begin(), pass_.keys.end(), key);
    const auto index = static_cast<std::size_t>(found - pass_.keys.begin());
    if (found != pass_.keys.end() && !pass_.asked[index]) {
        pass_.asked[index] = true;
        const bool generated = ListGenerations() != generations_;
        if (generated || index >= pass_.next) {
            rows_.Clear();
            columns_.Clear();
            if (generated && !RecalculeObjects()) return true;
            if (ObjectsReadyForRows()) ComputeBatch(index);
        }
    }
    if (bool zero = true; rows_.Take(key, row, zero)) return zero;
    if (bool zero = true; columns_.Take(key, row, zero, Pools(), ListGenerations())) return zero;
    if (!SavedPatternCurrent()) return true;
    objectsCurrent_ = false;  // a derivative pass leaves the objects at other values
    const bool bothSides = get_Boolean(DerivationBothSide);
    bool zero = true;
    std::size_t offset = 0;
    for (const auto& data : *dataObjects_) {
        std::size_t length = 0;
        for (const auto& segment : *data->points.xValues) length += segment.size();
        const std::size_t from = std::min(offset, row.size());
        const std::span<double> part = row.subspan(from, std::min(length, row.size() - from));
        offset += length;
        zero = data->CalculeYDeriv(key, bothSides, part) && zero;
        if (IsCancelled()) return zero;
        // A large pattern's derivative lives on in the row only.
        if (!Data::KeepsScratch(*data->points.xValues)) data->Derivatives.erase(key);
    }
    return zero;
}

void Calculation::SaveYcBeforeOptimization()
{
    // Nothing more to save: every exact pattern is saved as it is calculated
    // (RecalculeObjects), and the data objects' pattern may by now hold a
    // linear estimate handed back by UpDateYcToExperimental.
}

void Calculation::UpDateYcToExperimental(std::span<const double> yc)
{
    if (dataObjects_ == nullptr || observed_.empty() || yc.empty()) return;
    std::size_t i = 0;
    for (const auto& data : *dataObjects_) {
        if (!data->yCalculated) continue;
        for (auto& segment : *data->yCalculated)
            for (double& value : segment)
                if (i < yc.size()) {
                    // A pattern of other numbers (a linear estimate, an earlier
                    // step's) is no longer the calculated one.
                    if (!(value == yc[i]) || std::signbit(value) != std::signbit(yc[i])) objectsCurrent_ = false;
                    value = yc[i++];
                }
    }
}

Refinement::ProblemCheck Calculation::VerifyVariablesWithProblems(Refinement::LeastSquares& step,
                                                                  const std::vector<std::int32_t>& keys,
                                                                  const std::vector<std::int32_t>& excluded,
                                                                  bool exact, std::int32_t baseLevel)
{
    return problems_->VerifyVariablesWithProblems(step, keys, excluded, exact, baseLevel);
}

}  // namespace Dovrakel::Objects
