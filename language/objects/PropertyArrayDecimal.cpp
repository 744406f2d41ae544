/*
 * Parses, defaults and checks a property whose value is an array of decimals. Script text arrives
 * through ProcessProperty, which hands a bracketed array or data extreme to an ArrayDecimal and
 * then checks the length. VerifyProcess compares the dependences found with the allowed ones, and
 * PreCalcule computes the elements and has them tested against the bounds. Value and Default may
 * be the same object, so code that parses script text must first make sure that it does not write
 * into the default. Faults in script text become error records, while an unusable table default
 * throws.
 */
#include "language/objects/PropertyArrayDecimal.h"

#include "language/objects/TableBound.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/objects/DependenceCheck.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

using Math::Nodes::Node;
using Plinthos::Numbers::ShortestText;

namespace {

bool IsDataExtremeName(const std::string& lower)
{
    return lower == "xmin" || lower == "xmax" || lower == "ymin" || lower == "ymax";
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string LengthList(const std::vector<std::int32_t>& lengths)
{
    std::vector<std::string> items;
    for (std::int32_t n : lengths) items.push_back(std::to_string(n));
    return JoinWithOr(items);
}

}  // namespace

std::vector<Node*> PropertyArrayDecimal::ElementNodes() const
{
    std::vector<Node*> nodes;
    if (Value && Value->Elements)
        for (const auto& node : *Value->Elements) nodes.push_back(node.get());
    return nodes;
}

std::string PropertyArrayDecimal::ToString() const
{
    if (!Value) return {};
    // With the text "1, 2" and IsArrayInternal unset this gives "[1, 2]"; otherwise the text
    // stands without brackets.
    return Value->IsArrayInternal ? Value->Text : "[" + Value->Text + "]";
}

std::string PropertyArrayDecimal::Subject() const
{
    return IndexParameter < 0 ? "Property " + ObjectClass() : "Parameter number " + std::to_string(IndexParameter);
}

void PropertyArrayDecimal::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    const ObjectToken& token = Token();
    std::string text;
    if (token.second == ProcessCodeBasic::NodeType::Array) {
        text = token.first;
    } else if (token.second == ProcessCodeBasic::NodeType::Variable && IsDataExtremeName(ToLowerAscii(token.first))) {
        text = ToLowerAscii(token.first);
    } else {
        RecordError(1131, "Wrong expression: \"" + token.first + "\"");
        IsError = true;
        return;
    }
    // The count is compared after parsing, so that an array whose text already raised an error is
    // not charged with a wrong length as well.
    const std::int32_t errorsBefore = pools()->ErrorsCount();
    // The default array is never re-parsed by a script line: it stays the default.
    if (Value && Value != Default) {
        Value->Process(text, ObjectFields.Line);
    } else {
        auto array = std::make_shared<ArrayDecimal>(pools());
        array->Process(text, ObjectFields.Line);
        Value = std::move(array);
    }
    if (pools()->ErrorsCount() == errorsBefore) VerifyArrayLength();
}

void PropertyArrayDecimal::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* record = std::any_cast<Dovrakel::ObjectFields>(&value)) {
        if (!record->Tokens || record->Tokens->empty())
            throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
        // An existing default is refilled in place, so a Value that shares it changes along with
        // it; a Value parsed from script is a separate object and stays as it is.
        if (!Default) Default = std::make_shared<ArrayDecimal>(pools());
        Default->Process(record->Tokens->front().first, record->Line);
    } else {
        throw InvalidCastException("Value not a ArrayDecimal");
    }
    if (!IsAssigned()) Value = Default;
}

void PropertyArrayDecimal::Reset()
{
    Value = Default;
    // The bare record clears the word, so IsAssigned turns false and a later SetDefault reaches
    // Value again.
    ObjectFields = BareRecord(pools());
}

void PropertyArrayDecimal::SetMin(const std::any& value, bool inclusive)
{
    TakeTableBound<double>(TableNumber(value), -std::numeric_limits<double>::infinity(), Min, IsMinInclusive, inclusive);
}

void PropertyArrayDecimal::SetMax(const std::any& value, bool inclusive)
{
    TakeTableBound<double>(TableNumber(value), std::numeric_limits<double>::infinity(), Max, IsMaxInclusive, inclusive);
}

void PropertyArrayDecimal::SetDeny(const std::any& value)
{
    if (const auto* values = std::any_cast<std::vector<double>>(&value)) Deny = *values;
}

void PropertyArrayDecimal::SetPossibilities(const std::any& value)
{
    const auto* lengths = std::any_cast<std::vector<std::int32_t>>(&value);
    Possibilities = lengths ? std::optional<std::vector<std::int32_t>>(*lengths) : std::nullopt;
    VerifyArrayLength();
}

void PropertyArrayDecimal::VerifyArrayLength()
{
    // A missing array counts as a wrong length once the record has a line, and passes while the
    // line is 0. With allowed lengths 2 and 3, an array of 4 elements yields "must be array of
    // length 2 or 3".
    if (!Possibilities || (!Value && ObjectFields.Line == 0)) return;
    if (Value) {
        const std::int32_t count = Value->get_Count();
        if (std::find(Possibilities->begin(), Possibilities->end(), count) != Possibilities->end()) return;
    }
    RecordError(2310, Subject() + " must be array of length " + LengthList(*Possibilities));
}

void PropertyArrayDecimal::ProcessDependence()
{
    if (Value) Value->ProcessDependence();
}

void PropertyArrayDecimal::PreCalculeNode()
{
    if (Value) Value->PreCalculeNode();
}

void PropertyArrayDecimal::VerifyProcess()
{
    if (!Value) return;
    // Position 5 is left at its initial value. The positions must match those of Dependences,
    // because ViolatesMask sets the two masks against each other.
    DependenceMask has{};
    has[0] = Value->IsXDependent;
    has[1] = Value->IsXPeakDependent;
    has[2] = Value->IsDReflectionDependent;
    has[3] = Value->IsIPeakDependent;
    has[4] = Value->IsFwhmDependent;
    has[6] = Value->IsExpDependent;
    has[7] = !Value->VariablesDependet.empty();
    has[8] = Value->get_IsFit();
    if (!ViolatesMask(Dependences, has)) return;
    RecordError(2100, Subject() + " can't be dependent on: " + DeniedDependences(Dependences));
}

void PropertyArrayDecimal::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                                      const Math::CarrierAlias* point)
{
    if (!Value) return;
    // An array that needs a reflection or a point is left uncomputed while that context is absent,
    // which is no error.
    if (Value->get_IsPeakDependent() && reflection == nullptr) return;
    if ((Value->IsXDependent || Value->IsFwhmDependent) && point == nullptr) return;
    Value->GetValue(data, reflection, point);
    VerifyPreCalcule(data, reflection, point);
}

void PropertyArrayDecimal::VerifyPreCalcule(const Math::CarrierToCalcule* data,
                                            const Math::CarrierReflection* reflection, const Math::CarrierAlias* point)
{
    if (!Value) return;
    const ArrayDecimal::Values_t values = Value->GetValue(data, reflection, point);
    if (!values) return;
    const std::string subject = IndexParameter < 0 ? "property " + ObjectClass()
                                                   : "parameter number " + std::to_string(IndexParameter);
    const std::vector<Node*> nodes = ElementNodes();
    const auto inclusion = [](bool inclusive) { return inclusive ? "including" : "excluding"; };
    // A negative count is raised to 0 before the cast, since it would otherwise become a huge
    // unsigned number. Of 3 values with a count of 2, elements 0 and 1 are tested.
    const std::size_t count = std::min(values->size(), static_cast<std::size_t>(std::max(0, Value->get_Count())));
    for (std::size_t i = 0; i < count; ++i) {
        const double d = (*values)[i];
        Node* node = i < nodes.size() ? nodes[i] : nullptr;
        const std::string element = "Decimal with index " + std::to_string(i) + " of ArrayDecimal " + subject;
        // NaN has to be caught first: its comparisons with Min and Max are false, so it would slip
        // through both bounds.
        if (std::isnan(d)) {
            // Called directly, without the guards in PreCalcule, this can meet NaN merely because
            // the reflection or point is absent; that ends the check without a record.
            const bool contextMissing = (Value->get_IsPeakDependent() && reflection == nullptr) ||
                                        ((Value->IsXDependent || Value->IsFwhmDependent) && point == nullptr);
            if (!contextMissing) RecordErrorNode(2210, element + " returned NaN", node);
            return;
        }
        // With Min 0, an element of 0 passes if IsMinInclusive is set and is recorded if not; the
        // first one found ends the check.
        if (d < Min || (d == Min && !IsMinInclusive)) {
            RecordErrorNode(2220,
                            element + " must be more than " + ShortestText(Min) + "(" + inclusion(IsMinInclusive) +
                                "): Current " + ShortestText(d),
                            node);
            return;
        }
        if (d > Max || (d == Max && !IsMaxInclusive)) {
            RecordErrorNode(2220,
                            element + " must be less than " + ShortestText(Max) + "(" + inclusion(IsMaxInclusive) +
                                "): Current " + ShortestText(d),
                            node);
            return;
        }
    }
}

}  // namespace Dovrakel::Objects
