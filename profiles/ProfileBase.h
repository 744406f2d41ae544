#pragma once
// The base of every peak-profile term of the script language (bells, their
// wavelength forms, instrument aberrations, size and strain broadening,
// dislocations, faults, size distributions, user expressions, Fourier-space
// shifts and asymmetries).
//
// What the base gives every term:
//  - the shared script syntax: parameters may depend on xpeak, dreflection,
//    ipeak, fwhm, the data extremes and variables, never on x; property 0 is
//    ConvolutionType (FFT or Numerical, no default); one child SPLIT (Split);
//    terminal level 3;
//  - the dependence flags and the cache of the Decimal parameters
//    (ParametersValue), refreshed by PreCalcule;
//  - the space choice (SpaceToCalcule) and the capability flags that the
//    per-peak pipeline reads to decide how a term is combined: in an
//    analytic Voigt-type sum, as a product of transforms on the FFT grid, or
//    by numerical convolution in 2θ;
//  - the sampling of a term on the three grids of an experimental: the data
//    grid (CalculeYc), the numerical-convolution grid (CalculeYNC) and the
//    FFT grid (CalculeYFT), and the per-peak preparation (PreCalculeConv);
//  - its results record (GetResults).
//
// Writing a term family:
//  1. Derive from ProfileBase and give the flags without a base value:
//     get_CanRealSpace, get_CanFFTSpace, get_HasSpecialNumConv,
//     get_IsSymmetric, get_SpaceDefault; override get_IsFPA, get_IsCutoff,
//     get_NeedSubFamilyReflection, get_NeedLatticeAndLaue where they differ.
//  2. Give the syntax tables of the class (ParametersType, identifiers,
//     limits). A class with its own property table keeps ConvolutionType as
//     property 0 when it offers the space choice.
//  3. Supply the per-peak operations that the flags lead the pipeline to:
//     CalculeH (writes H, ShapeValues), CalculeHS when get_CanFFTSpace
//     (HS, ShapeValuesS, EtaFT), CalculeIntensity (Height), CalculeArea,
//     CalculeBeta, CalculeFwhm, and the values: CalculeProfile (absolute 2θ),
//     CalculeProfileNC (offset from the peak), CalculeProfileFT (Fourier
//     variable L); NumericalConvolution when get_HasSpecialNumConv,
//     GetSubcomponents when get_NeedSubFamilyReflection. An operation the
//     class does not supply throws NotImplementedException (recorded as an
//     internal error): the pipeline never calls one for a consistent set of
//     flags.
//  4. Read the k-th Decimal parameter with ParameterValue(k, ...): the cache
//     while get_CanCalculateBefore holds, the expression evaluated for the
//     peak otherwise.
//
// Threads: a term is shared by every peak of a phase and only read while the
// peaks are computed; the per-peak operations are const and write only into
// the record (ProfileInfo) and reflection carrier they are given. PreCalcule
// writes the cache before the peaks are computed.

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "language/CarrierReflection.h"
#include "language/objects/ObjectBase.h"
#include "profiles/ProfileInfo.h"
#include "profiles/ProfileResultsSeam.h"

namespace Dovrakel::Objects::AllCarriers {
class CarrierExperimental;
class CarrierPhase;
}  // namespace Dovrakel::Objects::AllCarriers

namespace Dovrakel::Objects::Profiles {

class Split;
class ReflectionToSubcomponent;

using AllCarriers::CarrierExperimental;
using AllCarriers::CarrierPhase;
using Math::CarrierReflection;

class ProfileBase : public ObjectBase, public IProfileResults {
public:
    using Complex = std::complex<double>;
    // FFT or Numerical; no value leaves the choice to the pipeline.
    using Space = std::optional<EnumeratorProperty>;

    // Where the term was declared, or which term of the pipeline it is.
    enum OriginCode : std::uint8_t {
        OriginExperimental = 0,  // EXPERIMENTAL or SIMULATION
        OriginPhase = 1,
        OriginReflection = 2,    // REFLECTIONXI, PEAKXI or REFLECTIONHKL
        OriginRadiation = 3,
        OriginMerged = 4,        // a size or strain term merged from declared terms
        OriginSum = 5,           // a Voigt or pseudo-Voigt sum made by the pipeline
    };

    // ---- data model ----
    // The Decimal parameters, one element per parameter whose holder is a
    // PropertyDecimal, in parameter order; reused while its length fits.
    std::vector<double> ParametersValue;
    bool IsXPeakDependent = false;  // some expression of the term reads XPEAK
    bool IsHKLDependent = false;    // some expression of the term reads HKL
    // No parameter or property (Decimal or array) is peak dependent (XPEAK,
    // DREF, IPEAK, FWHM or HKL): ParametersValue serves every peak.
    bool CanCalculateBefore = true;
    std::uint8_t Origin = OriginExperimental;  // set by the creator, kept on update
    // When set, the bell families answer it from get_CanFFTSpace instead of their rule.
    std::optional<bool> CanFFTSpaceOverride;

    // ---- syntax tables shared by every term ----
    const DependenceMask& Dependences() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;
    std::int32_t TotalChildren() const override { return 1; }
    std::int32_t TerminalLevel() const override { return 3; }

    // ---- processing ----
    // SPLIT (any letter case) is taken into child slot 0 (a second one in the
    // same block records 1160); any other word is left to the caller.
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // Recomputes IsXPeakDependent, IsHKLDependent and CanCalculateBefore.
    void AfterProcess() override;
    // Precalculates the children, then, unless the term needs a peak and none
    // is given, the parameters (caching the Decimal ones in ParametersValue)
    // and the Decimal and array properties; a peak-dependent value is left
    // alone while reflection is null.
    void PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection) override;

    // ---- shared members ----
    // The SPLIT child, or null.
    Split* get_Split() const;
    // The ConvolutionType written in the script: FFT, Numerical or no value.
    Space get__spaceToCalcule() const;
    // get__spaceToCalcule, else the class's get_SpaceDefault.
    Space get_SpaceToCalcule() const;
    // Number of parameters held by a PropertyDecimal.
    std::int32_t get_CountDecimalParamters() const;
    // The k-th Decimal parameter for a peak: ParametersValue[k] while
    // CanCalculateBefore holds, else its expression evaluated with the
    // experimental's data context and the reflection (NaN for an unset one).
    double ParameterValue(std::size_t k, const CarrierExperimental& experimental,
                          const CarrierReflection* reflection) const;

    // The record of the term: class word, parameters and properties with
    // their uncertainties (evaluated with the experimental's data context when
    // one is given, and the two contexts a, b), and one nameless child record
    // for the SPLIT child.
    void GetResults(Results::ResultsObjectsGeneral& record, const CarrierExperimental* experimental,
                    const CarrierReflection* a = nullptr, const Math::CarrierAlias* b = nullptr);
    void GetResults(Results::ResultsObjectsGeneral& record) override { GetResults(record, nullptr); }

    // ---- capability flags ----
    virtual bool get_IsFPA() const { return false; }
    virtual bool get_IsCutoff() const { return true; }
    virtual bool get_CanRealSpace() const = 0;
    virtual bool get_CanFFTSpace() const = 0;
    virtual bool get_HasSpecialNumConv() const = 0;
    virtual bool get_CanCalculateBefore() const { return CanCalculateBefore; }
    virtual bool get_IsSymmetric() const = 0;
    virtual Space get_SpaceDefault() const = 0;
    virtual bool get_NeedSubFamilyReflection() const { return false; }
    virtual bool get_NeedLatticeAndLaue() const { return false; }
    // The term's shape depends on nothing but its record (widths, mixing,
    // asymmetry and height), so that a lone term can be drawn by evaluating
    // CalculeProfileNCRun at the offsets of the data points themselves,
    // without samples on a grid (the bells with a shape in 2θ).
    virtual bool get_DrawsAtPoints() const { return false; }
    // Whether a lone term with this record, drawn at the points, costs no
    // more there than its samples on a grid would (CalculeProfileNCAtPoints
    // carries its work from point to point): it is then drawn at the points
    // whatever its width, at its true shape and without samples.
    virtual bool get_DrawsCheaplyAtPoints(const ProfileInfo& /*info*/) const { return false; }
    // The term's transform need not be that of a positive kernel, so a peak
    // drawn from Fourier space may dip below zero beside its maximum
    // (SPLITFT): the transfer then walks on through the dip.
    virtual bool get_CanBeNegative() const { return false; }

    // ---- sampling (the base forms serve every family that does not replace them) ----
    // Y on the data segment of the peak, walking out from the peak until the
    // values fall to the cutoff (Cutoff × Height for a cutoff term) or leave
    // ProfileXMax; window IndexMin … IndexMax; values a previous pass left
    // beside the window cleared; then CalculeArea, CalculeFwhm, CalculeBeta.
    // Under the experimental's HoldExtents, with an extent on the record's
    // segment (the points the peak's drawing at the present values added),
    // the window is that extent, sampled whatever its values.
    virtual void CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                           const CarrierReflection* reflection, ProfileInfo& info, const DrawnExtent* extent) const;
    void CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const
    {
        CalculeYc(experimental, phase, reflection, info, nullptr);
    }
    using ObjectBase::CalculeYc;
    // CalculeH; the SPLIT child's asymmetry; CalculeHS when there is a
    // radiation line and the term has a transform; VerifyInfo.
    virtual void PreCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                const CarrierReflection* reflection, ProfileInfo& info) const;
    // Y on the numerical-convolution grid (centred), one side only for a
    // symmetric term; then CalculeArea, CalculeBeta, CalculeFwhm. The
    // reflection's IsNumericalEvaluation is raised meanwhile.
    virtual void CalculeYNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            CarrierReflection* reflection, ProfileInfo& info) const;
    // YFT on the FFT grid: the analytic transform when the term has one and
    // the space is FFT or unset, else the sampled profile transformed (no
    // normalisation; the pipeline divides by the area).
    virtual void CalculeYFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, ProfileInfo& info) const;
    // IndexSegment and IndexX of the record at X: searched in the data grids
    // when never located, else walked from the current index.
    static void getCenter(const CarrierExperimental& experimental, ProfileInfo& info);

    // ---- the area of a sampled shape ----
    // The narrowest width (degrees 2θ) on which the record's shape changes.
    // A shape sampled with steps above a third of it has its sampled area
    // checked against CalculeAreaBetween over the bins of its samples, and
    // scaled back within ProfileMethods::AreaTolerance of it (CalculeYc,
    // CalculeYNC). NaN (the base): never checked.
    virtual double SampledWidth(const ProfileInfo& info) const;
    // The analytic area of the record's shape between the offsets u1 ≤ u2
    // (degrees 2θ from the peak); NaN (the base) for a shape without one.
    virtual double CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const;
    // Whether the record's shape, drawn on the ascending abscissae x with the
    // peak by point `centre`, may hold too much or too little area there
    // (MaySampleBadly), so that the drawing keeps its area as CalculeYc does.
    bool IsNarrowOn(const ProfileInfo& info, std::span<const double> x, std::int32_t centre) const
    {
        return x.size() > 1 && MaySampleBadly(info, x, centre);
    }

    // ---- per-peak operations of the families (none in the base) ----
    virtual double CalculeProfile(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                  const CarrierReflection* reflection, const ProfileInfo& info, double x) const;
    virtual double CalculeProfileNC(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                    const CarrierReflection* reflection, const ProfileInfo& info, double dx) const;
    // CalculeProfileNC at each offset of dx, into out (as long); the base
    // takes them one at a time, a family that can share work between the
    // points of a peak gives them at once.
    virtual void CalculeProfileNCRun(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                     const CarrierReflection* reflection, const ProfileInfo& info,
                                     std::span<const double> dx, std::span<double> out) const;
    // CalculeProfileNCRun at the offsets of successive data points (a run
    // that rises or falls): a family that can carry work from point to point
    // where they step evenly, as the points of a file at a fixed step do,
    // replaces it (get_DrawsCheaplyAtPoints).
    virtual void CalculeProfileNCAtPoints(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                          const CarrierReflection* reflection, const ProfileInfo& info,
                                          std::span<const double> dx, std::span<double> out) const
    {
        CalculeProfileNCRun(experimental, phase, reflection, info, dx, out);
    }
    virtual Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                     const CarrierReflection* reflection, const ProfileInfo& info, double L) const;
    virtual void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const;
    virtual void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                           const CarrierReflection* reflection, ProfileInfo& info) const;
    virtual void CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                  const CarrierReflection* reflection, ProfileInfo& info) const;
    virtual void CalculeArea(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, ProfileInfo& info) const;
    virtual void CalculeBeta(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, ProfileInfo& info) const;
    virtual void CalculeFwhm(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, ProfileInfo& info) const;
    // Convolves the main record's profile on the numerical-convolution grid with this term.
    virtual void NumericalConvolution(const CarrierExperimental& experimental, ProfileInfo& info,
                                      ProfileInfo& mainInfo, bool flag) const;
    // The sub-family components of a reflection, from its equivalent indices
    // (one member of each Friedel pair).
    virtual std::vector<std::shared_ptr<ReflectionToSubcomponent>> GetSubcomponents(
        const std::vector<std::array<std::int32_t, 3>>& equivalents) const;
    // Checks the record after CalculeHS; records problems in the run's error list.
    virtual void VerifyInfo(ProfileInfo&) const {}

protected:
    // The run is cancelled (no run state counts as not cancelled).
    bool IsCancelled() const;
    // The record's shape is narrower than three steps of x at the point
    // `centre`, so that its samples there may hold too much or too little
    // area; decided once per peak. From three points per FWHM up a smooth
    // bell holds its area far within the tolerance (a Lorentzian's, the
    // worst, within 2 exp(−3π) ≈ 1.6·10⁻⁴).
    bool MaySampleBadly(const ProfileInfo& info, std::span<const double> x, std::int32_t centre) const;
    // The samples Y[lo … hi] on the ascending abscissae x (the peak at x0)
    // keep the shape's analytic area over their bins (ProfileMethods::KeepArea).
    void KeepSampledArea(ProfileInfo& info, std::span<const double> x, double x0, std::int32_t lo,
                         std::int32_t hi) const;
    [[noreturn]] void NotSupplied(const char* operation) const;

private:
    // CalculeYNC on a Y as long as the grid; answers the first and last grid
    // index it sampled.
    std::pair<std::int32_t, std::int32_t> SampleOffsets(const CarrierExperimental& experimental,
                                                        const CarrierPhase* phase, CarrierReflection* reflection,
                                                        ProfileInfo& info) const;
};

}  // namespace Dovrakel::Objects::Profiles
