// Rounding, digit counting, order of magnitude, the value(uncertainty) text and ordinal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Plinthos::Numbers {

class INumberServices {
public:
    virtual ~INumberServices() = default;

    // value rounded to `decimals` decimals (ties to even), or to a multiple of 10^-decimals for
    // negative decimals.
    virtual double RoundDecimal(double value, int decimals) const = 0;
    // value rounded to `digits` significant digits (ties to even).
    virtual double RoundAlgharisms(double value, int digits) const = 0;
    // floor(log10 |value|); zero, NaN and infinities give the smallest 32-bit integer.
    virtual int ScaleOrderNumber(double value) const = 0;
    // number of decimals of the value's text, at most 15.
    virtual int CountDecimal(double value) const = 0;
    // number of significant digits of the value's shortest text.
    virtual int CountAlgharisms(double value, bool ignoreTrailingZeros) const = 0;
    // the value(uncertainty) text, e.g. 1.235(2) or 1.2346(1)E+5; `format` (empty: none) is the
    // code used when there is no usable uncertainty.
    virtual std::string DoubleResultText(std::string_view format, double value, double esd) const = 0;
    // decimal text with an English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st.
    virtual std::string OrdinalIntegerToString(std::int32_t n) const = 0;
};

class NumberServices final : public INumberServices {
public:
    double RoundDecimal(double value, int decimals) const override;
    double RoundAlgharisms(double value, int digits) const override;
    int ScaleOrderNumber(double value) const override;
    int CountDecimal(double value) const override;
    int CountAlgharisms(double value, bool ignoreTrailingZeros) const override;
    std::string DoubleResultText(std::string_view format, double value, double esd) const override;
    std::string OrdinalIntegerToString(std::int32_t n) const override;
};

// The process-wide NumberServices, created at first use and kept for the life of the process.
class NumbersMethods {
public:
    static const NumberServices& Instance();
};

} // namespace Plinthos::Numbers
