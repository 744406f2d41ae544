/*
 * Evaluates two random draws and one log-normal density over the argument list inherited from
 * NodeList. An evaluation answers from the cached Value if it may, then checks the arguments,
 * evaluates them from left to right in the caller's contexts and computes the result. NaN stands
 * for no result, and a NaN argument passes through without a new error record. The argument counts
 * are checked once after parsing, through verifyCondictionsProcess.
 */
#include "language/nodes/ListFunctions.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "language/math/GeneralMethods.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::NaN;

// (2 pi)^2.
constexpr double LogDistributionConstant = 39.47841760435743;

}  // namespace

// ---------------------------------------------------------------- RANDON

std::string_view Randon::GetTypeName() const { return "Randon"; }

void Randon::verifyCondictionsProcess() { RequireArgumentCount(2, 2220); }

double Randon::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                        const CarrierAlias* point)
{
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    // A wrong count is recorded at parse time but the list stays as parsed, so the indexes below
    // still need this guard.
    if (Arguments.size() != 2 || !Arguments[0] || !Arguments[1]) return NaN;
    const double c = Arguments[0]->GetValue(data, reflection, point);
    const double h = Arguments[1]->GetValue(data, reflection, point);
    // With c = 10, h = 2 and u = 0.25 the result is (0.5 * 2 - 2) + 10 = 9; u = 0 gives the lower
    // end, 8.
    const double u = GeneralMethods::NextDouble();
    // c + h(2u - 1), uniform over [c - h, c + h).
    const double r = ((u + u) * h - h) + c;
    if (!std::isnan(r)) return r;
    // Only a NaN born here is recorded, for example from an infinite h, where inf - inf is NaN. A
    // NaN argument is passed on silently.
    if (!std::isnan(c) && !std::isnan(h)) {
        const std::string name(GetTypeName());
        const auto nodes = ArgumentNodes();
        Pools->AddErrorNode(TerminalLevel, Line, 2210, name, "The operation " + name + " returns NaN", &nodes,
                            false);
    }
    return NaN;
}

// ---------------------------------------------------------------- RANDONGAUSS

std::string_view RandonGauss::GetTypeName() const { return "RandonGauss"; }

void RandonGauss::verifyCondictionsProcess() { RequireArgumentCount(2, 2220); }

double RandonGauss::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                             const CarrierAlias* point)
{
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    if (Arguments.size() != 2 || !Arguments[0] || !Arguments[1]) return NaN;
    const double mean = Arguments[0]->GetValue(data, reflection, point);
    const double sigma = Arguments[1]->GetValue(data, reflection, point);
    const double r = mean + GeneralMethods::RandonGaussian(sigma);
    if (!std::isnan(r)) return r;
    // As in Randon, the error is recorded only when both arguments are numbers, so a NaN from
    // below does not add a second record here.
    if (!std::isnan(mean) && !std::isnan(sigma)) {
        const std::string name(GetTypeName());
        const auto nodes = ArgumentNodes();
        Pools->AddErrorNode(TerminalLevel, Line, 2210, name, "The operation " + name + " returns NaN", &nodes,
                            false);
    }
    return NaN;
}

// ---------------------------------------------------------------- LOGDIST

std::string_view LogDistribution::GetTypeName() const { return "LogDistribution"; }

void LogDistribution::verifyCondictionsProcess() { RequireArgumentCount(3, 2430); }

double LogDistribution::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                                 const CarrierAlias* point)
{
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    if (Arguments.size() != 3 || !Arguments[0] || !Arguments[1] || !Arguments[2]) return NaN;
    const double mu = Arguments[0]->GetValue(data, reflection, point);
    const double sigma = Arguments[1]->GetValue(data, reflection, point);
    const double x = Arguments[2]->GetValue(data, reflection, point);
    if (mu < 0.0 || sigma < 0.0)
        Pools->ErrorsWrite(Line, 2220, std::string(GetTypeName()),
                           "The 2 first parameters of logdist function must be positive");
    // x = 0 gives minus infinity here and then 0/0 below, and a negative x gives a NaN logarithm;
    // both end as NaN with no error record. With mu = 0, sigma = 1 and x = 1, d is 0 and the
    // result is 1 / 39.478, about 0.0253.
    const double d = std::log(x) - mu;
    const double r = std::exp(-(d * d) / (2.0 * sigma * sigma)) / (LogDistributionConstant * sigma * x);
    // The cancellation test comes last, so it also sees a cancellation that happened while the
    // arguments were evaluated.
    return IsRunCancelled() ? NaN : r;
}

}  // namespace Dovrakel::Math::Nodes
