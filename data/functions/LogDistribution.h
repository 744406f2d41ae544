#pragma once
// LOGDISTRIBUTION: the log-normal probability density (area 1 over x). With
// MeanStandardDeviation (the default) mu and sigma are the mean and the
// standard deviation of the distribution itself, else those of ln x.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class LogDistribution final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    enum PropertyIndex : std::int32_t { MeanStandardDeviation = 0 };

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;

    // The coefficients, then muLn and sigmaLn.
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    // A point at x = 0 gets nothing.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;

    double muLn = 0.0;     // mean of ln x
    double sigmaLn = 0.0;  // standard deviation of ln x
};

}  // namespace Dovrakel::Objects::Functions
