/*
 * Describes a reflection with two decimal parameters and one integer property to the object base,
 * and looks after its profile terms. The description is a set of function-local static tables, so
 * every instance shares them and the returned pointers stay valid. ProcessChildren passes the term
 * list and the first child count to the profile builder; AssignChildrenList later reads both to
 * publish the terms, and the two PreCalcule hooks prepare the terms' nodes after the base has done
 * its own work.
 */
#include "diffraction/ReflectionXIUser.h"

#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/WordText.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using PT = PropertyType;

}  // namespace

const DependenceMask& ReflectionXIUser::Dependences() const { return DependencesDefaultMask; }

const SignatureTable* ReflectionXIUser::ParametersType() const
{
    // One signature of two decimals, in the order of ParameterIndex: x0 at 0, inten at 1. The
    // bound tables and ParameterNode rely on the same positions.
    static const SignatureTable table{Signature{{PT::Decimal, PT::Decimal}}};
    return &table;
}

const ParameterTable<BoundEntry>* ReflectionXIUser::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, X0, false}, {0.0, Inten, false}}};
    return &table;
}

const ParameterTable<BoundEntry>* ReflectionXIUser::ParameterMax() const
{
    // Only x0 has an upper bound, so with ParameterMin it ranges from 0 to 180, while inten is
    // bounded below only.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{180.0, X0, false}}};
    return &table;
}

// The intensity factor may follow the peak's position and spacing.
const ParameterTable<DependenceEntry>* ReflectionXIUser::ParameterDependences() const
{
    static const ParameterTable<DependenceEntry> table{std::vector<DependenceEntry>{
        {DependenceMask{false, true, true, false, false, false, true, true, true}, Inten}}};
    return &table;
}

const std::vector<PropertyType>* ReflectionXIUser::PropertiesType() const
{
    static const std::vector<PropertyType> types{PT::Integer};
    return &types;
}

const std::vector<std::string>* ReflectionXIUser::PropertyNames() const
{
    // Position 0 here matches position 0 in PropertiesType and PropertyMin, and get_Multiplicity
    // reads Properties[0].
    static const std::vector<std::string> names{"Multiplicity"};
    return &names;
}

const std::vector<BoundEntry>* ReflectionXIUser::PropertyMin() const
{
    static const std::vector<BoundEntry> table{BoundEntry{std::int32_t{1}, 0, true}};
    return &table;
}

void ReflectionXIUser::AssignChildrenList()
{
    const auto count = static_cast<std::size_t>(CountChildrenList.at(0));
    // Only ever shortens the list: with 5 terms and a count of 3 the last two are dropped, while a
    // shorter list isn't padded with null terms.
    if (profiles && profiles->size() > count) profiles->resize(count);
    if (profiles)
        ChildrenList.at(0).emplace(profiles->begin(), profiles->end());
    else
        ChildrenList.at(0).reset();
}

// Upper-casing first makes the comparison ignore case, so "PeakXI" sets the flag too.
void ReflectionXIUser::AfterProcess() { isPeakXI = ToUpperAscii(ObjectClass()) == "PEAKXI"; }

bool ReflectionXIUser::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    return Profiles::ProcessProfileMethods::ProfileConstruct(record, profiles, CountChildrenList.at(0),
                                                            Profiles::ProfileBase::OriginReflection);
}

void ReflectionXIUser::PreCalculeNode()
{
    ObjectBase::PreCalculeNode();
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalculeNode();
}

void ReflectionXIUser::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    // The carriers go to the base alone; the terms get the same node step as in PreCalculeNode,
    // and null entries are skipped.
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalculeNode();
}

void ReflectionXIUser::CalculeYc()
{
    throw NotImplementedException("A user reflection is drawn through its reflection");
}

Math::Nodes::Node* ReflectionXIUser::ParameterNode(std::size_t index) const
{
    // Gives null for an absent parameter list, a position past its end or a parameter that isn't a
    // decimal, so callers of get_X0 and get_Inten must test the result.
    if (!Parameters || index >= Parameters->size()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

Math::Nodes::Node* ReflectionXIUser::get_X0() const { return ParameterNode(X0); }
Math::Nodes::Node* ReflectionXIUser::get_Inten() const { return ParameterNode(Inten); }

std::int32_t ReflectionXIUser::get_Multiplicity() const
{
    if (Properties.empty()) return 0;
    const auto* property = dynamic_cast<const PropertyInteger*>(Properties[0].get());
    return property != nullptr ? property->get_Value() : 0;
}

}  // namespace Dovrakel::Objects::Diffraction
