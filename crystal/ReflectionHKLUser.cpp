/*
 * Turns one script record into an index triple, an intensity factor, an optional multiplicity and
 * shift, and a list of profile terms. Static tables describe the accepted syntax, and the
 * accessors read the stored values back by the same positions. The child count must be reset
 * before a pass over the child records and the list trimmed after it. PosProcess fills the triple
 * that a linked record shares, and PreCalcule checks it.
 */
#include "crystal/ReflectionHKLUser.h"

#include <algorithm>

#include "language/IPools.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyDecimal.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using PT = PropertyType;

// Positions, not just labels: they must follow the order of the signature, of the property types
// and of the property names below.
enum Parameter { HKLParameter, IntenParameter };
enum Property { MultiplicityIndex, ShiftIndex };

}  // namespace

ReflectionHKLUser::ReflectionHKLUser(const Dovrakel::ObjectFields& record)
{
    // These calls belong in this body: during the base constructor a virtual call would not yet
    // reach the tables of this class.
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
}

// x: no, xpeak and d of the reflection: yes, peak intensity and fwhm: no, then the data
// extremes and variables, refinable or not.
const DependenceMask& ReflectionHKLUser::Dependences() const
{
    static const DependenceMask mask{false, true, true, false, false, true, true, true, true};
    return mask;
}

const SignatureTable* ReflectionHKLUser::ParametersType() const
{
    static const SignatureTable table{Signature{{PT::ArrayInteger, PT::Decimal}}};
    return &table;
}

const ParameterTable<BoundEntry>* ReflectionHKLUser::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{{{BoundEntry{std::int32_t{0}, IntenParameter, true}}}};
    return &table;
}

const ParameterTable<ValueEntry>* ReflectionHKLUser::ParameterPossibilities() const
{
    static const ParameterTable<ValueEntry> table{{{ValueEntry{std::vector<std::int32_t>{3}, HKLParameter}}}};
    return &table;
}

const std::vector<PropertyType>* ReflectionHKLUser::PropertiesType() const
{
    static const std::vector<PropertyType> types{PT::Integer, PT::Decimal};
    return &types;
}

const std::vector<std::string>* ReflectionHKLUser::PropertyNames() const
{
    static const std::vector<std::string> names{"Multiplicity", "Shift"};
    return &names;
}

const std::vector<BoundEntry>* ReflectionHKLUser::PropertyMin() const
{
    // The bound of 1 leaves 0 free to mean "not given", which is how MultiplicityValue reports an
    // absent property.
    static const std::vector<BoundEntry> table{BoundEntry{std::int32_t{1}, MultiplicityIndex, true}};
    return &table;
}

Math::Nodes::Node* ReflectionHKLUser::Intensity() const
{
    if (!Parameters || Parameters->size() <= IntenParameter) return nullptr;
    const auto* inten = dynamic_cast<const PropertyDecimal*>((*Parameters)[IntenParameter].get());
    return inten != nullptr ? inten->get_Value() : nullptr;
}

const PropertyInteger* ReflectionHKLUser::MultiplicityProperty() const
{
    if (Properties.size() <= MultiplicityIndex) return nullptr;
    const auto* property = dynamic_cast<const PropertyInteger*>(Properties[MultiplicityIndex].get());
    return property != nullptr && !property->IsNull() ? property : nullptr;
}

Math::Nodes::Node* ReflectionHKLUser::Shift() const
{
    if (Properties.size() <= ShiftIndex) return nullptr;
    const auto* property = dynamic_cast<const PropertyDecimal*>(Properties[ShiftIndex].get());
    return property != nullptr && !property->IsNull() ? property->get_Value() : nullptr;
}

std::int32_t ReflectionHKLUser::MultiplicityValue() const
{
    const PropertyInteger* property = MultiplicityProperty();
    return property != nullptr ? property->get_Value() : 0;
}

bool ReflectionHKLUser::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // A term that is kept must also advance the count, or VerifyCountChildren cuts it off again.
    return Profiles::ProcessProfileMethods::ProfileConstruct(record, ProfileChildren, ChildrenProcessed,
                                                            Profiles::ProfileBase::OriginReflection);
}

void ReflectionHKLUser::VerifyCountChildren()
{
    // With 3 terms held and 2 met in this pass, the last is dropped. The clamp matters because a
    // negative count cast to size_t would become huge and trim nothing.
    const auto kept = static_cast<std::size_t>(std::max(ChildrenProcessed, 0));
    if (ProfileChildren && ProfileChildren->size() > kept) ProfileChildren->resize(kept);
}

void ReflectionHKLUser::PosProcess()
{
    // The indices are taken once per changed record; a record made for this object may have
    // rewritten them to its family's representative since, and keeps that until the script
    // changes.
    if (!IsChanged || !Parameters || Parameters->empty()) return;
    const auto* array = dynamic_cast<const PropertyArrayInteger*>((*Parameters)[HKLParameter].get());
    // Starts from zero, so a missing array or a count other than 3, such as [1 1], replaces the
    // old indices with [0 0 0] instead of leaving them in force.
    HKLTriple hkl{0, 0, 0};
    if (array != nullptr && array->Value) {
        const auto values = array->Value->GetValue(nullptr);
        if (values && values->size() == 3) std::copy(values->begin(), values->end(), hkl.begin());
    }
    hkl_ = hkl;
}

void ReflectionHKLUser::PreCalculeNode()
{
    ObjectBase::PreCalculeNode();
    if (ProfileChildren)
        for (const auto& child : *ProfileChildren)
            if (child) child->PreCalculeNode();
}

void ReflectionHKLUser::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    if (ProfileChildren)
        for (const auto& child : *ProfileChildren)
            if (child) child->PreCalcule(data, reflection);
    // Comes last and on every call, so it tests the triple as it stands now, including a rewrite
    // by the linked record.
    VerifyPreCalcule();
}

void ReflectionHKLUser::VerifyPreCalcule()
{
    // Only all three zeros together are an error; [0 0 2] passes.
    if (hkl_[0] == 0 && hkl_[1] == 0 && hkl_[2] == 0)
        pools()->ErrorsWrite(Line(), 2500, ObjectClass(), "HKL can't be [0 0 0]");
}

void ReflectionHKLUser::CalculeYc() { throw NotImplementedException("ReflectionHKLUser::CalculeYc"); }

}  // namespace Dovrakel::Objects::Crystallography
