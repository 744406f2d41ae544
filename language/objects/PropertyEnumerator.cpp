#include "language/objects/PropertyEnumerator.h"

#include <algorithm>

#include "language/objects/ProgrammingFaults.h"

namespace Dovrakel::Objects {

std::string PropertyEnumerator::ToString() const
{
    return Value ? std::string(Enumerators::GetName(*Value)) : std::string();
}

void PropertyEnumerator::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    const EnumeratorProperty member = Enumerators::GetEnumeratorProperty(Token().first);
    if (member == EnumeratorProperty::Null) {
        RecordError(2420, "The value " + Token().first + " is not a valid enumerator");
        IsError = true;
        return;
    }
    Value = member;
}

void PropertyEnumerator::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* e = std::any_cast<EnumeratorProperty>(&value)) {
        Default = *e;
    } else {
        throw InvalidCastException("Value not a EnumeratorProperty");
    }
    if (!IsAssigned()) Value = Default;
}

void PropertyEnumerator::Reset()
{
    Value = Default;
    ObjectFields = BareRecord(pools());
}

void PropertyEnumerator::SetPossibilities(const std::any& value)
{
    const auto* members = std::any_cast<std::vector<EnumeratorProperty>>(&value);
    Possibilities = members ? std::optional<std::vector<EnumeratorProperty>>(*members) : std::nullopt;
}

void PropertyEnumerator::VerifyPreCalcule()
{
    if (!Value || !Possibilities) return;
    if (std::find(Possibilities->begin(), Possibilities->end(), *Value) != Possibilities->end()) return;
    std::vector<std::string> names;
    for (EnumeratorProperty member : *Possibilities) names.emplace_back(Enumerators::GetName(member));
    const std::string subject =
        IndexParameter < 0 ? "Property " + ObjectClass() : "Parameter number " + std::to_string(IndexParameter);
    RecordError(2220, subject + " must be a enumerator " + JoinWithOr(names) + ": Current " +
                          std::string(Enumerators::GetName(*Value)));
}

}  // namespace Dovrakel::Objects
