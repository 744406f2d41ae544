#pragma once
// One reflection of a phase as the calculation sees it: a reflection of the
// phase's cell, or a REFLECTIONXI / PEAKXI written by hand. It holds its
// d-spacing, the context its expressions read (hkl, XPEAK, IPEAK, DREF),
// one peak per radiation line (one for a PEAKXI or without radiation), its
// preferred-orientation factor and, when a fault term splits it, one
// sub-reflection per sub-family. The phase makes it once, calls PreCalcule
// in its parallel loops and CalculeYc to add the peaks into the pattern;
// everything is reused between calculations.
//
// Threads: PreCalcule touches only this reflection, its sub-reflections,
// peaks and records; the carriers of the experimental and the phase and the
// cell reflection are only read. CalculeYc writes into the shared pattern and
// is called on one thread at a time; its recording form writes only into
// this reflection's records and the record of additions it is given.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diffraction/Peak.h"
#include "language/ProfileList.h"

namespace Dovrakel::Math::Nodes {
class Node;
}

namespace Dovrakel::Results {
class ResultsReflection;
}

namespace Dovrakel::Objects::Crystallography {
class ReflectionHKL;
class ReflectionHKLUser;
}  // namespace Dovrakel::Objects::Crystallography

namespace Dovrakel::Objects::Profiles {
class ProfileBase;
class ReflectionToSubcomponent;
}  // namespace Dovrakel::Objects::Profiles

namespace Dovrakel::Objects::Diffraction {

class ReflectionXIUser;

class ReflectionXI {
public:
    using HKLTriple = std::array<std::int32_t, 3>;
    using PeakList = std::vector<std::unique_ptr<Peak>>;
    using SubReflections = std::vector<std::unique_ptr<ReflectionXI>>;

    ReflectionXI(std::shared_ptr<ReflectionXIUser> user, IPools* pools);
    ReflectionXI(std::shared_ptr<Crystallography::ReflectionHKL> reflection, IPools* pools);
    ReflectionXI(const ReflectionXI&) = delete;
    ReflectionXI& operator=(const ReflectionXI&) = delete;

    // ---- what the phase writes ----
    // The cell reflection of the same key after the cell regenerated its list.
    void set_ReflectionHKL(std::shared_ptr<Crystallography::ReflectionHKL> reflection);
    // The phase's angle list for this reflection, one entry per direction.
    void SetCosPhi(std::optional<std::vector<Math::DirectionCosines>> values);
    // NaN leaves the intensities as they are.
    double poFactor = 1.0;

    // ---- accessors ----
    const std::shared_ptr<Crystallography::ReflectionHKL>& get_ReflectionHKL() const { return reflectionHKL_; }
    const std::shared_ptr<ReflectionXIUser>& get_ReflectionUser() const { return reflectionUser_; }
    // The terms written under the reflection's own script object; null for none.
    const Profiles::ProfileList* Profiles() const;
    std::optional<HKLTriple> HKL() const;
    std::optional<std::vector<HKLTriple>> EquivalentRelfections() const;
    // The intensity expression (inten of the script object); null for none.
    Math::Nodes::Node* nI() const;
    std::int32_t Multiplicity() const;
    double GetI() const;
    double GetxPeak() const;
    const PeakList& Peaks() const { return peaks_; }
    std::string ObjectType() const;
    std::int32_t Line() const;
    double get_D() const { return d_; }
    const CarrierReflection& get_Carrier() const { return carrier_; }
    const CarrierProfile* get_CarrierProfile() const { return carrierProfile_.get(); }
    // Null without a fault term.
    const SubReflections* get_SubReflections() const { return subReflections_ ? &*subReflections_ : nullptr; }
    const Profiles::ReflectionToSubcomponent* get_Subcomponent() const { return subcomponent_.get(); }
    bool IsUser() const { return reflectionUser_ != nullptr; }
    bool IsPeakXI() const;

    // ---- calculation ----
    // Spacing, Bragg position and indices of the present pass into the
    // carrier before the phase computes the preferred-orientation factor.
    void ProcessCarrierRefBeforePreCalcule(const CarrierExperimental& experimental);
    // Every per-reflection step, in order, stopping at a cancellation or error.
    void PreCalcule(const CarrierExperimental& experimental, const CarrierPhase* phase, double scale);
    // The sub-reflections' peaks when split, else every peak with an intensity above 1e-12.
    void CalculeYc(PatternSegments& yc, const CarrierExperimental& experimental, const CarrierPhase* phase);
    // Records, in order, the additions CalculeYc would make into yc. Touches
    // only this reflection's records, so reflections may record at once.
    void CalculeYc(Profiles::PatternAdditions& additions, const PatternSegments& yc,
                   const CarrierExperimental& experimental, const CarrierPhase* phase);
    // Adds peak `index` alone into `yc` with its intensity, as CalculeYc does.
    Peak::Drawing DrawPeak(std::size_t index, PatternSegments& yc, const CarrierExperimental& experimental);

    // ---- the steps of PreCalcule ----
    bool VerifyProfilesWithSubcomponents(const CarrierExperimental& experimental, const CarrierPhase* phase);
    void calculeD(const CarrierExperimental& experimental);
    void ProcessCarrierRefPosition(const CarrierExperimental& experimental);
    void ProcessCarrierRefHKL();
    // The peaks at their positions, then their check.
    void calculeXs(const CarrierExperimental& experimental);
    void verifyXPeak();
    void ProcessProfiles(const CarrierExperimental& experimental, const CarrierPhase* phase);

    // ---- positions and intensities ----
    // The reflection's total shift in degrees 2θ, at its XPEAK.
    double CalculeShiftAll(const CarrierExperimental& experimental) const;
    // x0 plus the shift; a NaN shift is worked out first.
    double CalculeXPeak(const CarrierExperimental& experimental, Math::Nodes::Node* x0, double shift) const;
    void calculeIPeaks(double scale, const CarrierExperimental& experimental);
    // The factors of the last intensity calculation that do not depend on the
    // scale and |F|²: I0 = ((S·LP)·A)·((F²·M)·P). Valid only when that
    // calculation wrote the intensities.
    struct IntensityFactors {
        double LP = 0.0, A = 0.0, M = 0.0, P = 0.0;
        bool Valid = false;
    };
    const IntensityFactors& get_IntensityFactors() const { return factors_; }
    // I0 for another scale and |F|², multiplied in the order calculeIPeaks uses.
    double IntensityWith(double scale, double f2) const
    {
        return ((scale * factors_.LP) * factors_.A) * ((f2 * factors_.M) * factors_.P);
    }
    double CalculeAbsorption(const CarrierExperimental& experimental, double twoTheta) const;
    double CalculePolarization(const CarrierExperimental& experimental, double twoTheta) const;

    // ---- problem checks ----
    // Whether a computed profile exists: the reflection's, its first peak's,
    // or else every sub-reflection's.
    bool VerifyHasProfile() const;
    // Each correction value that depends on the reflection, evaluated for it:
    // the value when it is NaN, infinite or outside its limits, else none.
    std::optional<double> VerifyZero(const CarrierExperimental& experimental) const;
    // NaN when a coefficient is NaN, else +∞ when one is infinite.
    std::optional<double> VerifyShiftTan(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyDisplacement(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyTwoThetaMono(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyPK(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyAlpha(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyMuT(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyMuR(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyDispL(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyDispV(const CarrierExperimental& experimental) const;
    std::optional<double> VerifyAbsFunction(const CarrierExperimental& experimental) const;

    // ---- results ----
    // The reflection's row of the results: indices, d, |F|, F², position,
    // factors and intensity with their uncertainties, its profile and
    // microstructure figures. A reflection without a peak, or whose intensity
    // is below 1e-12, leaves the record untouched. The caller writes the
    // uncertainties of d, F² and the orientation factor of a cell reflection
    // beforehand; they are kept.
    // The grids of the experimental that every row refers to, made once for a whole table
    // (`grids`); without them the row makes its own.
    struct ResultGrids {
        explicit ResultGrids(const CarrierExperimental& experimental);
        std::shared_ptr<const std::vector<double>> S;        // none when the s grid is empty
        std::shared_ptr<const std::vector<double>> Fourier;  // none when the Fourier grid is empty
    };
    void GetResults(Results::ResultsReflection& record, const CarrierExperimental& experimental,
                    const CarrierPhase* phase, double scale, double scaleEsd, const ResultGrids* grids = nullptr);

private:
    bool IsCancelled() const;
    // The list EquivalentRelfections copies, where it is held; null for none.
    const std::vector<HKLTriple>* EquivalentsHeld() const;
    // A node evaluated in this reflection's context.
    double Value(const CarrierExperimental& experimental, Math::Nodes::Node* node) const;
    Crystallography::ReflectionHKLUser* LinkObject() const;
    std::unique_ptr<Peak> NewPeak() const;
    // The HKL-dependence restriction of a user reflection.
    void VerifyHKLDependence(const CarrierExperimental& experimental, const CarrierPhase* phase) const;

    IPools* pools_ = nullptr;
    std::shared_ptr<Crystallography::ReflectionHKL> reflectionHKL_;
    std::shared_ptr<ReflectionXIUser> reflectionUser_;
    CarrierReflection carrier_;
    std::unique_ptr<CarrierProfile> carrierProfile_;
    AllCarrierss::OptionalList<std::unique_ptr<ReflectionXI>> subReflections_;  // absent for most reflections
    std::shared_ptr<Profiles::ReflectionToSubcomponent> subcomponent_;
    PeakList peaks_;
    IntensityFactors factors_;
    double d_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace Dovrakel::Objects::Diffraction
