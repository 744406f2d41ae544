/*
 * Evaluates a Gaussian peak from a per-peak record and fills that record's width and the
 * quantities derived from it. Control runs in stages over the shared ProfileInfo: a script class's
 * CalculeH stores H through SetWidth, CalculeHS and CalculeBeta then read that H, and
 * CalculeIntensity sets the heights. The evaluators come last and only read the record: the
 * profile at a point or an offset, the transform from HS, and the area from the heights.
 */
#include "profiles/GaussTerms.h"
#include "foundation/Constants.h"

#include <array>
#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
// 2 √(ln 2 / π): the height of the unit-area Gaussian of unit FWHM.
constexpr double HeightFactor = 0.9394372786996513;
// π² / (4 ln 2): the transform of that Gaussian is exp(−k (HS L)²).
constexpr double TransformFactor = 3.559707331246876;

// Takes u as the signed offset from the peak centre, not a position, so that SplitHalves can tell
// the two halves apart when Asymmetry is nonzero.
double Shape(const ProfileInfo& info, double u)
{
    return BellLaws::SplitHalves(Math::DiffractionMethods::Gaussian, info, u);
}

}  // namespace

double GaussBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 const ProfileInfo& info, double x) const
{
    return Shape(info, x - info.X);
}

double GaussBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   const ProfileInfo& info, double dx) const
{
    return Shape(info, dx);
}

ProfileBase::Complex GaussBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                 const CarrierReflection*, const ProfileInfo& info, double L) const
{
    // The closed form below is that of a symmetric bell, whose transform is real; a split one has
    // no such form here, so NaN marks the result as unusable.
    if (info.Asymmetry != 0.0) return {NaN, 0.0};
    const double y = info.HS * L;
    // Squaring makes the sign of L irrelevant. With HS L = 0.5 the exponent is −3.5597 · 0.25 =
    // −0.890, giving about 0.411.
    return {std::exp(-TransformFactor * (y * y)), 0.0};
}

void GaussBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const
{
    // Without radiations HS keeps whatever value the record already held.
    if (experimental.Radiations.empty()) return;
    info.HS = BellLaws::ReciprocalWidth(experimental, info, info.H);
}

void GaussBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 ProfileInfo& info) const
{
    BellLaws::SplitHeights(info, HeightFactor);
}

double GaussBase::CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const
{
    const bool split = info.Asymmetry != 0.0;
    // The ratios carry each half's height scaling into the area, so the heights must be current.
    // An unsplit term passes 1.0 and never reads HeightLeft or HeightRight.
    return BellLaws::SplitArea(Math::DiffractionMethods::GaussianArea, info, u1, u2,
                               split ? info.Height / info.HeightLeft : 1.0,
                               split ? info.Height / info.HeightRight : 1.0);
}

void GaussBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo& info) const
{
    // Integral breadth is area over height, and the height is HeightFactor / H for unit area: H =
    // 0.1 gives about 0.1064. A NaN width carries through.
    info.Beta = info.H / HeightFactor;
}

void GaussBase::SetWidth(ProfileInfo& info, double h)
{
    info.H = h;
    // Reallocates only when the size is wrong; both slots are then written, so no value from an
    // earlier use survives.
    if (info.ShapeValues.size() != 2) info.ShapeValues.assign(2, 0.0);
    info.ShapeValues[0] = h;
    info.ShapeValues[1] = 0.0;
}

// ---------------------------------------------------------------- GAUSS

const SignatureTable* Gauss::ParametersType() const
{
    using P = PropertyType;
    // The two forms, one decimal or four, must agree in count and order with the identifiers below
    // and with the v[] indices in CalculeH.
    static const SignatureTable table{std::vector<P>{P::Decimal},
                                      std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal}};
    return &table;
}

const IdentifierTable* Gauss::ParametersIdentifier() const
{
    static const IdentifierTable table{{"fwhm"}, {"gu", "gv", "gw", "gz"}};
    return &table;
}

const ParameterTable<BoundEntry>* Gauss::ParameterMin() const
{
    // Only the one-parameter form has a lower bound, 0; the second form has none, so gv, for
    // instance, may be negative.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}}, std::nullopt};
    return &table;
}

void Gauss::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection* reflection,
                     ProfileInfo& info) const
{
    info.H = 0.0;
    std::array<double, 4> v{};
    const std::size_t count = ParameterValues(experimental, reflection, v);
    // NaN stays for any count other than 1 or 4, and SetWidth then writes it to both H and
    // ShapeValues[0]. For four values 0.02, −0.01, 0.01, 0 at θ = 45°, H = √0.02, about 0.141.
    double h = NaN;
    if (count == 1)
        h = v[0];
    else if (count == 4)
        h = BellLaws::Caglioti(v[0], v[1], v[2], v[3], info.X);
    SetWidth(info, h);
}

// ---------------------------------------------------------------- GAUSSWAVELENGTH

void GaussWavelength::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                               const CarrierReflection* reflection, ProfileInfo& info) const
{
    SetWidth(info, DispersionWidth(experimental, reflection, info.X));
}

}  // namespace Dovrakel::Objects::Profiles
