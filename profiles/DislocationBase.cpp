/*
 * Does the per-peak work shared by the direction-dependent Fourier terms and holds their shift
 * child. For each peak the base sequence runs first, then the child combines the weights in
 * HeightLeft and HeightRight with s1 and s2 into Asymmetry, which Shifted later reads as the phase
 * of the transform. PopaContrast supplies those weights together with the contrast factor in
 * EtaFT. The child's values come from a cache filled by its PreCalcule when they need no peak, so
 * that call has to be repeated before a changed value shows in the shift.
 */
#include "profiles/DislocationBase.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "language/CarrierPhase.h"
#include "foundation/NumberFormat.h"
#include "language/math/DiffractionMethods.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/WordText.h"
#include "profiles/DislocationMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
constexpr double Pi = 3.141592653589793;
// Lies outside the Laue indices and axis codes that DislocationMethods handles, so a term without
// a phase ends in a NaN invariant and not in that of some real class.
constexpr std::uint8_t NoCode = 255;

// The cast also covers an empty holder and a property of another type: both give null, which
// callers skip or turn into NaN.
Math::Nodes::Node* DecimalNode(const std::unique_ptr<PropertyBase>& holder)
{
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder.get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- DislocationBase

bool DislocationBase::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // A record without a word compares as the empty string and so is left to the caller.
    if (ToUpperAscii(record.Word.value_or("")) != DislocationShift::Keyword) return false;
    ProcessSingleChild<DislocationShift>(0, record);
    return true;
}

void DislocationBase::PreCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                     const CarrierReflection* reflection, ProfileInfo& info) const
{
    // Has to precede the child: CalculeShift reads the weights of this same record, and run
    // earlier it would combine those of the previous peak.
    ProfileBase::PreCalculeConv(experimental, phase, reflection, info);
    if (const DislocationShift* shift = get_DislocationShift()) shift->CalculeShift(info);
}

void DislocationBase::CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo& info) const
{
    info.Area = NaN;
}

void DislocationBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo& info) const
{
    info.Beta = NaN;
}

void DislocationBase::CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                  ProfileInfo& info) const
{
    info.Fwhm = NaN;
}

DislocationShift* DislocationBase::get_DislocationShift() const
{
    // Only slot 0 is looked at, the slot ProcessChildren fills; the cast gives null when that slot
    // is empty.
    return Children.empty() ? nullptr : dynamic_cast<DislocationShift*>(Children[0].get());
}

std::uint8_t DislocationBase::LaueOf(const CarrierPhase* phase) { return phase != nullptr ? phase->LaueIndex : NoCode; }

std::uint8_t DislocationBase::AxisOf(const CarrierPhase* phase)
{
    return phase != nullptr ? phase->LatticeSetting : NoCode;
}

bool DislocationBase::IsCubic(const CarrierPhase* phase)
{
    const std::uint8_t laue = LaueOf(phase);
    // These are MMinus3 and MMinus3M in the enumeration of DislocationMethods.cpp. A missing phase
    // reads 255 and so counts as not cubic.
    return laue == 9 || laue == 10;
}

// For δ = 0.01 and L = 25, φ = 2 · 0.01 · π · 25 = π/2, so the real part vanishes and the result
// is (0, −A). A NaN δ fails the comparison with 0 and makes both parts NaN.
ProfileBase::Complex DislocationBase::Shifted(double magnitude, const ProfileInfo& info, double L)
{
    const double delta = info.Asymmetry;
    if (delta == 0.0) return {magnitude, 0.0};
    const double phi = 2.0 * delta * Pi * L;
    return {magnitude * std::cos(phi), -(magnitude * std::sin(phi))};
}

std::vector<double> DislocationBase::PeakValues(const CarrierExperimental& experimental,
                                                const CarrierReflection* reflection) const
{
    const auto count = static_cast<std::size_t>(get_CountDecimalParamters());
    std::vector<double> values(count);
    for (std::size_t k = 0; k < count; ++k) values[k] = ParameterValue(k, experimental, reflection);
    return values;
}

void DislocationBase::ShapeConstants(ProfileInfo& info, std::size_t n)
{
    // When the length already fits, the numbers of the previous peak stay in place, so the caller
    // has to write all n of them.
    if (info.ShapeValuesS.size() != n) info.ShapeValuesS.assign(n, NaN);
    info.HS = NaN;
}

bool DislocationBase::RequireCubic(const CarrierPhase* phase) const
{
    if (IsCubic(phase)) return true;
    pools()->ErrorsWrite(Line(), 2220, ObjectClass(),
                         "The profile " + ObjectClass() + " only can be used for cubic structure.");
    return false;
}

bool DislocationBase::AllowShift(const CarrierPhase* phase) const
{
    // A term without the child passes on any phase; with the child, a missing phase is refused
    // like a non-cubic one.
    if (IsCubic(phase) || get_DislocationShift() == nullptr) return true;
    pools()->ErrorsWrite(Line(), 2220, ObjectClass(), "The DislocationShift only can be used for cubic structure.");
    return false;
}

// For Laue index 10 the table asks for 2 coefficients, so with fixed = 2 a term with 5 parameters
// is recorded because 4 are expected. The mismatch is only recorded; the caller gets no result to
// branch on.
void DislocationBase::VerifyPopaAmount(std::uint8_t laueIndex, std::size_t fixed, std::string_view names) const
{
    const std::size_t n = DislocationMethods::AmountParameterPopa(laueIndex);
    const std::size_t count = Parameters ? Parameters->size() : 0;
    if (count == fixed + n) return;
    const std::string symbol(Math::DiffractionMethods::GetLaueString(laueIndex).value_or(""));
    pools()->ErrorsWrite(Line(), 1132, ObjectClass(),
                         "\"" + symbol + "\" Laue group accepts " + std::to_string(fixed + n) + " parameters: " +
                             std::string(names) + " + " + std::to_string(n) + " contrast factor parameters");
}

void DislocationBase::PopaContrast(const CarrierPhase* phase, const CarrierReflection* reflection,
                                   const std::vector<double>& values, std::size_t fixed, ProfileInfo& info) const
{
    const std::optional<MillerIndices> hkl = reflection != nullptr ? reflection->HKL : std::nullopt;
    // Zero weights make δ zero for finite s1 and s2, so on a non-cubic phase the child leaves the
    // transform real.
    if (get_DislocationShift() != nullptr && IsCubic(phase)) {
        info.HeightLeft = hkl ? DislocationMethods::DislocationH1Popa(*hkl) : NaN;
        info.HeightRight = hkl ? DislocationMethods::DislocationH2Popa(*hkl) : NaN;
    } else {
        info.HeightLeft = 0.0;
        info.HeightRight = 0.0;
    }
    // This return also covers a null reflection, which has no indices either; the code below
    // dereferences it.
    if (!hkl) {
        info.EtaFT = NaN;
        return;
    }
    // With too few values the span is empty; each coefficient then reads as NaN and so does the
    // contrast factor.
    const std::span<const double> coefficients =
        values.size() > fixed ? std::span<const double>(values).subspan(fixed) : std::span<const double>();
    const double d = reflection->DReflection;
    const double a = phase != nullptr ? phase->get_A() : NaN;
    const double ratio = d / a;
    const double ratio2 = ratio * ratio;
    // The fourth power of d/a cancels the fourth degree of the invariant in the indices. For a
    // cubic cell with a = 4, reflection (2 0 0) has d = 2 and a ratio of 0.5; with E0 = 0.3 the
    // invariant is 0.3 · 16 = 4.8, and 4.8 · 0.0625 gives back 0.3.
    info.EtaFT = DislocationMethods::InvariantPopa(*hkl, coefficients, LaueOf(phase), AxisOf(phase)) * (ratio2 * ratio2);
}

void DislocationBase::RecordAgainst(std::int32_t code, const std::string& text,
                                    std::initializer_list<std::size_t> parameters) const
{
    std::vector<Math::Nodes::Node*> nodes;
    // Parameters that hold no Decimal node are skipped too. The list may end up empty; the error
    // is recorded all the same.
    for (const std::size_t k : parameters)
        if (Parameters && k < Parameters->size())
            if (Math::Nodes::Node* node = DecimalNode((*Parameters)[k])) nodes.push_back(node);
    pools()->AddErrorNode(TerminalLevel(), Line(), code, ObjectClass(), text, &nodes, false);
}

// ---------------------------------------------------------------- DislocationShift

const SignatureTable* DislocationShift::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* DislocationShift::ParametersIdentifier() const
{
    static const IdentifierTable table{{"s1", "s2"}};
    return &table;
}

// The flags are cleared first so that a repeated call does not keep the dependence of earlier
// parameters. Without parameters CanCalculateBefore ends up true.
void DislocationShift::AfterProcess()
{
    IsXPeakDependent = false;
    IsHKLDependent = false;
    if (Parameters) {
        for (const auto& parameter : *Parameters) {
            if (IsXPeakDependent && IsHKLDependent) break;
            const Math::Nodes::Node* node = DecimalNode(parameter);
            if (node == nullptr) continue;
            IsXPeakDependent = IsXPeakDependent || node->get_IsXPeakDependent();
            IsHKLDependent = IsHKLDependent || node->get_IsHKLDependent();
        }
    }
    CanCalculateBefore = !IsXPeakDependent && !IsHKLDependent;
}

void DislocationShift::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    if (!Parameters || Parameters->empty() || !CanCalculateBefore) return;
    // The length is adjusted only when it differs; the loop overwrites each entry anyway, with NaN
    // where a parameter has no node.
    if (ParametersValue.size() != Parameters->size()) ParametersValue.assign(Parameters->size(), 0.0);
    for (std::size_t k = 0; k < Parameters->size(); ++k) {
        Math::Nodes::Node* node = DecimalNode((*Parameters)[k]);
        ParametersValue[k] = node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
    }
}

void DislocationShift::CalculeShift(ProfileInfo& info) const
{
    if (!Parameters || Parameters->empty()) {
        info.Asymmetry = 0.0;
        return;
    }
    // A value that is not supplied stays NaN and makes δ NaN even against a zero weight.
    double s[2] = {NaN, NaN};
    for (std::size_t k = 0; k < 2 && k < Parameters->size(); ++k) {
        // The size test covers a call made before PreCalcule, when the cache is still empty; the
        // node is then evaluated on the spot.
        if (CanCalculateBefore && k < ParametersValue.size()) {
            s[k] = ParametersValue[k];
        } else {
            Math::Nodes::Node* node = DecimalNode((*Parameters)[k]);
            s[k] = node != nullptr ? node->GetValue(nullptr, nullptr, nullptr) : NaN;
        }
    }
    // For (1 1 0) the Popa weights are 2 and 1, so s1 = 0.001 and s2 = 0.002 give δ = 0.002 +
    // 0.002 = 0.004.
    info.Asymmetry = s[0] * info.HeightLeft + s[1] * info.HeightRight;
    VerifyInfo(info);
}

// The error is tied to the node of the first parameter, whichever value or weight made δ NaN.
void DislocationShift::VerifyInfo(const ProfileInfo& info) const
{
    if (!std::isnan(info.Asymmetry)) return;
    std::vector<Math::Nodes::Node*> nodes;
    if (Parameters && !Parameters->empty())
        if (Math::Nodes::Node* node = DecimalNode((*Parameters)[0])) nodes.push_back(node);
    pools()->AddErrorNode(TerminalLevel(), Line(), 2220, ObjectClass(),
                          "DislocationShift is " + Plinthos::Numbers::Format(info.Asymmetry, "G4") + " for " +
                              info.PeakToString(),
                          &nodes, false);
}

}  // namespace Dovrakel::Objects::Profiles
