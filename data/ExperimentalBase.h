#pragma once
// The data objects with phases: EXPERIMENTAL (a measured pattern) and
// SIMULATION (a pattern calculated over intervals). Beside what every data
// object has (files or intervals, weights, excluded region, functions), the
// pattern holds its instrument properties, its radiation lines, phases,
// anomalous scattering factors, a capillary or a tan θ shift polynomial and
// profile terms that apply to every peak.
//
// Each run processes the object again (children are matched to their blocks
// by kind and position and persist between runs); each calculation then
// evaluates the nodes (PreCalculeNode), prepares the radiations, the carrier,
// the convolution grids and the element table and pre-calculates the phases
// in parallel (PreCalcule), and adds background and peaks into the pattern
// (CalculeYc). Everything but the phase loop runs on the calling thread.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "crystal/IAtomServices.h"
#include "data/DataXYE.h"
#include "data/PhaseIntensityGroups.h"
#include "diffraction/CorrectionObjects.h"
#include "diffraction/Phase.h"
#include "diffraction/Radiation.h"
#include "language/ProfileList.h"

namespace Dovrakel::Objects::Data {

class ExperimentalBase : public DataXYE {
public:
    enum ExperimentalProperty : std::int32_t {
        WeightPointIndex = 0,
        ZeroIndex = 1,
        DisplacementIndex = 2,
        MonochromatorTwoThetaIndex = 3,
        PolarizationIndex = 4,
        CutoffIndex = 5,
        VariableSlitIndex = 6,
        IncidentAngleIndex = 7,
        SpecimenThicknessIndex = 8,
        AbsorptionFunctionIndex = 9,
        UseAnomalousScatteringIndex = 10,
        ProfileXMaxIndex = 11,
        ConvolutionXMaxIndex = 12,
        ConvolutionSMaxIndex = 13,
        FFTResolutionIndex = 14,
    };
    // Single children after the excluded region (0), and child lists after
    // the functions (0) and intervals (1).
    enum ExperimentalChild : std::int32_t { CapillaryKind = 1, ShiftPolynomialKind = 2 };
    enum ExperimentalChildList : std::int32_t {
        ProfilesList = 2,
        PhasesList = 3,
        RadiationsList = 4,
        ScatteringFactorsList = 5,
    };

    // Photon energy (eV) times wavelength (Å), and the highest energy of the
    // element data files.
    static constexpr double PlanckSpeedOfLight = 12398.419840550368;
    static constexpr double HighestTabulatedEnergy = 30000.0;
    // Points per grid point of the convolution range while a simulation is computed.
    static constexpr std::int32_t SimulationResolution = 30;

    // ---- syntax ----
    const DependenceMask& Dependences() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    const std::vector<BoundEntry>* PropertyMax() const override;
    const std::vector<DependenceEntry>* PropertyDependences() const override;
    std::int32_t TotalChildren() const override { return 3; }
    std::int32_t TotalChildrenList() const override { return 6; }

    // ---- processing hooks ----
    // The data object's children first; then CAPILLARY and SHIFTPOLYNOMIALTAN
    // (once each: a second block records 1160 and is still taken), RADIATION
    // and SCATTERINGFACTOR (reused by position), then the profile keywords.
    // PHASE blocks are reused by position as well.
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // The lists cut to this block's counts and published as child lists.
    void AssignChildrenList() override;
    // The capillary's and the convolution range's property conflicts (1142)
    // and a second scattering factor of one element (1160).
    void VerifyCountChildren() override;
    // A SIMULATION's own defaults, then the instrument nodes, switches and
    // corrections copied into the carrier.
    void AllwaysAfterProcess() override;
    // Every node of the object and its children, then the resolution in use.
    void PreCalculeNode() override;

    // ---- calculation ----
    // Radiations, carrier, data, grids, profile terms, element table, then
    // the phases in parallel; stops at the first recorded error.
    void PreCalcule() override;
    // Background and phases into `yCalculated` (false) or `work` (true).
    void CalculeYc(bool forDerivative) override;

protected:
    bool PatternIsFunctionsAlone() const override { return false; }

public:
    // 2100 when every radiation's intensity is refined.
    void verifyCondictions();
    // The data object's part, the radiation carriers in step with the
    // radiations (strongest first), then the instrument values evaluated.
    void ToComputerCurrent() override;
    // The convolution grids: the 2θ offsets of the mean data step and, with a
    // radiation, the s and Fourier grids of the FFT size.
    void SetXSL();
    // The resolution in use: SimulationResolution while a simulation is
    // computed, else the last FFTResolution.
    std::int32_t ConvResolution() const;
    // The elements of the phases' atoms into the carrier's element table,
    // with f′, f″ and absorption at the main line's energy.
    void CalculeAtomicInfos();
    // The pre-calculation of every phase, in parallel.
    void PreCalculePhases();
    // Beside the functions, the intensity groups of every phase that can be
    // differentiated from its drawn curves (PhaseIntensityGroups); decided
    // again at every call, so once per Jacobian pass.
    ContributorList Contributors() override;
    // Every variable of the object and its children but those only the
    // contributors read: the functions' and, for a phase with intensity
    // groups, its scale's and its atoms'. Those of the other phases (their
    // cells included) take the whole pattern. Valid after Contributors.
    std::vector<std::int32_t> VariablesOutsideContributors() const override;
    // Foreseen with every phase taken to have intensity groups, as nearly
    // every phase has once its pattern is drawn.
    std::vector<std::int32_t> ExpectedVariablesOutsideContributors() const override;
    // The pattern in yCalculated is the one of the present values: the last
    // calculation was complete and no derivative pass has run since.
    bool PatternExact() const { return patternExact_; }

    // ---- children ----
    Diffraction::Capillary* GetCapillary() const;
    Diffraction::ShiftPolynomialTan* GetShiftPolynomialTan() const;

    // The pattern's own profile terms (the carrier holds the same list); none until the first.
    std::shared_ptr<Profiles::ProfileList> profiles;
    // The phases in block order.
    std::vector<std::shared_ptr<Diffraction::Phase>> phases;
    std::vector<std::shared_ptr<Diffraction::Radiation>> radiations;
    std::vector<std::shared_ptr<Diffraction::ScatteringFactor>> scatteringFactors;
    // The element data service; never none once constructed.
    std::shared_ptr<Atoms::IAtomServices> atomServices;

    // The inputs of the last grid build, compared before the next one.
    struct GridBuild {
        double xMax = std::numeric_limits<double>::quiet_NaN();
        double sMax = std::numeric_limits<double>::quiet_NaN();
        double pointsPerDegree = std::numeric_limits<double>::quiet_NaN();
        double pointsPerS = std::numeric_limits<double>::quiet_NaN();
        double step = std::numeric_limits<double>::quiet_NaN();
        std::int32_t resolution = 0;
        bool withRadiation = false;
        bool built = false;
    };
    GridBuild lastGrid;
    std::int32_t currentResolution = 0;
    std::int32_t previousResolution = 0;

protected:
    // The element service: the given one, else the shared container's; none
    // there throws an argument-null exception naming "atomServices".
    explicit ExperimentalBase(std::shared_ptr<Atoms::IAtomServices> services);
    // The construction of both classes: properties, processing of the
    // record, then the service pointed at the program folder.
    void Construct(const Dovrakel::ObjectFields& record);

private:
    // VariablesOutsideContributors, with the phases' groups as they were
    // last decided or, with `groupsAssumed`, taken to be eligible.
    std::vector<std::int32_t> OutsideContributors(bool groupsAssumed) const;

    // The value of a decimal property evaluated with the data carrier; NaN
    // when it has no value.
    double PropertyValue(ExperimentalProperty index);
    Math::Nodes::Node* PropertyNode(ExperimentalProperty index) const;
    bool PropertyHasValue(ExperimentalProperty index) const;
    bool PropertyAssigned(ExperimentalProperty index) const;
    // The data segments and their steps into the data carrier, where the
    // profile terms sample the peaks.
    void CopyDataGrids();
    void BindScatteringFactor(Atoms::AtomInfo& record, Diffraction::ScatteringFactor& factor);

    // Per phase, its intensity groups of the last Contributors; kept for their storage.
    std::vector<std::unique_ptr<PhaseIntensityGroups>> phaseGroups_;
    bool patternExact_ = false;
};

// The generations of the reflection lists of every experimental's cells,
// summed: it moves whenever one of them generates its list again.
std::int64_t ListGenerations(const std::vector<std::shared_ptr<DataXYE>>& objects);

}  // namespace Dovrakel::Objects::Data

#include "data/Experimental.h"
#include "data/Simulation.h"
