/*
 * Gives each peak the widths of a Voigt and evaluates its Fourier transform. A term's CalculeH
 * writes the widths in degrees 2θ to ShapeValues, CalculeHS derives ShapeValuesS from the record,
 * and CalculeProfileFT reads only ShapeValuesS, so they must run in that order for each peak.
 * Area, breadth and the real-space profile are answered with NaN, which cannot be mistaken for a
 * measured value.
 */
#include "profiles/VoigtTerms.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "language/CarrierExperimental.h"
#include "profiles/VoigtianMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
// π² / (4 ln 2), the Gaussian transform's exponent factor.
constexpr double GaussTransform = 3.559707331246876;

}  // namespace

std::array<double, 2> VoigtBase::SplitWidths(double h, double eta)
{
    // At η = 0 the general path would have r infinite and hl = 0, and their product is NaN.
    if (eta == 0.0) return {h, 0.0};
    if (eta == 1.0) return {0.0, h};
    const double r = 1.0 / eta - 1.0;
    const double hl = h / (std::sqrt(r * r + 0.2165975) + 0.5346);
    return {r * hl, hl};
}

void VoigtBase::SetWidths(ProfileInfo& info, double h, double eta)
{
    info.H = h;
    info.Eta = eta;
    const std::array<double, 2> widths = SplitWidths(h, eta);
    // ShapeValues must already have two entries, as nothing here resizes it.
    info.ShapeValues[0] = widths[0];
    info.ShapeValues[1] = widths[1];
}

double VoigtBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 const ProfileInfo&, double) const
{
    return NaN;
}

ProfileBase::Complex VoigtBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                 const CarrierReflection*, const ProfileInfo& info, double L) const
{
    const double g = info.ShapeValuesS[0] * L;
    // The transform is 1 at L = 0 and even in L, hence the absolute value in the Lorentzian part
    // and the zero imaginary part.
    return {std::exp(-GaussTransform * (g * g) - std::numbers::pi * info.ShapeValuesS[1] * std::fabs(L)), 0.0};
}

void VoigtBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, ProfileInfo& info) const
{
    VoigtianMethods::CalculeHSVoigt(experimental, phase, reflection, info);
}

void VoigtBase::CalculeIntensity(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                 const CarrierReflection* reflection, ProfileInfo& info) const
{
    CalculeBeta(experimental, phase, reflection, info);
    CalculeFwhm(experimental, phase, reflection, info);
}

void VoigtBase::CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo& info) const
{
    info.Area = NaN;
}

void VoigtBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo& info) const
{
    info.Beta = NaN;
}

// ---------------------------------------------------------------- VOIGT

const SignatureTable* Voigt::ParametersType() const
{
    using P = PropertyType;
    static const SignatureTable table{std::vector<P>(2, P::Decimal), std::vector<P>(6, P::Decimal),
                                      std::vector<P>(7, P::Decimal)};
    return &table;
}

const IdentifierTable* Voigt::ParametersIdentifier() const
{
    // Rows follow the order of ParametersType and ParameterMin: two, six, then seven parameters.
    static const IdentifierTable table{{"fwhmG", "fwhmL"},
                                       {"gU", "gV", "gW", "gP", "lX", "lY"},
                                       {"vU", "vV", "vW", "vP", "eta0", "eta1", "eta2"}};
    return &table;
}

const ParameterTable<BoundEntry>* Voigt::ParameterMin() const
{
    // Only the two direct widths are bounded; the coefficients of the angular laws may be
    // negative.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, true}, {0.0, 1, true}},
                                                  std::nullopt, std::nullopt};
    return &table;
}

// Source: Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987) 79–83 (H and η
// of the two widths); Caglioti, Paoletti & Ricci, Nucl. Instrum. 3 (1958)
// 223–228 (the Gaussian width's law).
void Voigt::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection* reflection,
                     ProfileInfo& info) const
{
    // The two given widths leave H and η to the pipeline's Voigt sum.
    const auto given = [](ProfileInfo& record, double gaussian, double lorentzian) {
        // H and Eta stay untouched here, unlike in SetWidths.
        record.ShapeValues[0] = gaussian;
        record.ShapeValues[1] = lorentzian;
    };
    VoigtTypeWidths(experimental, reflection, info, given, SetWidths);
}

// ---------------------------------------------------------------- VOIGTWAVELENGTH

void VoigtWavelength::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                               const CarrierReflection* reflection, ProfileInfo& info) const
{
    // Clearing must come first, or it would wipe the widths SetWidths stores.
    BellLaws::ZeroShapeValues(info);
    SetWidths(info, DispersionWidth(experimental, reflection, info.X), ParameterValue(2, experimental, reflection));
}

}  // namespace Dovrakel::Objects::Profiles
