/*
 * Computes the preferred-orientation factor of a reflection as k times a spherical-harmonic sum.
 * SetSymmetry gives the shared harmonic set its symmetry and term list, PreCalcule then evaluates
 * the coefficients and the specimen angle, and CalculeIntensity combines these with the phase's
 * metric matrices. The term list and the coefficient vector must have the same length, one more
 * than the written parameters. A NaN in K or SpecimenAngle means that the value is evaluated when
 * a reflection is at hand.
 */
#include "diffraction/POSphericalHarmonic.h"

#include <cmath>
#include <limits>
#include <string>

#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/CarrierPhase.h"
#include "language/CarrierReflection.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Diffraction {

namespace {
using Plinthos::NaN;
}

const SignatureTable* POSphericalHarmonic::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::MoreOfLast}};
    return &table;
}

const IdentifierTable* POSphericalHarmonic::ParametersIdentifier() const
{
    static const IdentifierTable table{{"cs"}};
    return &table;
}

const std::vector<PropertyType>* POSphericalHarmonic::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Decimal, PropertyType::Decimal};
    return &types;
}

const std::vector<std::string>* POSphericalHarmonic::PropertyNames() const
{
    static const std::vector<std::string> names{"k", "SpecimenAngle"};
    return &names;
}

const std::vector<ValueEntry>* POSphericalHarmonic::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{{1.0, KProperty}, {0.0, SpecimenAngleProperty}};
    return &defaults;
}

const std::vector<BoundEntry>* POSphericalHarmonic::PropertyMin() const
{
    // Entries are tied to a property by the index they carry, not by their place in the list; that
    // is why the maximum table can hold the angle alone and leave k without an upper limit.
    static const std::vector<BoundEntry> bounds{{0.0, KProperty, false}, {0.0, SpecimenAngleProperty, true}};
    return &bounds;
}

const std::vector<BoundEntry>* POSphericalHarmonic::PropertyMax() const
{
    static const std::vector<BoundEntry> bounds{{360.0, SpecimenAngleProperty, true}};
    return &bounds;
}

// Gives null for a slot that is missing or not a decimal, so callers test the result before
// evaluating it.
Node* POSphericalHarmonic::PropertyNode(PropertyIndex index) const
{
    if (Properties.size() <= static_cast<std::size_t>(index)) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(Properties[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

Node* POSphericalHarmonic::get_nK() const { return PropertyNode(KProperty); }

std::size_t POSphericalHarmonic::CountCoefficients() const { return Parameters ? Parameters->size() : 0; }

Node* POSphericalHarmonic::Coefficient(std::size_t index) const
{
    if (index >= CountCoefficients()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

// Without a Laue class the error is written and the symmetry set earlier stays untouched.
void POSphericalHarmonic::SetSymmetry(std::optional<std::uint8_t> laueCode, std::uint8_t latticeIndex,
                                      std::uint8_t axisChoice)
{
    if (!laueCode) {
        pools()->ErrorsWrite(Line(), 4120, ObjectClass(), "It is necessary Laue symmetry group");
        return;
    }
    // Stored before the term list is built, because processSHParameters names the group in its
    // error text.
    LaueCode = laueCode;
    if (!HarmonicSet) HarmonicSet = std::make_shared<Math::SHJarvinen>();
    HarmonicSet->LaueIndex = *laueCode;
    HarmonicSet->LatticeIndex = latticeIndex;
    HarmonicSet->AxisChoice = axisChoice;
    processSHParameters();
    // If the run is cancelled, the AxisChoice member, which CalculeIntensity passes on, keeps its
    // earlier value although the harmonic set already holds the new one.
    if (pools()->get_IsCancel()) return;
    AxisChoice = axisChoice;
}

void POSphericalHarmonic::processSHParameters()
{
    if (!HarmonicSet) HarmonicSet = std::make_shared<Math::SHJarvinen>();
    // The constant term is not written by the user, so one is added to the count here and taken
    // off again in the message: a build that needs 5 terms asks for 4 parameters.
    const auto build = HarmonicSet->ProcessIndexFromLaue(static_cast<int>(CountCoefficients()) + 1);
    if (build.IsSuccess) return;
    const auto symbol = LaueCode ? Math::DiffractionMethods::GetLaueString(*LaueCode) : std::nullopt;
    pools()->ErrorsWrite(Line(), 1132, ObjectClass(),
                         "Spherical harmonic for Laue group \"" + std::string(symbol.value_or("")) + "\" of order " +
                             std::to_string(build.Order) + " must have " + std::to_string(build.Terms - 1) +
                             " parameters");
}

// Leaves Coefficients with the constant 1 first and the written values after it, so written
// coefficient i sits at i + 1. Four parameters give five values. A coefficient without an
// expression becomes NaN, which carries through the sum instead of passing as zero.
void POSphericalHarmonic::PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection)
{
    if (pools()->get_IsCancel()) return;
    PreferredOrientationBase::PreCalcule(data, reflection);
    const std::size_t n = CountCoefficients();
    // The first call only allocates and relies on SetSymmetry for the term list. A later change in
    // the number of parameters rebuilds the list first, since the harmonic set and the vector must
    // agree in length.
    if (!Coefficients) {
        Coefficients.emplace(n + 1);
    } else if (Coefficients->size() != n + 1) {
        processSHParameters();
        if (pools()->get_IsCancel()) return;
        Coefficients.emplace(n + 1);
    }
    (*Coefficients)[0] = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        Node* c = Coefficient(i);
        (*Coefficients)[i + 1] = c != nullptr ? c->GetValue(data, reflection, nullptr) : NaN;
    }
    // A defaulted angle is taken as 0 without evaluating its expression. A written one may come
    // out as NaN here, for instance when it depends on the reflection, and CalculeIntensity then
    // evaluates it again.
    const bool written = Properties.size() > SpecimenAngleProperty && Properties[SpecimenAngleProperty] &&
                         !Properties[SpecimenAngleProperty]->IsDefault();
    Node* angle = PropertyNode(SpecimenAngleProperty);
    SpecimenAngle = written && angle != nullptr ? angle->GetValue(data, reflection, nullptr) : 0.0;
}

void POSphericalHarmonic::KError(double k) const
{
    pools()->AddErrorNode(4, Line(), 2220, ObjectClass(),
                          "The k property of POSphericalHarmonic must be more than zero. Current: " +
                              Plinthos::Numbers::ShortestText(k),
                          get_nK());
}

void POSphericalHarmonic::CalculeYc()
{
    throw NotImplementedException("A preferred-orientation model adds nothing to a pattern");
}

// Returns 0 without a reflection or its indices, the neutral factor 1 before the coefficients
// exist, and NaN when k, the cell matrices or the harmonic set cannot be used. The checks run in
// this order, so a bad k is not reported while there are no coefficients.
double POSphericalHarmonic::CalculeIntensity(const CarrierToCalcule* data, const CarrierPhase* phase,
                                             const CarrierReflection* reflection) const
{
    if (reflection == nullptr || !reflection->HKL) return 0.0;
    if (!Coefficients || Coefficients->empty()) return 1.0;
    // Values that depend on the reflection stay local: many reflections are evaluated at once.
    double omega = SpecimenAngle;
    if (std::isnan(omega)) {
        Node* angle = PropertyNode(SpecimenAngleProperty);
        omega = angle != nullptr ? angle->GetValue(data, reflection, nullptr) : NaN;
    }
    double k = K;
    Node* kNode = get_nK();
    // K is evaluated here only if it is NaN; a number already present is used as it is, so most
    // calls need no expression work for k.
    if (std::isnan(k) && kNode != nullptr) k = kNode->GetValue(data, reflection, nullptr);
    if (std::isnan(k) || !(k > 0.0)) {
        KError(k);
        return NaN;
    }
    if (phase == nullptr || !phase->G || !phase->GStar || !HarmonicSet) return NaN;
    const std::array<int, 3> hkl{(*reflection->HKL)[0], (*reflection->HKL)[1], (*reflection->HKL)[2]};
    const double f = HarmonicSet->CalculeSH(hkl, *Coefficients, *phase->G, *phase->GStar, AxisChoice, omega,
                                            reflection->DReflection);
    // A negative or NaN sum is reported together with the expressions that may have caused it, and
    // is returned without the factor k.
    if (std::isnan(f) || f < 0.0) {
        std::vector<Node*> causes;
        for (std::size_t i = 1; i < CountCoefficients(); ++i) causes.push_back(Coefficient(i));
        pools()->AddErrorNode(4, Line(), 2220, ObjectClass(),
                              "The preferred orientation must be more than 0. " + reflection->PeakToString() +
                                  " has PO equal " + Plinthos::Numbers::Format(f, "G6"),
                              &causes, false);
        return f;
    }
    return k * f;
}

}  // namespace Dovrakel::Objects::Diffraction
