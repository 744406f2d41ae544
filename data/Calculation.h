#pragma once
// The CALCULATION object of a run: the refinement settings, and the engine
// that computes the pattern of every data object, refines the refinable
// variables by damped least squares (the cycles a run mode asks for), writes
// the fit figures, and afterwards propagates the uncertainties to the
// variables defined by expressions.
//
// It gathers the observed intensities and weights of all data objects into
// flat arrays (data objects in list order, within an object its files, within
// a file its points) and stands as the model of the least-squares engine over
// them: the pattern and the derivatives come from the data objects, and the
// check of the variables after a step is the problem-variable repair.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "data/DerivativeColumns.h"
#include "data/DerivativeRows.h"
#include "data/refinement/FitFactors.h"
#include "data/refinement/IRefinementModel.h"
#include "data/refinement/LeastSquares.h"
#include "data/refinement/ProblemVariables.h"
#include "foundation/CacheBudget.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Data {
class DataXYE;
}

namespace Dovrakel::Objects {

class Calculation final : public ObjectBase, public Refinement::IRefinementModel {
public:
    using DataList = std::vector<std::shared_ptr<Data::DataXYE>>;

    enum PropertyIndex : std::int32_t {
        Cycles = 0,
        DerivationBothSide = 1,
        Stabilization = 2,
        RapidyRecalcule = 3,
        CalculeProfileInPeak = 4,
        DynamicLambda = 5,
        ManageHighCorrelation = 6,
        HighCorrelationLimit = 7,
    };

    static constexpr std::int32_t marathonCycles = 1000;

    // A new calculation from a record that holds only the run state is
    // processed as an empty block: every property takes its default.
    explicit Calculation(const Dovrakel::ObjectFields& record);

    // ---- syntax ----
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    const std::vector<BoundEntry>* PropertyMax() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    std::int32_t TerminalLevel() const override { return 1; }
    bool ProcessChildren(const Dovrakel::ObjectFields&) override { return false; }

    // Every property that does not hold its default goes back to it (a script without CALCULATION).
    void Reset();
    // The property nodes evaluated; the run state's per-peak profile flag and
    // the cached correlation limit taken from them.
    void PreCalculeNode() override;
    // The checks of the property values (the object base's pre-calculation).
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    // Nothing calls it: a calculation has no pattern of its own.
    void CalculeYc() override;

    // ---- settings ----
    std::int32_t get_cycles() const;
    bool get_isMarquardt() const;
    bool get_isDamping() const;
    bool get_Boolean(PropertyIndex index) const;
    EnumeratorProperty get_Stabilization() const;

    // The cycles of a run mode: I and r none, S one, W the property Cycles,
    // M marathonCycles; any other character Cycles.
    static std::int32_t CyclesOfMode(char mode, std::int32_t cycles);

    // ---- the run ----
    // Computes the patterns of the data objects and refines for the mode.
    // True when the run was already cancelled on entry or right after the
    // data check; false when the first pattern, the refinement or the final
    // recomputation failed; otherwise whether the final Chi2 is a number.
    bool Calcule(const DataList& dataObjects, char mode);
    // The keys of the variables to refine, in snapshot order (the row order of the Jacobian).
    std::vector<std::int32_t> ProcessVariablesToFit();
    // Checks that every data object is loaded (4320 otherwise) and builds the flat arrays.
    void VerifyFileChange(const DataList& dataObjects);
    // After a run without errors: uncertainties of the expression-defined variables.
    void CalculeESD();
    // Writes the final statistics line at the level.
    void TerminalFactors(std::int32_t level);

    // ---- state ----
    // Observed intensities and weights in flat order, gathered from the data
    // objects; a single data file is read in place (Observed, Weights) and
    // leaves these empty.
    std::vector<double> yo;
    std::vector<double> w;
    std::int32_t totalPoints = 0;
    double highCorrelationLimit = 0.99;
    Refinement::FitFactors factors;  // of the last Calcule
    // Keys of the refinable variables the last refinement took out of the fit.
    std::vector<std::int32_t> removedInRun;

    // Fit figures read by the report; NaN until a pattern was calculated.
    double Chi2 = std::numeric_limits<double>::quiet_NaN();
    double Rwp = std::numeric_limits<double>::quiet_NaN();
    double Rexp = std::numeric_limits<double>::quiet_NaN();
    double R2 = std::numeric_limits<double>::quiet_NaN();

    // How to build twins of the data objects, on which the whole-pattern rows
    // of a Jacobian pass are computed in parallel (DerivativeColumns); kept
    // for the next Calcule only.
    void SetTwinFactory(Data::DerivativeTwinFactory factory) { columns_.SetFactory(std::move(factory)); }
    const Data::DerivativeColumns& columns() const { return columns_; }

    // The least-squares engine (flat calculated pattern, solver state).
    Refinement::LeastSquares& step() { return *step_; }

    // ---- the model of the least-squares engine ----
    std::span<const double> Observed() const override { return observed_; }
    std::span<const double> Weights() const override { return weights_; }
    bool CalculatePattern(std::span<double> yc) override;
    bool CalculateDerivative(std::int32_t key, std::span<double> row) override;
    // The rows of the pass's first batch, up to the first variable foreseen to
    // make a cell generate its reflection list again: from the contributors
    // each variable reaches, in parallel (DerivativeRows), and on twins beside
    // them (DerivativeColumns). The later batches are computed as
    // CalculateDerivative asks for their first keys.
    void PrepareDerivatives(const std::vector<std::int32_t>& keys, std::span<double> rows) override;
    void SaveYcBeforeOptimization() override;
    std::int64_t DerivativeEpoch() const override { return ListGenerations(); }
    void UpDateYcToExperimental(std::span<const double> yc) override;
    Refinement::ProblemCheck VerifyVariablesWithProblems(Refinement::LeastSquares& step,
                                                         const std::vector<std::int32_t>& keys,
                                                         const std::vector<std::int32_t>& excluded, bool exact,
                                                         std::int32_t baseLevel) override;

private:
    IPools& Pools() const;
    void ApplySettings();
    // Every refinable value variable of the run state, also one taken out of the fit.
    std::int32_t FitVariablesCount() const;
    // The refinable values the data objects' saved patterns were computed at.
    std::vector<std::pair<std::int32_t, double>> FitValues() const;
    // Recomputes every data object's pattern and saves it as the base of one-sided derivatives.
    bool RecalculeObjects();
    // The data objects hold the pattern at the current values as they calculated
    // it, and nothing has evaluated them since.
    bool PatternCurrent() const;
    // The saved patterns are those at the current values, recomputed when not; false when that failed.
    bool SavedPatternCurrent();
    bool IsCancelled() const;

    const DataList* dataObjects_ = nullptr;
    std::span<const double> observed_;  // yo, or the y of the one data file
    std::span<const double> weights_;   // w, or the weights of the one data file
    std::unique_ptr<Refinement::LeastSquares> step_;
    std::unique_ptr<Refinement::ProblemVariables> problems_;
    std::vector<std::pair<std::int32_t, double>> savedValues_;  // FitValues at the last pattern
    bool savedPatternKnown_ = false;
    bool objectsCurrent_ = false;  // no evaluation of the objects since the last RecalculeObjects
    Data::DerivativeRows rows_;    // of the batch of the Jacobian pass in progress
    Data::DerivativeColumns columns_;  // the batch's whole-pattern rows computed on twins
    // The Jacobian pass in progress, whose rows are computed in batches: a
    // batch ends before the variable foreseen to make a cell generate its
    // reflection list again (Data::FirstListGeneration), whose row is left to
    // the sequential route, and the next batch is computed when its first key
    // is asked for, on the new list.
    struct Pass {
        std::vector<std::int32_t> keys;  // in the Jacobian's order
        std::vector<bool> asked;         // per key: CalculateDerivative has been asked for it
        std::span<double> rows;          // the caller's storage of every row, row r from r x points; or none
        std::size_t points = 0;
        std::size_t next = 0;  // the keys from here on are in no batch yet
    };
    Pass pass_;
    // The saved patterns are those at the present values, and the objects hold
    // the pattern they were calculated at; false when recomputing them failed.
    bool ObjectsReadyForRows();
    // The rows of the pass's keys from `from` on, up to the first foreseen to
    // generate a list again, from the objects as they are.
    void ComputeBatch(std::size_t from);
    // How often the phases' cells have generated their reflection lists: at the
    // computation of rows_, and now.
    std::int64_t ListGenerations() const;
    std::int64_t generations_ = 0;

    // The last flat patterns calculated without a report, with the bits of the
    // refinable values and the list generations they were calculated at: a
    // calculation at the same values is the same numbers (a step tried again,
    // a variable put back), handed out without calculating them again. Kept
    // for one Calcule, only for a pattern of few enough points, and only
    // while its bytes fit the process's cache budget.
    struct KeptPattern {
        std::vector<std::pair<std::int32_t, double>> values;
        std::int64_t generations = 0;
        std::vector<double> yc;
        Plinthos::CacheReservation reservation;  // the bytes of yc
    };
    static constexpr std::size_t KeptPatterns = 4;
    std::vector<KeptPattern> keptPatterns_;  // the most recently used last
    // The kept pattern at these values, made the most recently used; null when none is kept.
    const KeptPattern* FindKeptPattern(const std::vector<std::pair<std::int32_t, double>>& values,
                                       std::int64_t generations);

    // The values (and list generations) at which the recheck of the problem
    // search pre-calculated the objects and nothing reported: the same values
    // give the same calculation, so a recheck there finds nothing again. A
    // damping pass rechecks at the values before its tries over and over.
    // Kept for one Calcule.
    struct CleanRecheck {
        std::vector<std::pair<std::int32_t, double>> values;
        std::int64_t generations = 0;
    };
    static constexpr std::size_t CleanRechecks = 4;
    std::vector<CleanRecheck> cleanRechecks_;  // the most recently used last
    bool RecheckKnownClean(const std::vector<std::pair<std::int32_t, double>>& values, std::int64_t generations);
    // The objects pre-calculated at the restored values for the problem search.
    void RecheckObjects();
};

}  // namespace Dovrakel::Objects
