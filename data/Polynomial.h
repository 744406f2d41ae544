#pragma once
// POLYNOMIAL: a power series in x, or in x mapped from the data range onto
// [-1, 1] (CenteredInMiddle), with the decimal parameters as coefficients,
// the first being the constant term.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class Polynomial final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    enum PropertyIndex : std::int32_t { CenteredInMiddle = 0 };

    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;

    // Under EXPERIMENTAL and SIMULATION centred by default, under DATA and
    // DATASIMULATION not; a value written in the script stands.
    void NewUnderParent(bool parentIsExperimental) override;

    // The coefficients, then the data range from the carrier's extremes.
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;

    bool IsCentered() const;

    double xMinData = 0.0;  // x of the data point of smallest x
    double xMaxData = 0.0;  // x of the data point of largest x
    double xSum = 0.0;      // xMaxData + xMinData
    double xRange = 0.0;    // xMaxData - xMinData
};

}  // namespace Dovrakel::Objects::Functions
