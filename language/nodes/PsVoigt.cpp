/*
 * Evaluates the two-argument pseudo-Voigt functions of the script. GetValue answers the node's
 * cached value when it may; otherwise it evaluates both arguments, tests their signs and hands
 * them to the Compute of the concrete class. Each Compute gets its number from DiffractionMethods
 * and also notes widths in the Widths record, which verifyCondictions then tests. A width that a
 * function leaves at 0 passes those tests, so one check serves all six classes.
 */
#include "language/nodes/PsVoigt.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "language/math/DiffractionMethods.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {
using Plinthos::NaN;

// The isnan test is needed because NaN < 0.0 is false. Zero passes.
bool NaNOrNegative(double v) { return std::isnan(v) || v < 0.0; }
}  // namespace

std::string_view psVoigt::GetTypeName() const { return "psVoigt"; }

void psVoigt::verifyCondictionsProcess() { RequireArgumentCount(2, 2430); }

double psVoigt::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                         const CarrierAlias* point)
{
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    // The indexing below needs two non-null arguments; with anything else the answer is NaN and
    // nothing is recorded here.
    if (Arguments.size() != 2 || !Arguments[0] || !Arguments[1]) return NaN;
    const double a = Arguments[0]->GetValue(data, reflection, point);
    const double b = Arguments[1]->GetValue(data, reflection, point);
    // A NaN argument has been reported by its own node.
    if (std::isnan(a) || std::isnan(b)) return NaN;
    // One text, naming PSVOIGTH, serves all six functions.
    if (a < 0.0 || b < 0.0)
        Pools->ErrorsWrite(Line, 2220, std::string(GetTypeName()),
                           "The 2 parameters of psvoigth function must be positive");
    Widths widths;
    const double result = Compute(a, b, widths);
    verifyCondictions(widths);
    // A negative argument does not return early: Compute and the width checks still run, and the
    // result is dropped only here, once the run counts as cancelled.
    return IsRunCancelled() ? NaN : result;
}

void psVoigt::verifyCondictions(const Widths& widths)
{
    const std::string name(GetTypeName());
    // Fwhm and Eta share one record and Beta has its own, so one evaluation can write both.
    if (NaNOrNegative(widths.Fwhm) || NaNOrNegative(widths.Eta)) {
        const auto nodes = ArgumentNodes();
        Pools->AddErrorNode(4, Line, 2220, name, "eta or fwhm of pseudo voigt function is NaN or negative", &nodes,
                            false);
    }
    if (NaNOrNegative(widths.Beta)) {
        const auto nodes = ArgumentNodes();
        Pools->AddErrorNode(4, Line, 2220, name, "beta of pseudo voigt function is NaN or negative", &nodes, false);
    }
}

std::string_view psVoigtH::GetTypeName() const { return "psVoigtH"; }
double psVoigtH::Compute(double HG, double HL, Widths& widths) const
{
    std::tie(widths.Fwhm, widths.Eta) = DiffractionMethods::psVoigtFWHM(HG, HL);
    return widths.Fwhm;
}

std::string_view psVoigtEta::GetTypeName() const { return "psVoigtEta"; }
double psVoigtEta::Compute(double HG, double HL, Widths& widths) const
{
    // The full width is noted although eta is the answer, so a NaN or negative width is reported
    // here too.
    std::tie(widths.Fwhm, widths.Eta) = DiffractionMethods::psVoigtFWHM(HG, HL);
    return widths.Eta;
}

std::string_view psVoigtBeta::GetTypeName() const { return "psVoigtBeta"; }
double psVoigtBeta::Compute(double HG, double HL, Widths& widths) const
{
    widths.Beta = DiffractionMethods::psVoigtBeta(HG, HL);
    return widths.Beta;
}

std::string_view psVoigtHBeta::GetTypeName() const { return "psVoigtHBeta"; }
double psVoigtHBeta::Compute(double beta, double eta, Widths& widths) const
{
    // Both inputs are noted beside the result, so this is the one function whose three widths are
    // all tested.
    widths.Beta = beta;
    widths.Eta = eta;
    widths.Fwhm = DiffractionMethods::psVoigtHBeta(beta, eta);
    return widths.Fwhm;
}

std::string_view psVoigtHG::GetTypeName() const { return "psVoigtHG"; }
double psVoigtHG::Compute(double H, double eta, Widths& widths) const
{
    widths.Eta = eta;
    // Fwhm takes the Gaussian width being answered, not the H passed in, so that the check covers
    // the result.
    widths.Fwhm = DiffractionMethods::psVoigtHG(H, eta);
    return widths.Fwhm;
}

std::string_view psVoigtHL::GetTypeName() const { return "psVoigtHL"; }
double psVoigtHL::Compute(double H, double eta, Widths& widths) const
{
    widths.Eta = eta;
    // As in psVoigtHG, Fwhm carries the answer, here the Lorentzian width.
    widths.Fwhm = DiffractionMethods::psVoigtHL(H, eta);
    return widths.Fwhm;
}

}  // namespace Dovrakel::Math::Nodes
