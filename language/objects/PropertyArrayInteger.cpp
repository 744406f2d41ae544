/*
 * Reads, defaults and length-checks a property holding an array of integers or the name hkl.
 * ProcessProperty passes the text to an ArrayInteger, SetDefault fills one from ready integers,
 * and both a clean parse and a new list of lengths lead to VerifyArrayLength. Value shares the
 * Default object until a script array replaces it, and Reset brings that sharing back. A cancelled
 * run skips both the parse and the length check.
 */
#include "language/objects/PropertyArrayInteger.h"

#include "language/objects/TableBound.h"

#include <algorithm>

#include "language/IPools.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

void PropertyArrayInteger::ProcessProperty()
{
    IsErrorProperty();
    if (IsError || IsRunCancelled()) return;
    const ObjectToken& token = Token();
    const bool isArray = token.second == ProcessCodeBasic::NodeType::Array;
    const bool isIndices = token.second == ProcessCodeBasic::NodeType::Variable && ToUpperAscii(token.first) == "HKL";
    if (!isArray && !isIndices) {
        RecordError(1131, "Wrong expression: \"" + token.first + "\"");
        IsError = true;
        return;
    }
    // The name of the reflection indices in any letter case.
    const std::string text = isArray ? token.first : std::string("hkl");
    const std::int32_t errorsBefore = pools()->ErrorsCount();
    // The default array is never re-parsed by a script line: it stays the default.
    if (Value && Value != Default) {
        Value->Process(text, ObjectFields.Line);
    } else {
        auto array = std::make_shared<ArrayInteger>(pools());
        array->Process(text, ObjectFields.Line);
        Value = std::move(array);
    }
    if (pools()->ErrorsCount() == errorsBefore) VerifyArrayLength();
}

void PropertyArrayInteger::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* integers = std::any_cast<std::vector<std::int32_t>>(&value)) {
        // The default gets no run state: it is filled from ready integers and, being spared by
        // ProcessProperty, is not handed script text here.
        if (!Default) Default = std::make_shared<ArrayInteger>(nullptr);
        Default->Process(std::optional<std::vector<std::int32_t>>(*integers));
    } else {
        throw InvalidCastException("Value not a ArrayInteger");
    }
    // A value from the script outranks a new default; only a holder whose record has no word takes
    // it over.
    if (!IsAssigned()) Value = Default;
}

void PropertyArrayInteger::Reset()
{
    Value = Default;
    // The argument pools() is read before the old record is overwritten, so the run state survives
    // the reset while word, line and tokens are dropped.
    ObjectFields = BareRecord(pools());
}

void PropertyArrayInteger::SetMin(const std::any& value, bool inclusive)
{
    TakeTableBound<std::int32_t>(TableInteger(value), std::numeric_limits<std::int32_t>::min(), Min, IsMinInclusive, inclusive);
}

void PropertyArrayInteger::SetMax(const std::any& value, bool inclusive)
{
    TakeTableBound<std::int32_t>(TableInteger(value), std::numeric_limits<std::int32_t>::max(), Max, IsMaxInclusive, inclusive);
}

void PropertyArrayInteger::SetDeny(const std::any& value)
{
    if (const auto* values = std::any_cast<std::vector<std::int32_t>>(&value)) Deny = *values;
}

void PropertyArrayInteger::SetPossibilities(const std::any& value)
{
    const auto* lengths = std::any_cast<std::vector<std::int32_t>>(&value);
    std::optional<std::vector<std::int32_t>> next =
        lengths ? std::optional<std::vector<std::int32_t>>(*lengths) : std::nullopt;
    if (next != Possibilities) Possibilities = std::move(next);
    VerifyArrayLength();
}

void PropertyArrayInteger::VerifyArrayLength()
{
    if (IsRunCancelled()) return;
    // Without a value the check fails only if the record carries a line. Allowed lengths 1, 3 and
    // 6 are listed as "1, 3 or 6".
    if (!Possibilities || (!Value && ObjectFields.Line == 0)) return;
    if (Value && std::find(Possibilities->begin(), Possibilities->end(), Value->get_Count()) != Possibilities->end())
        return;
    std::vector<std::string> items;
    for (std::int32_t n : *Possibilities) items.push_back(std::to_string(n));
    const std::string subject =
        IndexParameter < 0 ? "Property " + ObjectClass() : "Parameter number " + std::to_string(IndexParameter);
    RecordError(2310, subject + " must be array of length " + JoinWithOr(items));
}

void PropertyArrayInteger::PreCalculeNode()
{
    if (Value) Value->PreCalculeNode();
}

void PropertyArrayInteger::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*,
                                      const Math::CarrierAlias*)
{
    // Values already present are kept; the three arguments play no part, so nothing here varies
    // with reflection or point.
    if (Value && !Value->Values) Value->PreCalculeNode();
}

}  // namespace Dovrakel::Objects
