// A value with its standard uncertainty, and its value(uncertainty) text.
#pragma once

#include <limits>
#include <optional>
#include <string>

namespace Plinthos::Numbers {

struct NumberESD {
    // Shown instead of the number when Value is NaN (a symbol or word of the producer).
    std::optional<std::string> Text;
    // Format code used when there is no usable uncertainty (see Format in NumberFormat.h).
    std::optional<std::string> Format;
    // NaN: no numeric value.
    double Value = std::numeric_limits<double>::quiet_NaN();
    // Estimated standard deviation; NaN or 0: no uncertainty.
    double ESD = std::numeric_limits<double>::quiet_NaN();
    // false for the empty record, which has no text at all.
    bool HasValue = false;

    // A value with its uncertainty and no text; a null format keeps none.
    static NumberESD Plain(double value, double esd, const char* format = nullptr)
    {
        NumberESD number;
        if (format != nullptr) number.Format = format;
        number.Value = value;
        number.ESD = esd;
        number.HasValue = true;
        return number;
    }

    // nothing for the empty record; for a NaN value Text when it is not blank, else "-";
    // otherwise the value(uncertainty) text of the process-wide NumberServices.
    std::optional<std::string> NumberText() const;
    std::optional<std::string> ToString() const { return NumberText(); }
    // Compares Value only: NaN is below every number and equal to NaN; -1, 0 or 1.
    int CompareTo(const NumberESD& other) const;
};

} // namespace Plinthos::Numbers
