/*
 * Supplies one source line's wavelength, relative intensity and profile terms to the calculation
 * through a carrier shared with the experiment. ProcessChildren collects the terms of a block,
 * AssignChildrenList trims and publishes them, PreCalculeNode prepares their expressions, and the
 * one-argument PreCalcule then writes the evaluated numbers. The carrier must be filled this way
 * before a reflection reads a wavelength from it.
 */
#include "diffraction/Radiation.h"

#include "language/CarrierToCalcule.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/nodes/Node.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

constexpr std::uint8_t OriginRadiation = Profiles::ProfileBase::OriginRadiation;

}  // namespace

const SignatureTable* Radiation::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* Radiation::ParametersIdentifier() const
{
    static const IdentifierTable table{{"lambdaRad", "intRad"}};
    return &table;
}

const ParameterTable<BoundEntry>* Radiation::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, LambdaRad, false}, {0.0, IntRad, false}}};
    return &table;
}

bool Radiation::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    return Profiles::ProcessProfileMethods::ProfileConstruct(record, profiles, CountChildrenList.at(0),
                                                            OriginRadiation);
}

void Radiation::AssignChildrenList()
{
    // The list outlives a run: with three terms held and a current block of one, it is cut to one.
    const auto count = static_cast<std::size_t>(CountChildrenList.at(0));
    if (profiles && profiles->size() > count) profiles->resize(count);
    if (profiles && !profiles->empty())
        ChildrenList.at(0).emplace(profiles->begin(), profiles->end());
    else
        ChildrenList.at(0).reset();
    radiationCarrier->Profiles = profiles;
}

void Radiation::PreCalculeNode()
{
    ObjectBase::PreCalculeNode();
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalculeNode();
}

void Radiation::PreCalcule(const Math::CarrierToCalcule* data)
{
    // The qualified call goes straight to the base class; an unqualified call with two arguments
    // would reach the override below, which throws.
    ObjectBase::PreCalcule(data, nullptr);
    // A parameter without a node gives NaN, so the carrier never keeps a number from an earlier
    // pass.
    const auto value = [&](std::size_t index) {
        Math::Nodes::Node* node = GetParameterNode(index);
        return node != nullptr ? node->GetValue(data, nullptr, nullptr) : Plinthos::NaN;
    };
    radiationCarrier->Values[0] = value(LambdaRad);
    radiationCarrier->Values[1] = value(IntRad);
    // The terms come after the two carrier values, so one that reads the carrier finds this pass's
    // numbers.
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalcule(data, nullptr);
    ObjectBase::PreCalcule(data, nullptr);
}

void Radiation::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("A radiation is pre-calculated with its data carrier only");
}

void Radiation::CalculeYc() { throw NotImplementedException("A radiation has no pattern of its own"); }

}  // namespace Dovrakel::Objects::Diffraction
