#pragma once
// The base of the microstructure broadening terms: crystallite size
// (VOIGTIANSIZE) and microstrain (VOIGTIANSTRAIN). Such a term gives a peak a
// pseudo-Voigt whose width follows from a microstructure value instead of
// being a parameter: an apparent size D (ångström) by the Scherrer law,
// integral breadth β = λ / (D cos θ), or an apparent strain 4ε by the tangent
// law, β = 4ε tan θ (radians 2θ). The value is isotropic (Sphere) or depends
// on the angle between the reflection and a crystal direction [u v w]
// (Ellipsoidal, MarchDollase, Cylinder; the size term also Jarvinen).
//
// Parameters: value eta [k]; η is the Lorentzian fraction, k the weight of the
// term when several terms of one kind of a peak merge into their k-weighted
// mean (1 when absent). Properties by position: 0 ConvolutionType, 1 Shape,
// 2 Direction, 3 Width (the scale of the anisotropic shapes, the diameter of a
// cylinder), 4 Tau (the aspect ratio Width / value; exactly one of Width and
// Tau for the anisotropic shapes).
//
// Per-peak record: Eta, H, ShapeValues (H_G, H_L for the analytic sums) and
// ExtraValues = [apparent value, k, real value]. A merged group's record holds
// [mean, sum of weights].
//
// Threads: the term is shared by the reflections of a phase. PreCalcule
// writes the cache (ParametersValue, WidthValue, TauValue and the shape
// values); the per-peak operations only read it, or, for a term whose values
// depend on the peak, evaluate everything in the call (Quantities), and write
// only into the records they are given.

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "foundation/Constants.h"
#include "language/CarrierToCalcule.h"
#include "language/Enumerators.h"
#include "language/math/SHJarvinen.h"
#include "language/results/Results3DData.h"
#include "profiles/psVoigtTerms.h"

namespace Dovrakel::Objects::Profiles {

using Plinthos::NaN;

// A term whose value depends on the angle to its direction; the phase
// registers the direction of such a term and gives every reflection the
// cosines to it.
class IMStructureAnis {
public:
    virtual ~IMStructureAnis() = default;
    virtual bool get_IsAnis() const = 0;
};

class VoigtianMStructBase : public psVoigtBase, public IMStructureAnis {
public:
    enum PropertyIndex : std::size_t { ShapeProperty = 1, DirectionProperty = 2, WidthProperty = 3, TauProperty = 4 };

    // The values one evaluation works with: the term's cache while it is
    // cacheable, else evaluated for the peak in the call.
    struct Quantities {
        double Value = NaN;  // size or strain
        double Eta = NaN;
        double K = 1.0;
        double Width = NaN;
        double Tau = NaN;
        double Mean = NaN;           // the Sphere's value
        double Volume = NaN;         // size term: crystallite volume
        double KSphere = NaN;        // size term: size / apparent size of a sphere
        double CylinderRatio = NaN;  // size term: Width / length of a cylinder
    };

    // Harmonic set of the Jarvinen shape (size term only).
    std::shared_ptr<Math::SHJarvinen> Harmonics;
    double WidthValue = NaN;
    double TauValue = NaN;
    double Volume = NaN;
    double MeanValue = NaN;

    // value eta, or value eta k: value > 0, 0 ≤ eta ≤ 1, k > 0.
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;

    // Sphere when Shape is not assigned or None.
    Enumerators::EnumeratorProperty get_Shape() const;
    // Ellipsoidal, MarchDollase or Cylinder.
    bool get_IsAnis() const override;

    // ---- flags ----
    // The term has parameters and none of its parameter or property values
    // depends on the peak: the precalculated values serve every peak.
    bool get_CanCalculateBefore() const override;
    bool get_CanFFTSpace() const override { return true; }
    bool get_IsSymmetric() const override { return true; }

    // 1142 / 1143 for Shape, Direction, Width and Tau that do not fit together.
    void VerifyProcess() override;
    // The base precalculation, then Width, Tau and the shape values of the cache.
    void PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection) override;
    // η, the apparent value and k into the record, then H and ShapeValues.
    // An undefined or negative apparent value or weight, or a peak without a
    // radiation line, leaves H and ShapeValues NaN, for the width check to report.
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;

    // The cosines of the reflection to the term's direction; none when the
    // direction is not three integers or the reflection has no entry for it.
    const std::vector<double>* FindCosines(const CarrierReflection* reflection) const;
    // The direction-dependent values: Width × the mean over the cosines of
    // 1 / √((τ² − 1) c² + 1), respectively of ((r c)² + (1 − c²)/r)^(−3/2) with
    // r = τ^(2/9); NaN without τ or cosines.
    double CalculeEllipsoidal(const CarrierReflection* reflection, const Quantities& q) const;
    double CalculeMarchDollase(const CarrierReflection* reflection, const Quantities& q) const;

    // H and ShapeValues from Eta and the apparent value ExtraValues[0] taken as
    // a size (λ in ångström), respectively as a strain.
    static void CalculeHFromSize(ProfileInfo& info, double lambda);
    static void CalculeHFromStrain(ProfileInfo& info);
    // HS, EtaFT and ShapeValuesS of a record.
    static void CalculeHSPartial(const CarrierExperimental& experimental, ProfileInfo& info);
    // The record of a group of size (isSize) or strain terms of one peak: η the
    // plain mean, the apparent value the k-weighted mean, the weights summed,
    // the asymmetries summed; then its widths. Unchanged when a member has no
    // values yet.
    static void CalculeMStructureMean(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                      const CarrierReflection* reflection, ProfileInfo& sum,
                                      std::span<ProfileInfo* const> members, bool isSize);
    // The same over the pipeline's list of member records.
    static void CalculeMStructureMean(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                      const CarrierReflection* reflection, ProfileInfo& sum,
                                      const std::vector<std::shared_ptr<ProfileInfo>>& members, bool isSize);
    // The wavelength of the record's line; NaN without one.
    static double Wavelength(const CarrierExperimental& experimental, const ProfileInfo& info);

private:
    // The merge over any list of records (raw or shared pointers).
    template <class Members>
    static void MStructureMean(const CarrierExperimental& experimental, ProfileInfo& sum, const Members& members,
                               bool isSize);

protected:
    // The quantities of the shape that do not depend on the reflection
    // (Mean, Volume, …), from q.Value and q.Width.
    virtual void CalculeShape(Quantities& q) const;
    // ExtraValues[0] and, where the shape defines one, ExtraValues[2].
    virtual void CalculeMStructureShape(const Math::CarrierToCalcule& context, const CarrierPhase* phase,
                                        const CarrierReflection* reflection, ProfileInfo& info,
                                        const Quantities& q) const;
    // The tangent law instead of the Scherrer law.
    virtual bool get_IsStrain() const { return false; }
    // The property values of the quantities for the contexts (Width, Tau; the size term adds KSphere).
    virtual void EvaluateProperties(const Math::CarrierToCalcule* data, const CarrierReflection* reflection,
                                    Quantities& q) const;
    // The cache into and out of the term's fields.
    virtual void StoreQuantities(const Quantities& q);
    virtual void LoadQuantities(Quantities& q) const;

    // The values for one peak (cache or evaluation, see Quantities).
    Quantities PeakQuantities(const CarrierExperimental& experimental, const CarrierReflection* reflection) const;
    // For the anisotropic shapes: Tau from a given Width, or Width from a given Tau.
    void CalculeTauAndWidth(Quantities& q) const;

    // The expression of a Decimal property or parameter; null when none.
    Math::Nodes::Node* PropertyNode(std::size_t index) const;
    Math::Nodes::Node* ParameterNode(std::size_t index) const;
    // The property has a value other than its default.
    bool IsGiven(std::size_t index) const;
    double PropertyValue(std::size_t index, const Math::CarrierToCalcule* data,
                         const CarrierReflection* reflection) const;

    // 2220 against the value's parameter and the Width or Tau expression, plus
    // `more` when neither, for an apparent value that is zero or negative; then
    // the bell's width check.
    void VerifyApparent(ProfileInfo& info, const std::vector<Math::Nodes::Node*>& more) const;

    // The unit vector of the term's direction about the lattice's reference
    // axis, and its angles (ψ0, φ0); none without a direction.
    struct Axis {
        std::array<double, 3> U;
        double Polar;
        double Azimuth;
    };
    std::optional<Axis> DirectionAxis(const Math::SHJarvinen& set, const Eigen::Matrix3d& m1,
                                      const Eigen::Matrix3d& m2, std::uint8_t lattice, std::uint8_t axis) const;
    // cos of the angle between the direction (ψ, φ) and u.
    static double CosToAxis(double polar, double azimuth, const std::array<double, 3>& u);
    // The set of the surfaces: Harmonics, or a new empty one of the three codes.
    std::shared_ptr<Math::SHJarvinen> SurfaceHarmonics(std::uint8_t lattice, std::uint8_t axis,
                                                       std::uint8_t laue) const;
};

// The terms that report a crystallite size per reflection: (value, uncertainty)
// from the term's record of the reflection, or NaN without a record.
class ISizeProfile {
public:
    virtual ~ISizeProfile() = default;
    virtual std::pair<double, double> GetSize(const ProfileInfo* info) const = 0;
    virtual std::pair<double, double> GetApparentSize(const ProfileInfo* info) const = 0;
};

// The objects that give three-dimensional results.
class I3DImage {
public:
    virtual ~I3DImage() = default;
    virtual std::vector<Results::Results3DData> GetResults3DData(const Math::CarrierToCalcule* context,
                                                                 const Eigen::Matrix3d& m1, const Eigen::Matrix3d& m2,
                                                                 std::uint8_t lattice, std::uint8_t axis,
                                                                 std::uint8_t laue) = 0;
};

}  // namespace Dovrakel::Objects::Profiles
