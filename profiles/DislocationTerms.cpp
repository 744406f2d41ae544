#include "profiles/DislocationTerms.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "foundation/NumberFormat.h"
#include "profiles/DislocationMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
constexpr double MinusHalfPi = -1.5707963267948966;

using P = PropertyType;

// A negative contrast factor, or a NaN one (an axis code that the class
// does not know, NaN coefficients, a peak without Miller indices), would
// send a meaningless transform into the pattern without a word.
bool ContrastFails(double c) { return c < 0.0 || std::isnan(c); }

std::string ContrastText(const ProfileInfo& info)
{
    return "Contrast factor can not be negative. Current " + Plinthos::Numbers::Format(info.EtaFT, "G4") +
           " for peak " + Plinthos::Numbers::Format(info.X, "G5");
}

// The contrast parameter (disla, aegde, or the first es) is the fourth.
constexpr std::size_t ContrastParameter = 3;

double At(const std::vector<double>& values, std::size_t k) { return k < values.size() ? values[k] : NaN; }

// [ρ, Re, b²] from the first three parameter values.
void StoreWilkensConstants(const std::vector<double>& values, ProfileInfo& info)
{
    const double b = At(values, 2);
    info.ShapeValuesS[0] = At(values, 0);
    info.ShapeValuesS[1] = At(values, 1);
    info.ShapeValuesS[2] = b * b;
}

}  // namespace

// ---------------------------------------------------------------- Dislocation

const SignatureTable* Dislocation::ParametersType() const
{
    static const SignatureTable table{
        std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal, P::Decimal},
        std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal, P::Decimal, P::Decimal, P::Decimal,
                       P::Decimal},
    };
    return &table;
}

const IdentifierTable* Dislocation::ParametersIdentifier() const
{
    static const IdentifierTable table{
        {"rho", "re", "burgers", "disla", "dislb"},
        {"rho", "re", "burgers", "aegde", "begde", "ascrew", "bscrew", "fracegde"},
    };
    return &table;
}

const ParameterTable<BoundEntry>* Dislocation::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 0, true}, {0.0, 1, false}, {0.0, 2, false}, {0.0, 3, true}},
        std::vector<BoundEntry>{
            {0.0, 0, true}, {0.0, 1, false}, {0.0, 2, false}, {0.0, 3, true}, {0.0, 5, true}, {0.0, 7, true}},
    };
    return &table;
}

const ParameterTable<BoundEntry>* Dislocation::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{std::nullopt, std::vector<BoundEntry>{{1.0, 7, true}}};
    return &table;
}

// Source: Wilkens, phys. stat. sol. (a) 2 (1970) 359–370; the transform in
// the form of Ungár & Borbély, Appl. Phys. Lett. 69 (1996) 3173–3175.
ProfileBase::Complex Dislocation::WilkensTransform(const CarrierReflection* reflection, const ProfileInfo& info,
                                                   double L)
{
    if (L == 0.0) return Shifted(1.0, info, L);
    const std::vector<double>& s = info.ShapeValuesS;
    const double rho = At(s, 0);
    const double re = At(s, 1);
    const double b2 = At(s, 2);
    const double d = reflection != nullptr ? reflection->DReflection : NaN;
    const double q = L / d;
    const double a =
        std::exp(DislocationMethods::WilkensFunctionSimplified(L / re) * (q * q * MinusHalfPi * info.EtaFT * rho * b2));
    return Shifted(a, info, L);
}

ProfileBase::Complex Dislocation::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                   const CarrierReflection* reflection, const ProfileInfo& info,
                                                   double L) const
{
    return WilkensTransform(reflection, info, L);
}

void Dislocation::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                            const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    if (!RequireCubic(phase)) return;
    ShapeConstants(info, 3);
    const std::vector<double> v = PeakValues(experimental, reflection);
    StoreWilkensConstants(v, info);

    const bool indexed = reflection != nullptr && reflection->HKL.has_value();
    const double h2 = indexed ? DislocationMethods::DislocationH2(*reflection->HKL) : NaN;
    info.HeightLeft = 1.0;
    info.HeightRight = h2;

    // Form 1 has no screw values; form 2 whose screw values are both NaN
    // falls back to the edge part alone.
    const double ascrew = At(v, 5);
    const double bscrew = At(v, 6);
    if (std::isnan(ascrew) && std::isnan(bscrew))
        info.EtaFT = At(v, 3) + At(v, 4) * h2;
    else
        info.EtaFT = DislocationMethods::DislocationC(At(v, 3), At(v, 4), ascrew, bscrew, At(v, 7), h2);
}

void Dislocation::VerifyInfo(ProfileInfo& info) const
{
    if (ContrastFails(info.EtaFT)) RecordAgainst(2210, ContrastText(info), {ContrastParameter});
}

// ---------------------------------------------------------------- DislocationPopa

const SignatureTable* DislocationPopa::ParametersType() const
{
    static const SignatureTable table{
        std::vector<P>{P::Decimal, P::Decimal, P::Decimal, P::Decimal, P::MoreOfLast}};
    return &table;
}

const IdentifierTable* DislocationPopa::ParametersIdentifier() const
{
    static const IdentifierTable table{{"rho", "re", "burgers", "es"}};
    return &table;
}

const ParameterTable<BoundEntry>* DislocationPopa::ParameterMin() const
{
    // Only the first es is bounded, as for MICROSTRAINPAH: the cross terms of
    // the invariants take the signs of the cell's reciprocal metric, so an
    // oblique cell's isotropic set has negative ones. The contrast factor
    // itself is checked at every peak (VerifyInfo).
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 0, true}, {0.0, 1, false}, {0.0, 2, false}, {0.0, 3, true}}};
    return &table;
}

const ParameterTable<BoundEntry>* DislocationPopa::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{std::nullopt};
    return &table;
}

ProfileBase::Complex DislocationPopa::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                       const CarrierReflection* reflection, const ProfileInfo& info,
                                                       double L) const
{
    return Dislocation::WilkensTransform(reflection, info, L);
}

void DislocationPopa::VerifyParametersAmount(std::uint8_t laueIndex) const
{
    VerifyPopaAmount(laueIndex, 3, "rho, re, burgers");
}

void DislocationPopa::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    if (!AllowShift(phase)) return;
    VerifyParametersAmount(LaueOf(phase));
    if (IsCancelled()) return;
    ShapeConstants(info, 3);
    const std::vector<double> v = PeakValues(experimental, reflection);
    StoreWilkensConstants(v, info);
    PopaContrast(phase, reflection, v, 3, info);
}

void DislocationPopa::VerifyInfo(ProfileInfo& info) const
{
    if (ContrastFails(info.EtaFT)) RecordAgainst(2210, ContrastText(info), {ContrastParameter});
}

}  // namespace Dovrakel::Objects::Profiles
