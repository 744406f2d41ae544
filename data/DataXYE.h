#pragma once
// The common base of the four data objects of a script (EXPERIMENTAL, DATA,
// SIMULATION, DATASIMULATION): a pattern of one or more data files (or
// intervals) with its background and fit functions. It takes the file
// parameters and the children, loads and checks the files before every
// calculation, weights the points, adds its functions up to the calculated
// pattern, and takes the pattern's numerical derivative with respect to one
// refinable variable.
//
// The per-file arrays follow one flat order everywhere: files in order, then
// points in order. The loaded points are `points`; the evaluation context of
// the object's expressions is carrier.CarrierToCalcule.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/CarrierExperimental.h"
#include "data/DataFileReader.h"
#include "data/DataPoints.h"
#include "data/DataTXTProcess.h"
#include "data/ExcludeRegion.h"
#include "data/FunctionBase.h"
#include "data/Interval.h"
#include "data/PatternContributor.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Results {
class ResultsData;
}

namespace Dovrakel::Objects::Data {

class DerivativeSideRequest;

class DataXYE : public ObjectBase {
public:
    enum PropertyIndex : std::int32_t { WeightPoint = 0 };
    enum ChildListIndex : std::int32_t { FunctionsList = 0, IntervalsList = 1 };

    // Creates the carrier, the XYE processor and the empty reader list; the
    // weights are pending. The creator then initialises the properties and
    // processes the record (ObjectBase::Create, or the builder).
    DataXYE();

    // The class word of the script ("EXPERIMENTAL", "DATA", "SIMULATION", "DATASIMULATION").
    virtual std::string_view ClassWord() const = 0;

    // ---- syntax ----
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    std::int32_t TotalChildren() const override { return 1; }      // the excluded region
    std::int32_t TotalChildrenList() const override { return 2; }  // functions, intervals
    std::int32_t TerminalLevel() const override { return 1; }

    // ---- processing hooks ----
    // EXCLUDEREGION, INTERVAL (only under the simulation classes: 1110
    // elsewhere) and the function keywords.
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    void ResetCountChildren() override;
    // The function and interval lists cut to this block's counts, then published as child lists.
    void AssignChildrenList() override;
    void VerifyCountChildren() override;
    // A measured object reads its parameters again before the next calculation.
    void AllwaysAfterProcess() override;
    // Two intervals that name the same file would write it one over the
    // other: 2500 naming every such file (DATA replaces this check).
    void VerifyProcess() override;
    // Parameters, properties, functions and intervals.
    void PreCalculeNode() override;
    // A data object is calculated only by PreCalcule() and CalculeYc(bool):
    // these forms are programming faults.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;

    // ---- the operations a data object adds ----
    // Clears the per-run flags of the excluded region.
    virtual void ResetCounts();
    // The simulation steps of the simulation classes; nothing for a measured object.
    virtual void CalculeSymulation() {}
    // The base form, the first step of both simulation classes: without any
    // interval a SIMULATION receives the default interval, another object
    // records 1143.
    virtual void WriteXYInterval();
    // The range check of every interval before a simulation (2500 for each
    // interval that fails): xi < xf and step < xf - xi, none of them NaN.
    virtual void verifyCondictionsSimulation();
    // Gaussian noise of each interval's Noise added to its calculated pattern,
    // point by point in order; intervals without Noise draw nothing.
    void AddNoise();
    // Every interval written as an XYE file of its abscissae and calculated
    // pattern, into the work folder (an absolute name stands for itself).
    // A failed write records 120 and the next interval is still written.
    void CreateFileXYE();
    // The intervals of a simulation, in script order; empty for a measured object.
    std::vector<std::shared_ptr<Interval>> Intervals() const;
    // Prepares a calculation: the arrays zeroed, the object's own values and
    // its functions' coefficients evaluated.
    virtual void PreCalcule();
    // The calculated pattern: the functions summed into `background` and
    // added to `yCalculated` (false), or summed into `work` (true, a derivative pass).
    virtual void CalculeYc(bool forDerivative);

    // The weighting mode: the property WeightPoint when given; else InverseE
    // when the first file's third column starts with a value other than 0;
    // else InverseY for EXPERIMENTAL and SIMULATION, Unit for the others.
    EnumeratorProperty WeigthPoint() const;
    // The loaded data must be rebuilt: a file was read again, or the
    // excluded region was removed from the script.
    bool XYEChanged() const;

    // ---- loading, before every calculation ----
    void ProcessDataFilesBeforeCalcule();
    void ProcessParameters();
    void GetExperimentalData();
    void GetXYMinMax();
    void CorrectExperimentalData();
    void PreparaArraysToCalcule();
    void CalculeW();

    // ---- calculation ----
    void ZeraArrays();
    // yCalculatedSaved := yCalculated: the pattern one-sided derivatives subtract.
    // A large pattern saved right after its calculation is not copied again:
    // the chart's copy Yc stands for it (yCalculatedSaved then stays empty).
    void SaveYcBeforeOptimization();
    // The saved pattern, wherever it is held; none when nothing was saved.
    const Segments* SavedPattern() const;
    // Gives back what a derivative side neither reads nor writes: the chart's
    // curves, the difference, the background and the weights. For objects
    // that only compute sides from here on (a twin's, once it has drawn its
    // first pattern); a later full calculation makes them again.
    void ReleaseCurvesSidesDoNotRead();
    // The derivative of the pattern with respect to the variable of `key`,
    // central when both sides can be used (always tried with bothSides),
    // else one-sided against yCalculatedSaved; stored in Derivatives[key].
    // True when every value is exactly 0, or when it finished after an error
    // or an asynchronous cancel; false when the run was cancelled on entry.
    // A `row` (the object's points in flat order) receives the derivative too,
    // or, when it finished early, what Derivatives[key] holds (zeros without
    // it); a large pattern then forms the derivative in the row alone.
    // With a `request`, one side alone or the derivative from sides
    // calculated before (DerivativeSide.h).
    bool CalculeYDeriv(std::int32_t key, bool bothSides, std::span<double> row = {},
                       DerivativeSideRequest* request = nullptr);
    // The parts of the pattern a derivative recomputes alone
    // (PatternContributor.h): one per function, over all the object's points.
    // A class whose pattern holds more than its functions (phases) lists
    // those parts here too, or leaves their variables to
    // VariablesOutsideContributors.
    virtual ContributorList Contributors();
    // Keys of the variables the pattern reads outside its contributors: the
    // object's own values and those of every child that is not a function
    // (excluded region, intervals, ...). A derivative with respect to one of
    // them recomputes the whole pattern.
    virtual std::vector<std::int32_t> VariablesOutsideContributors() const;
    // The same foreseen before the object has drawn a pattern, for planning
    // only: what a pass at exact values is expected to give.
    virtual std::vector<std::int32_t> ExpectedVariablesOutsideContributors() const
    {
        return VariablesOutsideContributors();
    }
    // The carrier's intensity cutoff from the data's intensity range.
    virtual void ToComputerCurrent();
    // One curve per function (shaped like xValues) and their names; none without functions.
    std::pair<std::optional<std::vector<Segments>>, std::optional<std::vector<std::string>>> GetBackgroundData()
        const;

    // ---- state ----
    Functions::FunctionList functions;
    AllCarriers::CarrierExperimental carrier;
    DataPoints points;
    std::unique_ptr<DataTXTProcess> xyeText;
    std::vector<DataFileReader> readers;  // one per file parameter, in parameter order
    std::string label;                    // the label parameter; empty without one
    std::optional<std::vector<std::vector<std::int32_t>>> outOfOrder;  // per file, from the last GetXYMinMax
    std::int32_t pointCount = 0;
    bool weightsPending = true;
    std::shared_ptr<ExcludeRegion> excludeRegion;  // the EXCLUDEREGION child, when the script has one
    bool exclusionRemoved = false;
    bool parametersPending = false;

    std::optional<Segments> weights;
    std::optional<Segments> background;  // none for a large pattern of functions alone: it is yCalculated
    std::optional<Segments> difference;  // none for a large pattern: nothing of the program reads it
    std::optional<Segments> yCalculated;
    std::optional<Segments> work;
    std::optional<Segments> yCalculatedSaved;
    // The last derivative of the pattern per refinable variable key, shaped like xValues.
    std::map<std::int32_t, std::shared_ptr<const Segments>> Derivatives;

    // Simulations only: the object is new, or its record changed in this
    // run, so the build writes its intervals and simulates its pattern again.
    bool IsPendingSimulation = false;

    // The curves of the chart files after the last CalculeYc(false), one
    // segment per data file: x, observed, calculated and background
    // intensities, and the difference calculated - observed. The calculated
    // and background curves are kept as they were then (the background apart
    // only when it differs from the calculated curve); x and the observed
    // intensities are the loaded points themselves (set aside only when the
    // points are loaded anew), and the difference is formed when the curves
    // are asked for.
    Segments Yc;
    struct ChartCurves {
        const Segments* X;
        const Segments* Y;
        const Segments* Yc;
        const Segments* Yb;
        const Segments* Re;
    };
    ChartCurves GetChartCurves();

    // Points per block when the functions are evaluated a block of points at a time.
    static constexpr std::size_t BlockPoints = 1024;

protected:
    // The pattern is the functions' sum alone: a derivative pass reads and
    // writes nothing of it but `work`. Not so with phases.
    virtual bool PatternIsFunctionsAlone() const { return true; }

    // The part of a results record that DATA and EXPERIMENTAL fill alike: the
    // label when the script gave one, the data file names without their
    // folders (a reader without a path skipped when skipBlankFiles), the
    // point count, the properties and one record per function.
    void GetResultsData(Results::ResultsData& record, bool skipBlankFiles);

    bool IsExactlyExperimental() const;
    bool IsSimulationClass() const;  // exactly a Simulation or a DataSimulation
    bool IsCancelled() const;
    // The error count of the run is not zero.
    bool HasErrors() const;
    // The run-state part of a simulation's Update: the flag from the record's
    // comparison with the stored one, then the record processed.
    void UpdateSimulation(const Dovrakel::ObjectFields& record);
    // Pre-calculates every interval against the data carrier (its parameters'
    // checks and VerifyPreCalcule).
    void PreCalculeIntervals();
    // The per-interval arrays of a pattern of these abscissae: the calculated
    // pattern and background zeroed, the uncertainties zero.
    void AllocateIntervalArrays(Segments abscissae);
    // The steps of a simulation after its abscissae exist, each only while the
    // run holds no error: the flag Simulating raised, the range checks, the
    // nodes and the pre-calculation (intervals included), the pattern, the
    // extremes, the noise and the files; the flag lowered at the end.
    void SimulatePattern();
    // An interval whose abscissae would be more than ten million, or whose
    // step no longer moves an abscissa within it: 2500 at its line.
    bool IsIntervalTooLong(const Interval& interval, double xi, double xf, double step);
    // v rounded to d decimals, halves to even; |v| from 1e16 up stays.
    static double RoundToDecimals(double value, int decimals);

private:
    // Sets the x and observed intensities of the chart curves aside before the points change.
    void KeepChartPoints();
    bool chartPointsInPlace_ = false;
    Segments chartX_, chartY_, chartRe_;
    Segments Yb_;                      // the chart's background, when it is not Yc
    bool chartBackgroundIsYc_ = false;
    bool savedInChart_ = false;        // the saved pattern is Yc (SaveYcBeforeOptimization)
    struct PatternBlock {
        std::size_t segment = 0;
        std::size_t first = 0;
        std::size_t length = 0;
    };
    // Adds the functions into target block by block in parallel, when every
    // function is pointwise and the run allows more than one thread; false
    // (nothing done) otherwise.
    bool AddFunctionsByBlocks(Segments& target);
    std::vector<PatternBlock> patternBlocks_;

    // Runs the three steps of a pattern calculation; false when an asynchronous cancel stops it.
    bool CalculateDerivativePass();
    // A large pattern's derivative passes add into the storage of yCalculated
    // when the calculation of the pattern reads nothing but the functions'
    // sum: a pass clears yCalculated and nothing reads it before the pattern
    // is calculated again. ReturnWork gives the storage back, cleared as a pass leaves it.
    // A large pattern of functions alone, cleared to +0: the functions are
    // summed into yCalculated itself and no background array is held.
    bool UsesPatternAsBackground() const;
    bool borrowWork_ = false;
    bool workBorrowed_ = false;
    bool inDerivativePass_ = false;  // PreCalcule runs inside CalculateDerivativePass
    void ReturnWork();
    void WriteSideFailure(const std::string& side, const Math::Nodes::Variable& v, bool bothSides,
                          std::int32_t problemsBefore);
    void verifyVariableFit();
};

}  // namespace Dovrakel::Objects::Data
