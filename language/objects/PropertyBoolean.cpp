/*
 * Reads a TRUE or FALSE token in any letter case into an optional boolean, prints it as True or
 * False, and falls back to the default when unassigned or reset.
 */
#include "language/objects/PropertyBoolean.h"

#include "language/objects/ProgrammingFaults.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

std::string PropertyBoolean::ToString() const
{
    if (!Value) return {};
    return *Value ? "True" : "False";
}

void PropertyBoolean::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    const std::string word = ToUpperAscii(Token().first);
    if (word == "TRUE") {
        Value = true;
    } else if (word == "FALSE") {
        Value = false;
    } else {
        // Value is not touched here, so an earlier value outlives a wrong word.
        RecordError(1131, "Wrong expression: \"" + Token().first + "\"");
        IsError = true;
    }
}

void PropertyBoolean::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* b = std::any_cast<bool>(&value)) {
        Default = *b;
    } else {
        throw InvalidCastException("Specified cast is not valid.");
    }
    // An empty default also empties an unassigned Value.
    if (!IsAssigned()) Value = Default;
}

void PropertyBoolean::Reset()
{
    Value = Default;
    ObjectFields = BareRecord(pools());
}

}  // namespace Dovrakel::Objects
