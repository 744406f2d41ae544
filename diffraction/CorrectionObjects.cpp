/*
 * Describes three correction objects through static tables of parameter types, names, bounds and
 * defaults, and hands out their expressions by position. The tables and the getters share one
 * numbering, so a parameter moved in a signature must move in its identifier row, its bounds and
 * its getter as well. Only the scattering factor works on its input: it turns the written symbol
 * into an atomic number when it is verified.
 */
#include "diffraction/CorrectionObjects.h"

#include <limits>

#include "crystal/AtomicWeight.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Diffraction {

// ---- CAPILLARY ----

const SignatureTable* Capillary::ParametersType() const
{
    // Two forms are accepted, one number or three. The identifier, minimum and denied-value tables
    // below hold one row for each form in this same order, so a new form needs a row in each of
    // them.
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::Decimal},
        std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* Capillary::ParametersIdentifier() const
{
    static const IdentifierTable table{{"mur"}, {"mur", "displ", "dispv"}};
    return &table;
}

const ParameterTable<BoundEntry>* Capillary::ParameterMin() const
{
    // Both rows bound parameter 0 only; the displacement terms get no lower limit here.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}},
                                                  std::vector<BoundEntry>{{0.0, 0, false}}};
    return &table;
}

const ParameterTable<ValueEntry>* Capillary::ParameterDeny() const
{
    // An infinite mur has no absorption factor: the Sabine integrals need a finite μR.
    static const ValueEntry infinite{std::vector<double>{std::numeric_limits<double>::infinity()}, 0};
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{infinite}, std::vector<ValueEntry>{infinite}};
    return &table;
}

const std::vector<PropertyType>* Capillary::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Boolean, PropertyType::Boolean};
    return &types;
}

const std::vector<std::string>* Capillary::PropertyNames() const
{
    static const std::vector<std::string> names{"EnableIntensity", "EnableShift"};
    return &names;
}

const std::vector<ValueEntry>* Capillary::PropertyDefault() const
{
    // The absorption shift is an empirical curve for one ratio of capillary to
    // goniometer radius (about 0.03): a script turns it on for that geometry.
    static const std::vector<ValueEntry> defaults{{true, EnableIntensity}, {false, EnableShift}};
    return &defaults;
}

Node* Capillary::get_MuR() const { return GetParameterNode(0); }
Node* Capillary::get_DispL() const { return GetParameterNode(1); }
Node* Capillary::get_DispV() const { return GetParameterNode(2); }

// Returns the caller's fallback when the property slot is missing, holds something other than a
// boolean, or holds a null value. The fallbacks passed below, true for intensity and false for
// shift, repeat PropertyDefault; change both together, or a missing slot and a defaulted one would
// give different answers.
bool Capillary::Switch(PropertyIndex index, bool unwritten) const
{
    if (Properties.size() <= static_cast<std::size_t>(index)) return unwritten;
    const auto* value = dynamic_cast<const PropertyBoolean*>(Properties[index].get());
    if (value == nullptr || value->IsNull()) return unwritten;
    return value->get_Value();
}

bool Capillary::get_IsIntensityCorrect() const { return Switch(EnableIntensity, true); }
bool Capillary::get_IsShiftCorrect() const { return Switch(EnableShift, false); }

// ---- SHIFTPOLYNOMIALTAN ----

const SignatureTable* ShiftPolynomialTan::ParametersType() const
{
    // The single name in the identifier table stands for the whole open-ended row of coefficients.
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::MoreOfLast}};
    return &table;
}

const IdentifierTable* ShiftPolynomialTan::ParametersIdentifier() const
{
    static const IdentifierTable table{{"coefficient"}};
    return &table;
}

// The result keeps one entry per parameter, so an entry's index is also the power order of its
// coefficient. A missing parameter list gives nullopt, while an empty one gives an empty vector.
std::optional<std::vector<Node*>> ShiftPolynomialTan::GetCoefficents() const
{
    if (!Parameters) return std::nullopt;
    std::vector<Node*> coefficients;
    for (std::size_t i = 0; i < Parameters->size(); ++i) coefficients.push_back(GetParameterNode(i));
    return coefficients;
}

// ---- SCATTERINGFACTOR ----

const SignatureTable* ScatteringFactor::ParametersType() const
{
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::String, PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* ScatteringFactor::ParametersIdentifier() const
{
    static const IdentifierTable table{{"atomSymb", "fn1", "fn2"}};
    return &table;
}

// An absent list, an empty list and a null first parameter all leave the symbol empty, so they end
// in the same error as a blank text. Each failure writes one error and leaves Z as it was.
void ScatteringFactor::VerifyProcess()
{
    std::string symbol;
    if (Parameters && !Parameters->empty() && (*Parameters)[0]) symbol = (*Parameters)[0]->ToString();
    if (IsBlank(symbol)) {
        pools()->ErrorsWrite(Line(), 2410, ObjectClass(), "String file name is empty");
        return;
    }
    // The lookup gets capitals only, so "fe" and "Fe" are both searched as "FE".
    const std::string upper = ToUpperAscii(symbol);
    if (const auto z = Atoms::AtomicWeight::FindZ(upper)) {
        Z = *z;
        return;
    }
    pools()->ErrorsWrite(Line(), 2410, ObjectClass(), "Atomic symbol not recognized: " + upper);
}

void ScatteringFactor::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("A scattering factor is read by its data object, never pre-calculated");
}

void ScatteringFactor::CalculeYc() { throw NotImplementedException("A scattering factor has no pattern"); }

Node* ScatteringFactor::get_Fn1() const { return GetParameterNode(1); }
Node* ScatteringFactor::get_Fn2() const { return GetParameterNode(2); }

}  // namespace Dovrakel::Objects::Diffraction
