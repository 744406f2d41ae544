/*
 * Gives a NumberESD its display text, with fallbacks for empty and NaN records and the
 * process-wide NumbersMethods for the rest, and orders records by Value alone.
 */
#include "foundation/NumberESD.h"

#include "foundation/NumberServices.h"

#include <cmath>

namespace Plinthos::Numbers {

std::optional<std::string> NumberESD::NumberText() const
{
    if (!HasValue) return std::nullopt;
    if (std::isnan(Value)) {
        if (Text && Text->find_first_not_of(" \t\n\v\f\r") != std::string::npos) return *Text;
        return std::string("-");
    }
    return NumbersMethods::Instance().DoubleResultText(Format ? *Format : std::string(), Value, ESD);
}

int NumberESD::CompareTo(const NumberESD& other) const
{
    const bool thisNaN = std::isnan(Value);
    const bool otherNaN = std::isnan(other.Value);
    // Settled first: comparisons with NaN are false, so the tests below would call it equal to
    // every number.
    if (thisNaN || otherNaN) return thisNaN == otherNaN ? 0 : (thisNaN ? -1 : 1);
    if (Value < other.Value) return -1;
    return Value > other.Value ? 1 : 0;
}

}  // namespace Plinthos::Numbers
