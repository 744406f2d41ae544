/*
 * Adds a log-normal density to each point. PreCalcule turns the two parameters into ln-space
 * values, converting them or taking them as they stand according to a boolean property, and
 * CalculeYc uses only those stored results, so it must run after PreCalcule.
 */
#include "data/functions/LogDistribution.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"
#include "language/objects/PropertyBoolean.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* LogDistribution::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* LogDistribution::ParametersIdentifier() const
{
    static const IdentifierTable table{{"mu", "sigma"}};
    return &table;
}

const ParameterTable<BoundEntry>* LogDistribution::ParameterMin() const
{
    // Both bounds exclude 0: the conversion divides by mu and takes its logarithm, and the density
    // divides by sigmaLn.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, false}}};
    return &table;
}

const std::vector<PropertyType>* LogDistribution::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Boolean};
    return &types;
}

const std::vector<std::string>* LogDistribution::PropertyNames() const
{
    static const std::vector<std::string> names{"MeanStandardDeviation"};
    return &names;
}

const std::vector<ValueEntry>* LogDistribution::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{{true, MeanStandardDeviation}};
    return &defaults;
}

void LogDistribution::PreCalcule(const DataCarrier& data, const DataPoints& points)
{
    FunctionBase::PreCalcule(data, points);
    if (!values || values->size() != 2) return;
    const double mu = (*values)[0], sigma = (*values)[1];
    // The cast is unchecked and relies on PropertiesType declaring this property as Boolean.
    const bool moments =
        static_cast<const PropertyBoolean&>(*Properties.at(MeanStandardDeviation)).get_Value();
    // With mu 1 and sigma 1 the conversion gives sigmaLn^2 = ln 2, so sigmaLn is about 0.833 and
    // muLn about -0.347.
    const Formulas::LogNormalParameters p =
        moments ? Formulas::LogNormalFromMeanDeviation(mu, sigma) : Formulas::LogNormalParameters{mu, sigma};
    muLn = p.muLn;
    sigmaLn = p.sigmaLn;
}

void LogDistribution::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const Formulas::LogNormalParameters p{muLn, sigmaLn};
    ForEachPoint(target, points, [&](double x, double& y) {
        // The density has x in its denominator and ln x in its exponent, so x = 0 is passed over
        // before the call.
        if (x != 0.0) y += Formulas::LogNormal(x, p);
    });
}

}  // namespace Dovrakel::Objects::Functions
