/*
 * Computes the Fourier-space damping of a peak by direction-dependent microstrain, for two
 * parametrisations that differ mainly in how the contrast factor C is obtained. CalculeHS has to
 * run first: it puts the two strain parameters in ShapeValuesS, and the record's EtaFT is then
 * read as C. VerifyInfo and CalculeProfileFT work only from that record, plus the reflection's
 * d-spacing, so both classes can share one StrainTransform. Missing inputs travel as NaN through
 * the arithmetic until VerifyInfo records them against the parameter concerned.
 */
#include "profiles/MicrostrainFourier.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "foundation/NumberFormat.h"
#include "profiles/DislocationMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
// −2π², since π² ≈ 9.8696; the minus sign is held here, so the exponent in StrainTransform carries
// none of its own.
constexpr double MinusTwoPiSquared = -19.739208802178716;

using P = PropertyType;
using Plinthos::Numbers::Format;

// A short list yields NaN instead of an out-of-range read, so an absent parameter surfaces in
// VerifyInfo.
double At(const std::vector<double>& values, std::size_t k) { return k < values.size() ? values[k] : NaN; }

// The parameters that the checks name: p0, p1 and the fourth (the second
// es of MICROSTRAINPAH, e2 of MICROSTRAINWUAH).
constexpr std::size_t First = 0;
constexpr std::size_t Second = 1;
constexpr std::size_t Fourth = 3;

// The texts of the checks on p0 and p1 that both classes share; `joint` is
// what stands before the peak text.
std::string FirstNaN(const std::string& word, double p0, const std::string& joint, const ProfileInfo& info)
{
    return "The first parameter of " + word + " could not be NaN. Current " + Format(p0, "G4") + joint +
           info.PeakToString();
}

std::string SecondNaN(const std::string& word, double p1, const std::string& joint, const ProfileInfo& info)
{
    return "The second parameter of " + word + " could not be NaN. Current " + Format(p1, "G4") + joint +
           info.PeakToString();
}

std::string BothZero(const std::string& word, double p0, double p1, const std::string& joint, const ProfileInfo& info)
{
    return "The first and second parameters of " + word + " could not be simunateously zero. Current " +
           Format(p0, "G4") + " and " + Format(p1, "G4") + joint + info.PeakToString();
}

}  // namespace

// ---------------------------------------------------------------- MicrostrainPAH

const SignatureTable* MicrostrainPAH::ParametersType() const
{
    // Three decimals are the least accepted; the exact count depends on the Laue class, which a
    // fixed signature can't express, so CalculeHS checks it separately.
    static const SignatureTable table{std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::MoreOfLast}};
    return &table;
}

const IdentifierTable* MicrostrainPAH::ParametersIdentifier() const
{
    static const IdentifierTable table{{"alpha", "beta", "es"}};
    return &table;
}

const ParameterTable<BoundEntry>* MicrostrainPAH::ParameterMin() const
{
    // Only the first es is bounded; the later ones are free.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 0, true}, {0.0, 1, true}, {0.0, 2, true}}};
    return &table;
}

ProfileBase::Complex MicrostrainPAH::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                      const CarrierReflection* reflection, const ProfileInfo& info,
                                                      double L) const
{
    // Works because CalculeHS of both classes leaves [p0, p1] in the same slots of the record.
    return MicrostrainWUAH::StrainTransform(reflection, info, L);
}

void MicrostrainPAH::VerifyParametersAmount(std::uint8_t laueIndex) const
{
    VerifyPopaAmount(laueIndex, 2, "alpha, beta");
}

void MicrostrainPAH::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                               const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    if (!AllowShift(phase)) return;
    VerifyParametersAmount(LaueOf(phase));
    // The count check returns nothing, so the cancel state is asked again before any parameter is
    // read.
    if (IsCancelled()) return;
    // Must precede the writes below, which index two elements that have to exist already.
    ShapeConstants(info, 2);
    const std::vector<double> v = PeakValues(experimental, reflection);
    info.ShapeValuesS[0] = At(v, 0);
    info.ShapeValuesS[1] = At(v, 1);
    // The 2 skips alpha and beta: the contrast coefficients start at index 2 of v.
    PopaContrast(phase, reflection, v, 2, info);
}

void MicrostrainPAH::VerifyInfo(ProfileInfo& info) const
{
    const std::string word = ObjectClass();
    const double c = info.EtaFT;
    const double p0 = At(info.ShapeValuesS, 0);
    const double p1 = At(info.ShapeValuesS, 1);
    // NaN compares false with everything, so it needs its own test. C = 0 passes here, unlike in
    // MICROSTRAINWUAH, and gives a transform of 1, meaning no broadening.
    if (c < 0.0 || std::isnan(c))
        RecordAgainst(2210,
                      "Contrast factor can not be negative or NaN. Current " + Format(c, "G4") + " for " +
                          info.PeakToString(),
                      {Fourth});
    if (std::isnan(p0)) RecordAgainst(2210, FirstNaN(word, p0, " for peak ", info), {First});
    if (std::isnan(p1)) RecordAgainst(2210, SecondNaN(word, p1, " for peak ", info), {Second});
    if (p0 == 0.0 && p1 == 0.0) RecordAgainst(2210, BothZero(word, p0, p1, " for peak ", info), {First, Second});
}

// ---------------------------------------------------------------- MicrostrainWUAH

const SignatureTable* MicrostrainWUAH::ParametersType() const
{
    static const SignatureTable table{std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal}};
    return &table;
}

const IdentifierTable* MicrostrainWUAH::ParametersIdentifier() const
{
    static const IdentifierTable table{{"A", "B", "e1", "e2"}};
    return &table;
}

const ParameterTable<BoundEntry>* MicrostrainWUAH::ParameterMin() const
{
    // e2 has no entry, so it may be negative and C can still drop to zero or below: e1 = 0.3, e2 =
    // −1.2 and H² = 0.25 give C = 0. VerifyInfo catches that.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 0, true}, {0.0, 1, true}, {0.0, 2, true}}};
    return &table;
}

ProfileBase::Complex MicrostrainWUAH::StrainTransform(const CarrierReflection* reflection, const ProfileInfo& info,
                                                      double L)
{
    // At L = 0 the amplitude is exactly 1 whatever the parameters; returning early keeps it so
    // even with a null reflection or NaN values.
    if (L == 0.0) return Shifted(1.0, info, L);
    const double p0 = At(info.ShapeValuesS, 0);
    const double p1 = At(info.ShapeValuesS, 1);
    const double inverse = 1.0 / (reflection != nullptr ? reflection->DReflection : NaN);
    // Example: d = 2, C = 0.25, p0 = 0.01, p1 = 0, L = 10 gives 0.25 · (−19.739) · 0.25 · 0.1 ≈
    // −0.123, so a ≈ 0.884. The p0 term keeps the sign of L, so the decay holds for L ≥ 0.
    const double a = std::exp(inverse * inverse * MinusTwoPiSquared * info.EtaFT * (p0 * L + p1 * L * L));
    return Shifted(a, info, L);
}

ProfileBase::Complex MicrostrainWUAH::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                       const CarrierReflection* reflection, const ProfileInfo& info,
                                                       double L) const
{
    return StrainTransform(reflection, info, L);
}

void MicrostrainWUAH::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    if (!RequireCubic(phase)) return;
    ShapeConstants(info, 2);
    const std::vector<double> v = PeakValues(experimental, reflection);
    info.ShapeValuesS[0] = At(v, 0);
    info.ShapeValuesS[1] = At(v, 1);
    const bool indexed = reflection != nullptr && reflection->HKL.has_value();
    // Without indices H² is NaN, which makes C NaN even when e2 is 0, and VerifyInfo then records
    // 2210.
    const double h2 = indexed ? DislocationMethods::DislocationH2(*reflection->HKL) : NaN;
    info.HeightLeft = 1.0;
    info.HeightRight = h2;
    info.EtaFT = At(v, 2) + At(v, 3) * h2;
}

void MicrostrainWUAH::VerifyInfo(ProfileInfo& info) const
{
    const std::string word = ObjectClass();
    const double c = info.EtaFT;
    const double p0 = At(info.ShapeValuesS, 0);
    const double p1 = At(info.ShapeValuesS, 1);
    if (std::isnan(c) || c <= 0.0)
        RecordAgainst(std::isnan(c) ? 2210 : 2220,
                      "Contrast factor of " + word + " must be more than zero. Current " + Format(c, "G4") + " for " +
                          info.PeakToString(),
                      {Fourth});
    if (std::isnan(p0)) RecordAgainst(2210, FirstNaN(word, p0, " for ", info), {First});
    if (std::isnan(p1)) RecordAgainst(2210, SecondNaN(word, p1, " for ", info), {Second});
    // With both at zero the exponent vanishes and the peak would get no strain broadening at all.
    // A NaN fails these comparisons, so it is reported only by the checks above.
    if (p0 == 0.0 && p1 == 0.0) RecordAgainst(2210, BothZero(word, p0, p1, " for ", info), {First, Second});
}

}  // namespace Dovrakel::Objects::Profiles
