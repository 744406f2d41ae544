/*
 * Converts one parameter per peak into a multiplier for that peak's Fourier transform. CalculeH
 * stores the parameter in H, CalculeHS derives HS from it, and CalculeProfileFT reads only HS, so
 * they must run in that order. Both transforms equal 1 at L = 0, which leaves the peak's area
 * unchanged.
 */
#include "profiles/FourierShift.h"
#include "foundation/Constants.h"

#include <cmath>

#include "language/CarrierExperimental.h"

namespace Dovrakel::Objects::Profiles {

namespace {

using Plinthos::DegToRad;
constexpr double Pi = 3.141592653589793;

bool HasRadiations(const CarrierExperimental& experimental) { return !experimental.Radiations.empty(); }

}  // namespace

const SignatureTable* FourierOnlyTerm::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal}};
    return &table;
}

void FourierOnlyTerm::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                               const CarrierReflection* reflection, ProfileInfo& info) const
{
    info.H = ParameterValue(0, experimental, reflection);
}

void ShiftFT::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                        ProfileInfo& info) const
{
    if (!HasRadiations(experimental)) return;
    // A negative index becomes a huge unsigned value, so the single upper check rejects it too.
    const auto line = static_cast<std::size_t>(info.RadiationIndex);
    if (line >= experimental.Radiations.size() || !experimental.Radiations[line]) return;
    const double lambda = experimental.Radiations[line]->Values[0];
    const double theta = info.X / 2 * DegToRad;
    // This is the difference of 2 sin θ / λ between the ends of the interval. H is in 2θ, so each
    // end lies H/4 from θ. With λ = 1.5, 2θ = 60° and H = 0.1° it gives about 0.00101, and a
    // negative H gives a negative HS.
    info.HS = 4 * std::cos(theta) * std::sin(info.H / 4 * DegToRad) / lambda;
}

ProfileBase::Complex ShiftFT::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                               const CarrierReflection*, const ProfileInfo& info, double L) const
{
    const double phi = 2 * Pi * info.HS * L;
    return {std::cos(phi), -std::sin(phi)};
}

const IdentifierTable* SplitFT::ParametersIdentifier() const
{
    static const IdentifierTable table{{"deltax"}};
    return &table;
}

void SplitFT::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                        ProfileInfo& info) const
{
    if (HasRadiations(experimental)) info.HS = info.H;
}

ProfileBase::Complex SplitFT::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                               const CarrierReflection*, const ProfileInfo& info, double L) const
{
    const double a = info.HS * L;
    // The imaginary part peaks at 1/2 in size where |a| = 1 and fades on both sides.
    return {1.0, -a / (1 + a * a)};
}

}  // namespace Dovrakel::Objects::Profiles
