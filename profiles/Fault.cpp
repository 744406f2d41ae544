/*
 * Turns a pair of fault probabilities into a separate Fourier transform for each part of a cubic
 * reflection family. GetSubcomponents first sorts the family's members into components by the sum
 * of their indices, and tags each component with this term. For each peak, CalculeHS must then run
 * before the rest: it evaluates the probabilities and stores them in ShapeValuesS, with six
 * derived coefficients in ExtraValues. CalculeProfileFT only reads that record and the
 * reflection's spacing, so it can be called for many L without evaluating the parameters again.
 * VerifyInfo works from the same stored pair and reports values for which the coefficients do not
 * exist.
 */
#include "profiles/Fault.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "foundation/NumberFormat.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Profiles {

namespace {

using Plinthos::NaN;
constexpr double TwoPi = 2.0 * 3.141592653589793;
constexpr double InverseTwoPi = 0.15915494309189535;
constexpr double OneSixth = 0.16666666666666666;
constexpr std::uint8_t LaueCubicM3 = 9;
constexpr std::uint8_t LaueCubicM3M = 10;

// Zero and NaN both count as positive. The transform tests for L = 0 and σ = 0 before it calls
// this, so a zero never has to choose a side there.
double Sign(double value) { return value < 0 ? -1.0 : 1.0; }

// The coefficient B = 3 - 12α - 6β + 12α² - β² of the model.
double FaultB(double alpha, double beta) { return 3 - 12 * alpha - 6 * beta + 12 * alpha * alpha - beta * beta; }

}  // namespace

std::int32_t FaultMethods::CalculeSigmaL0(std::int32_t l0)
{
    // The C++ remainder takes the sign of the dividend, so 3 is added before the second remainder.
    // For L0 = -1 the steps give -1, 2, 2 and hence -1, the opposite of the +1 found for L0 = 1.
    // This antisymmetry is what lets Friedel mates share a component.
    const std::int32_t residue = ((l0 % 3) + 3) % 3;
    return residue == 0 ? 0 : (residue == 1 ? 1 : -1);
}

std::int32_t FaultMethods::Calculeh02(const ReflectionToSubcomponent::Indices& hkl)
{
    // The products are formed in double because the square of an index from 46341 up no longer
    // fits 32 bits. The sum itself must still fit the returned integer.
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    return static_cast<std::int32_t>(std::trunc(h * h + k * k + l * l));
}

std::vector<std::shared_ptr<ReflectionToSubcomponent>> FaultMethods::GetSubcomponents(
    const std::vector<ReflectionToSubcomponent::Indices>& equivalents)
{
    std::vector<std::shared_ptr<ReflectionToSubcomponent>> components;
    for (int pass = 0; pass < 2; ++pass) {
        const std::int32_t sign = pass == 0 ? 1 : -1;
        for (const auto& member : equivalents) {
            const std::int32_t l0 = sign * (member[0] + member[1] + member[2]);
            const std::int32_t sigma = CalculeSigmaL0(l0);
            // Changing the sign of L0 also changes that of σ, so the product is the same for both
            // mates. In {111} the sums 3 and -3 give group 0, while 1 and -1 give group 1, which
            // makes two components. For the same reason the second pass finds a component for
            // every member and only adds to the multiplicities.
            const std::int32_t group = l0 * sigma;
            std::shared_ptr<ReflectionToSubcomponent> found;
            for (const auto& component : components)
                if (component->L0 * component->SigmaL0 == group) {
                    found = component;
                    break;
                }
            if (found) {
                found->Members.push_back(member);
                continue;
            }
            auto component = std::make_shared<ReflectionToSubcomponent>();
            component->HKL = member;
            component->Members.push_back(member);
            component->L0 = l0;
            component->SigmaL0 = sigma;
            components.push_back(std::move(component));
        }
    }
    return components;
}

const SignatureTable* Fault::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* Fault::ParametersIdentifier() const
{
    static const IdentifierTable table{{"faultalpha", "faultbeta"}};
    return &table;
}

const ParameterTable<BoundEntry>* Fault::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, FaultAlpha, true}, {0.0, FaultBeta, true}}};
    return &table;
}

const ParameterTable<BoundEntry>* Fault::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{1.0, FaultAlpha, true}, {1.0, FaultBeta, true}}};
    return &table;
}

std::vector<std::shared_ptr<ReflectionToSubcomponent>> Fault::GetSubcomponents(
    const std::vector<std::array<std::int32_t, 3>>& equivalents) const
{
    auto components = FaultMethods::GetSubcomponents(equivalents);
    // Locking the weak pointer yields null, where shared_from_this would throw, if no shared_ptr
    // owns this term. The components then carry a null Profile.
    const std::shared_ptr<const ProfileBase> self = weak_from_this().lock();
    for (auto& component : components) component->Profile = self;
    return components;
}

void Fault::CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*, ProfileInfo&) const {}

void Fault::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                      const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (phase == nullptr || (phase->LaueIndex != LaueCubicM3 && phase->LaueIndex != LaueCubicM3M)) {
        // Returning here leaves the record as it was, so a fresh one keeps no fault pair, and both
        // VerifyInfo and CalculeProfileFT test for that.
        pools()->ErrorsWrite(Line(), 2220, ObjectClass(), "The Fault model only can be used for FCC structure.");
        return;
    }
    if (info.ShapeValuesS.size() != 2) info.ShapeValuesS.assign(2, NaN);
    info.HS = NaN;
    const double alpha = ParameterValue(FaultAlpha, experimental, reflection);
    const double beta = ParameterValue(FaultBeta, experimental, reflection);
    info.ShapeValuesS[0] = alpha;
    info.ShapeValuesS[1] = beta;

    ReflectionToSubcomponent::Indices hkl{0, 0, 0};
    if (reflection != nullptr && reflection->HKL) hkl = *reflection->HKL;
    const std::int32_t l0 = hkl[0] + hkl[1] + hkl[2];
    const double b = FaultB(alpha, beta);
    // CalculeProfileFT reads these by position: L0, σ, h² + k² + l², the root that divides the
    // sine part, the base of the decay, and √B. Any change of order must be made in both places. A
    // missing reflection leaves the indices at zero, which gives σ = 0 and so an unaffected peak.
    info.ExtraValues.assign(
        {static_cast<double>(l0), static_cast<double>(FaultMethods::CalculeSigmaL0(l0)),
         static_cast<double>(FaultMethods::Calculeh02(hkl)),
         std::sqrt(b + 12 * alpha * beta * (2 - 2 * alpha - beta + alpha * beta)),
         1 - 2 * beta - 3 * alpha * (1 - alpha) * (1 - beta * beta), std::sqrt(b)});
}

ProfileBase::Complex Fault::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                             const CarrierReflection* reflection, const ProfileInfo& info,
                                             double L) const
{
    if (info.ExtraValues.size() < 6 || info.ShapeValuesS.size() < 2) return {NaN, NaN};
    const std::vector<double>& e = info.ExtraValues;
    const double beta = info.ShapeValuesS[1];
    const double d = reflection != nullptr ? reflection->DReflection : NaN;
    // This is 0/0 when all the indices are zero, but the NaN is harmless because σ is then 0 and
    // the function returns before using it.
    const double order = (1 / d) * (e[0] / e[2]) * e[1];

    double a = 1;
    // At L = 0 the amplitude stays 1, which keeps the area of the peak.
    if (!(L == 0 || e[1] == 0 || e[4] == 1)) {
        const double power = std::fabs(0.5 * L * order);
        a = std::isinf(power) && L * e[0] * e[1] < 0 ? 0.0 : std::pow(e[4], power);
    }
    // The sine part changes sign with L while the amplitude does not, so opposite L give conjugate
    // values and the profile stays real. It vanishes for β = 0, leaving a symmetric broadening.
    const double q = (e[1] == 0 || L == 0) ? 0.0 : -a * e[1] * Sign(L) * Sign(e[0]) * beta / e[3];
    // A component whose L0 is a multiple of 3 gets exactly 1 + 0i: the faults neither shift nor
    // broaden it.
    if (e[1] == 0) return {a, q};
    // Without faults √B = √3, whose arctangent is π/3. Divided by 2π this is 1/6, so the shift
    // cancels.
    const double delta = (OneSixth - std::atan(e[5] / (1 - beta)) * InverseTwoPi) * order;
    const double phi = TwoPi * delta * L;
    const double c = std::cos(phi), s = std::sin(phi);
    // This is (a + iq)·exp(-iφ) written out, the broadened and skewed transform moved by the
    // phase.
    return {a * c + q * s, q * c - a * s};
}

std::vector<Math::Nodes::Node*> Fault::ParameterNodes() const
{
    std::vector<Math::Nodes::Node*> nodes;
    if (!Parameters) return nodes;
    for (const auto& parameter : *Parameters)
        if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(parameter.get()))
            if (decimal->get_Value() != nullptr) nodes.push_back(decimal->get_Value());
    return nodes;
}

void Fault::VerifyInfo(ProfileInfo& info) const
{
    if (info.ShapeValuesS.size() != 2) return;
    const double alpha = info.ShapeValuesS[0], beta = info.ShapeValuesS[1];
    const std::vector<Math::Nodes::Node*> nodes = ParameterNodes();
    const auto report = [&](std::int32_t code, const std::string& detail) {
        pools()->AddErrorNode(TerminalLevel(), Line(), code, ObjectClass(), detail, &nodes, false);
    };
    if (alpha < 0) pools()->ErrorsWrite(Line(), 2220, ObjectClass(), "The alpha of Fault must be greater than or equal to zero.");
    if (beta < 0) pools()->ErrorsWrite(Line(), 2220, ObjectClass(), "The beta of Fault must be greater than or equal to zero.");
    // A NaN probability or a pair outside the model's range gives a NaN
    // transform; reported against both parameters so that a refinement can
    // charge the variables behind them.
    if (std::isnan(alpha)) report(2210, "The alpha of Fault is NaN.");
    if (std::isnan(beta)) report(2210, "The beta of Fault is NaN.");
    if (std::isnan(alpha) || std::isnan(beta)) return;
    // Both probabilities can lie between 0 and 1 and still fail: α = β = 0.2 gives B = 3 - 2.4 -
    // 1.2 + 0.48 - 0.04 = -0.16, which has no real root.
    const double b = FaultB(alpha, beta);
    const double e4 = 1 - 2 * beta - 3 * alpha * (1 - alpha) * (1 - beta * beta);
    const double radicand = b + 12 * alpha * beta * (2 - 2 * alpha - beta + alpha * beta);
    if (e4 < 0 || b < 0 || radicand < 0)
        report(2220, "The alpha and beta of Fault are outside the range of the model: Current " +
                         Plinthos::Numbers::Format(alpha, "G4") + " and " + Plinthos::Numbers::Format(beta, "G4") +
                         " for " + info.PeakToString());
}

}  // namespace Dovrakel::Objects::Profiles
