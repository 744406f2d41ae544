#include "language/objects/PropertyInteger.h"

#include "language/objects/TableBound.h"

#include "foundation/NumberParse.h"
#include "language/IPools.h"
#include "language/objects/ProgrammingFaults.h"

namespace Dovrakel::Objects {

std::optional<std::int32_t> TableInteger(const std::any& value)
{
    if (!value.has_value()) return std::nullopt;
    if (const auto* i = std::any_cast<std::int32_t>(&value)) return *i;
    throw InvalidCastException("Specified cast is not valid.");
}

std::string PropertyInteger::ToString() const { return Value ? std::to_string(*Value) : std::string(); }

void PropertyInteger::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    const std::optional<std::int32_t> number = Plinthos::Numbers::ParseInt32(Token().first);
    if (!number) {
        RecordError(1131, "Wrong expression: \"" + Token().first + "\"");
        IsError = true;
        return;
    }
    Value = number;
}

void PropertyInteger::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* i = std::any_cast<std::int32_t>(&value)) {
        Default = *i;
    } else {
        throw NotImplementedException("The method or operation is not implemented.");
    }
    if (!IsAssigned()) Value = Default;
}

void PropertyInteger::Reset()
{
    Value = Default;
    ObjectFields = BareRecord(pools());
}

void PropertyInteger::SetMin(const std::any& value, bool inclusive)
{
    TakeTableBound<std::int32_t>(TableInteger(value), std::numeric_limits<std::int32_t>::min(), Min, IsMinInclusive, inclusive);
}

void PropertyInteger::SetMax(const std::any& value, bool inclusive)
{
    TakeTableBound<std::int32_t>(TableInteger(value), std::numeric_limits<std::int32_t>::max(), Max, IsMaxInclusive, inclusive);
}

void PropertyInteger::SetDeny(const std::any& value)
{
    const auto* values = std::any_cast<std::vector<std::int32_t>>(&value);
    Deny = values ? std::optional<std::vector<std::int32_t>>(*values) : std::nullopt;
}

void PropertyInteger::VerifyPreCalcule()
{
    if (!Value) return;
    const std::int32_t v = *Value;
    const std::string subject =
        IndexParameter < 0 ? "property " + ObjectClass() : "parameter number " + std::to_string(IndexParameter);
    const auto inclusion = [](bool inclusive) { return inclusive ? "including" : "excluding"; };
    if (v < Min || (v == Min && !IsMinInclusive)) {
        RecordErrorNode(2220,
                        "Integer of " + subject + " must be more than " + std::to_string(Min) + "(" +
                            inclusion(IsMinInclusive) + "): Current " + std::to_string(v),
                        nullptr);
    } else if (v > Max || (v == Max && !IsMaxInclusive)) {
        RecordErrorNode(2220,
                        "Integer of " + subject + " must be less than " + std::to_string(Max) + "(" +
                            inclusion(IsMaxInclusive) + "): Current " + std::to_string(v),
                        nullptr);
    }
    if (!Deny) return;
    for (std::int32_t d : *Deny)
        if (d == v) RecordErrorNode(2230, "Integer of " + subject + " can't be " + std::to_string(d), nullptr);
}

}  // namespace Dovrakel::Objects
