// The type of a parameter token, inferred from its lexer kind and text, and
// the type of a holder by its class.

#include "foundation/NumberParse.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyBase.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

namespace {

using ProcessCodeBasic::NodeType;
using Plinthos::Numbers::NumberStyles;

bool IsDataExtreme(const std::string& upper)
{
    return upper == "XMIN" || upper == "XMAX" || upper == "YMIN" || upper == "YMAX";
}

bool IsEnumeratorName(const std::string& upper)
{
    for (std::string_view name : Enumerators::EnumeratorPropertyNames)
        if (ToUpperAscii(name) == upper) return true;
    return false;
}

// An array by its first element: integers or decimals, a data extreme or the reflection indices.
std::optional<PropertyType> ArrayType(const std::string& text)
{
    std::int32_t position = 1;
    const auto [element, kind] = PropertyBase::TextProcess.GetUni(text, position);
    if (!element) return std::nullopt;
    if (kind == NodeType::Number)
        return Plinthos::Numbers::ParseInt32(*element) ? PropertyType::ArrayInteger : PropertyType::ArrayDecimal;
    if (kind == NodeType::ArrayIndex) {
        const std::string upper = ToUpperAscii(*element);
        if (IsDataExtreme(upper)) return PropertyType::ArrayDecimal;
        if (upper == "HKL") return PropertyType::ArrayInteger;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PropertyType> PropertyBase::DefinePropertyType(ProcessCodeBasic::NodeType kind, const std::string& text)
{
    switch (kind) {
    case NodeType::Number: {
        if (Plinthos::Numbers::ParseInt32(text)) return PropertyType::Integer;
        constexpr NumberStyles styles = NumberStyles::Float | NumberStyles::AllowThousands | NumberStyles::AllowTrailingSign;
        if (Plinthos::Numbers::ParseDouble(text, styles)) return PropertyType::Decimal;
        const auto split = TextProcess.GetNumberEsdParameter(text);
        if (!IsBlank(split.first)) return PropertyType::Decimal;
        return std::nullopt;
    }
    case NodeType::Variable: {
        const std::string upper = ToUpperAscii(text);
        if (upper == "TRUE" || upper == "FALSE") return PropertyType::Boolean;
        if (IsEnumeratorName(upper)) return PropertyType::Enumerator;
        if (IsDataExtreme(upper)) return PropertyType::ArrayDecimal;
        return PropertyType::Decimal;
    }
    case NodeType::VariableImplicit:
    case NodeType::Parentheses: return PropertyType::Decimal;
    case NodeType::Array: return ArrayType(text);
    case NodeType::ArrayIndex: {
        std::int32_t position = 0;
        const auto [name, nameKind] = TextProcess.GetUni(text, position);
        if (!name) return std::nullopt;
        const std::string upper = ToUpperAscii(*name);
        if (IsDataExtreme(upper)) return PropertyType::ArrayDecimal;
        if (upper == "HKL") return PropertyType::ArrayInteger;
        return std::nullopt;
    }
    case NodeType::String: return PropertyType::String;
    default: return std::nullopt;
    }
}

PropertyType PropertyBase::GetType(const PropertyBase* parameter)
{
    if (dynamic_cast<const PropertyDecimal*>(parameter)) return PropertyType::Decimal;
    if (dynamic_cast<const PropertyInteger*>(parameter)) return PropertyType::Integer;
    if (dynamic_cast<const PropertyString*>(parameter)) return PropertyType::String;
    if (dynamic_cast<const PropertyBoolean*>(parameter)) return PropertyType::Boolean;
    if (dynamic_cast<const PropertyEnumerator*>(parameter)) return PropertyType::Enumerator;
    if (dynamic_cast<const PropertyArrayDecimal*>(parameter)) return PropertyType::ArrayDecimal;
    if (dynamic_cast<const PropertyArrayInteger*>(parameter)) return PropertyType::ArrayInteger;
    return PropertyType::MoreOfLast;
}

}  // namespace Dovrakel::Objects
