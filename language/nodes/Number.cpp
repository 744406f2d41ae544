/*
 * Turns a literal token into a value and an uncertainty and serves them to the expression tree.
 * The constructor tries a named constant, then a plain number, then a number with an uncertainty
 * attached, and stops at the first that fits. A displacement is added on reading and is not
 * written into Value, so clearing InDerivative is enough to undo it.
 */
#include "language/nodes/Number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/Blanks.h"
#include "foundation/NumberParse.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::Numbers::NumberStyles;
using Plinthos::Numbers::ParseDouble;

// CODATA 2018 exact values for the Planck constant (in eV s), the speed of
// light and the Avogadro constant.
constexpr std::array<std::pair<std::string_view, double>, 6> Constants{{
    {"E", 2.718281828459045},
    {"PI", 3.141592653589793},
    {"NAN", std::numeric_limits<double>::quiet_NaN()},
    {"HPLANCK", 4.135667696e-15},
    {"CLIGHT", 299792458.0},
    {"NAVOG", 6.02214076e+23},
}};

// Literal text: blanks around it, a leading or trailing sign, a decimal point,
// group separators and an exponent.
constexpr NumberStyles LiteralStyles =
    NumberStyles::Float | NumberStyles::AllowTrailingSign | NumberStyles::AllowThousands;

// Changes only a to z, so the result does not depend on the locale and other bytes pass through.
std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}  // namespace

// The parser also asks this for a plain variable token, so a name such as pi becomes a Number
// there and does not reach MakeVariableAlias.
std::optional<double> Number::NamedConstant(std::string_view name)
{
    const std::string upper = UpperAscii(name);
    for (const auto& [constant, value] : Constants)
        if (constant == upper) return value;
    return std::nullopt;
}

Number::Number(const std::string& token, int32_t line, IPoolNode* pools) : Node(pools)
{
    Line = line;
    if (const auto constant = NamedConstant(token)) {
        Value = *constant;
        ESD = 0.0;
        return;
    }
    if (const auto value = ParseDouble(token, LiteralStyles)) {
        Value = *value;
        ESD = 0.0;
        return;
    }
    // Reached only when the token is not a number as a whole: 1.5{0.2} is split here and ends as
    // Value 1.5 with ESD 0.2.
    const auto [valueText, esdText] = Pools->get_ProcessTextServices()->GetNumberEsdParameter(token);
    const auto value =
        valueText && !Plinthos::IsSpaceOrTabOnly(*valueText) ? ParseDouble(*valueText, LiteralStyles) : std::nullopt;
    // The error is recorded, not thrown, so the node still exists and can be evaluated. ESD is not
    // assigned on this path.
    if (!value) {
        Pools->ErrorsWrite(line, 1230, "Number", "Incorrectly formatted number (" + token + ")");
        Value = 0.0;
        return;
    }
    Value = *value;
    // An uncertainty that does not parse counts as 0 and records no error.
    if (esdText) ESD = ParseDouble(*esdText, LiteralStyles).value_or(0.0);
}

std::string_view Number::GetTypeName() const { return "Number"; }

void Number::PreCalculeNode() {}

double Number::GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*)
{
    return InDerivative ? Value + Delta : Value;
}

void Number::CalculeESD(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*)
{
    if (std::isnan(ESD)) ESD = 0.0;
}

void Number::GetNodeWithESD(NodeQueue& queue)
{
    if (std::isnan(ESD) || ESD == 0.0) return;
    // The search compares addresses, so the two literals of 1.5{0.2}*1.5{0.2} are queued as
    // separate sources.
    if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
}

// Empty because the uncertainty is read from the token only in the constructor and could not be
// recovered once cleared.
void Number::CleanESD() {}

}  // namespace Dovrakel::Math::Nodes
