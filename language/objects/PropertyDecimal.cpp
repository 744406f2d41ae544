#include "language/objects/PropertyDecimal.h"

#include "language/objects/TableBound.h"

#include <cmath>

#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "language/IPools.h"
#include "language/objects/DependenceCheck.h"
#include "language/objects/ProgrammingFaults.h"

namespace Dovrakel::Objects {

using Math::Nodes::Node;
using Plinthos::Numbers::Format;
using Plinthos::Numbers::ShortestText;

std::optional<double> TableNumber(const std::any& value)
{
    if (!value.has_value()) return std::nullopt;
    if (const auto* i = std::any_cast<std::int32_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::any_cast<double>(&value)) return *d;
    throw InvalidCastException("Specified cast is not valid.");
}

std::string PropertyDecimal::ToString() const
{
    const Node* node = get_Value();
    return node != nullptr && node->Text ? *node->Text : std::string();
}

std::shared_ptr<Node> PropertyDecimal::NewRootNode(const std::string& text, std::int32_t line) const
{
    auto node = std::make_shared<Node>(pools());
    node->Process(text, line);
    return node;
}

void PropertyDecimal::ProcessProperty()
{
    IsErrorProperty();
    if (IsError) return;
    if (Value && Value != Default) {
        Value->Process(Token().first, ObjectFields.Line);
    } else {
        Value = NewRootNode(Token().first, ObjectFields.Line);
    }
}

void PropertyDecimal::SetDefault(const std::any& value)
{
    if (!value.has_value()) {
        Default.reset();
    } else if (const auto* node = std::any_cast<std::shared_ptr<Node>>(&value)) {
        Default = *node;
    } else if (const auto* d = std::any_cast<double>(&value)) {
        Default = NewRootNode(ShortestText(*d), 0);
    } else if (const auto* i = std::any_cast<std::int32_t>(&value)) {
        Default = NewRootNode(std::to_string(*i), 0);
    } else {
        throw InvalidCastException("Specified cast is not valid.");
    }
    if (!IsAssigned()) Value = Default;
}

void PropertyDecimal::Reset()
{
    Value = Default;
    ObjectFields = BareRecord(pools());
}

void PropertyDecimal::SetMin(const std::any& value, bool inclusive)
{
    TakeTableBound<double>(TableNumber(value), -std::numeric_limits<double>::infinity(), Min, IsMinInclusive, inclusive);
}

void PropertyDecimal::SetMax(const std::any& value, bool inclusive)
{
    TakeTableBound<double>(TableNumber(value), std::numeric_limits<double>::infinity(), Max, IsMaxInclusive, inclusive);
}

void PropertyDecimal::SetDeny(const std::any& value)
{
    const auto* values = std::any_cast<std::vector<double>>(&value);
    Deny = values ? std::optional<std::vector<double>>(*values) : std::nullopt;
}

void PropertyDecimal::ProcessDependence()
{
    if (!Value) return;
    Value->ClearDependence();
    Value->ProcessDependence();
}

void PropertyDecimal::PreCalculeNode()
{
    if (Value) Value->PreCalculeNode();
}

void PropertyDecimal::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                                 const Math::CarrierAlias* point)
{
    if (!Value) return;
    Value->GetValue(data, reflection, point);
    VerifyPreCalcule(data, reflection, point);
}

void PropertyDecimal::VerifyProcess()
{
    const Node* node = get_Value();
    if (node == nullptr) return;
    DependenceMask has{};
    has[0] = node->get_IsXDependent();
    has[1] = node->get_IsXPeakDependent();
    has[2] = node->get_IsDReflectionDependent();
    has[3] = node->get_IsIPeakDependent();
    has[4] = node->get_IsFwhmDependent();
    has[6] = node->get_IsExpDependent();
    has[7] = node->get_CountVariablesDependet() > 0;
    has[8] = node->get_IsFit();
    if (!ViolatesMask(Dependences, has)) return;
    const std::string subject = IndexParameter < 0
                                    ? "Property " + ObjectClass()
                                    : "parameter [" + std::to_string(IndexParameter) + "] of " + ObjectClass();
    RecordError(2100, subject + " can't be dependent on: " + DeniedDependences(Dependences));
}

void PropertyDecimal::VerifyPreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                                       const Math::CarrierAlias* point)
{
    if (!Value) return;
    const double f = Value->GetValue(data, reflection, point);
    // Written only into an error: a clean check builds no text.
    const auto subject = [this] {
        return IndexParameter < 0 ? "property " + ObjectClass()
                                  : "parameter [" +
                                        Plinthos::Numbers::NumbersMethods::Instance().OrdinalIntegerToString(
                                            IndexParameter + 1) +
                                        "] of " + ObjectClass();
    };
    const auto inclusion = [](bool inclusive) { return inclusive ? "including" : "excluding"; };
    if (std::isnan(f)) {
        const bool contextMissing = (Value->get_IsPeakDependent() && reflection == nullptr) ||
                                    ((Value->get_IsXDependent() || Value->get_IsFwhmDependent()) && point == nullptr);
        if (!contextMissing) RecordErrorNode(2210, "Decimal " + subject() + " returned NaN", Value.get());
    } else if (f < Min || (f == Min && !IsMinInclusive)) {
        RecordErrorNode(2220,
                        "Decimal " + subject() + " must be more than " + ShortestText(Min) + " (" +
                            inclusion(IsMinInclusive) + "): Current " + Format(f, "G5"),
                        Value.get());
    } else if (f > Max || (f == Max && !IsMaxInclusive)) {
        RecordErrorNode(2220,
                        "Decimal " + subject() + " must be less than " + ShortestText(Max) + " (" +
                            inclusion(IsMaxInclusive) + "): Current " + Format(f, "G5"),
                        Value.get());
    }
    if (!Deny) return;
    for (double d : *Deny)
        if (d == f) RecordErrorNode(2230, "Decimal " + subject() + " can't be " + ShortestText(d), Value.get());
}

}  // namespace Dovrakel::Objects
