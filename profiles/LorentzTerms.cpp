/*
 * Evaluates a Lorentzian peak by the same stages as the Gaussian terms, differing in the kernels,
 * the constants and the slot of ShapeValues that takes the width. CalculeH stores H through
 * SetWidth, from which CalculeHS and CalculeBeta derive their values, while CalculeIntensity sets
 * the heights. The profile, transform and area methods are const readers of the finished
 * ProfileInfo, so a change of H calls for the derived values to be computed again.
 */
#include "profiles/LorentzTerms.h"
#include "foundation/Constants.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "language/CarrierExperimental.h"
#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
// 2 / π: the height of the unit-area Lorentzian of unit FWHM.
constexpr double HeightFactor = 0.6366197723675814;

double Shape(const ProfileInfo& info, double u)
{
    return BellLaws::SplitHalves(Math::DiffractionMethods::Lorentz, info, u);
}

}  // namespace

double LorentzBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   const ProfileInfo& info, double x) const
{
    // Turns the position into an offset, so this agrees with CalculeProfileNC called with dx = x −
    // X.
    return Shape(info, x - info.X);
}

double LorentzBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                     const ProfileInfo& info, double dx) const
{
    return Shape(info, dx);
}

ProfileBase::Complex LorentzBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                   const CarrierReflection*, const ProfileInfo& info, double L) const
{
    // A split bell is not even about its centre, so the real exponential below does not describe
    // it; NaN is returned instead of a wrong number.
    if (info.Asymmetry != 0.0) return {NaN, 0.0};
    // The decay is linear in |L|, not quadratic as for the Gaussian. Without fabs a negative L
    // would give values above 1. With HS |L| = 0.5 the result is exp(−π/2), about 0.208.
    return {std::exp(-std::numbers::pi * info.HS * std::fabs(L)), 0.0};
}

void LorentzBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo& info) const
{
    // No radiation means no reciprocal width can be formed, and HS is left untouched.
    if (experimental.Radiations.empty()) return;
    info.HS = BellLaws::ReciprocalWidth(experimental, info, info.H);
}

void LorentzBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   ProfileInfo& info) const
{
    BellLaws::SplitHeights(info, HeightFactor);
}

double LorentzBase::CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const
{
    const bool split = info.Asymmetry != 0.0;
    // Needs the heights from CalculeIntensity when split, since each ratio divides by a half's
    // height; otherwise both are 1.0. For an unsplit term, the range from −H/2 to H/2 holds half
    // of the unit area.
    return BellLaws::SplitArea(Math::DiffractionMethods::LorentzArea, info, u1, u2,
                               split ? info.Height / info.HeightLeft : 1.0,
                               split ? info.Height / info.HeightRight : 1.0);
}

void LorentzBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                              ProfileInfo& info) const
{
    // Equals πH/2, so H = 0.1 gives about 0.157, broader than a Gaussian of the same H because
    // more of the area lies in the tails.
    info.Beta = info.H / HeightFactor;
}

void LorentzBase::SetWidth(ProfileInfo& info, double h)
{
    info.H = h;
    if (info.ShapeValues.size() != 2) info.ShapeValues.assign(2, 0.0);
    // The Gaussian slot is zeroed and the width goes second, the reverse of GaussBase::SetWidth;
    // swapping them would make the sums treat this term as a Gaussian.
    info.ShapeValues[0] = 0.0;
    info.ShapeValues[1] = h;
}

// ---------------------------------------------------------------- LORENTZ

const SignatureTable* Lorentz::ParametersType() const
{
    using P = PropertyType;
    // The static table is built on the first call and lives until the program ends, so the
    // returned pointer stays valid and the caller must not delete it.
    static const SignatureTable table{std::vector<P>{P::Decimal}, std::vector<P>{P::Decimal, P::Decimal}};
    return &table;
}

const IdentifierTable* Lorentz::ParametersIdentifier() const
{
    static const IdentifierTable table{{"fwhmCon"}, {"lX", "lY"}};
    return &table;
}

const ParameterTable<BoundEntry>* Lorentz::ParameterMin() const
{
    // The bound of 0 covers fwhmCon alone; lX and lY are unbounded here, so their sum in CalculeH
    // is not kept positive by this table.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}}, std::nullopt};
    return &table;
}

void Lorentz::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                       const CarrierReflection* reflection, ProfileInfo& info) const
{
    info.H = 0.0;
    std::array<double, 2> v{};
    const std::size_t count = ParameterValues(experimental, reflection, v);
    // The number of values read picks the law; a count other than 1 or 2 leaves NaN as the width.
    // For lX = 0.1 and lY = 0.05 at θ = 45°, H = 0.1 + 0.0707, about 0.171.
    double h = NaN;
    if (count == 1)
        h = v[0];
    else if (count == 2)
        h = BellLaws::TanCos(v[0], v[1], info.X);
    SetWidth(info, h);
}

// ---------------------------------------------------------------- LORENTZWAVELENGTH

void LorentzWavelength::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                                 const CarrierReflection* reflection, ProfileInfo& info) const
{
    SetWidth(info, DispersionWidth(experimental, reflection, info.X));
}

}  // namespace Dovrakel::Objects::Profiles
