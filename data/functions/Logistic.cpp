/*
 * Adds a logistic step at each data point, on top of what the target already holds. The parameter
 * tables all come from StepSyntax, and the width check there is run by VerifyPreCalcule.
 */
#include "data/functions/Logistic.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* Logistic::ParametersType() const { return StepSyntax::ParametersType(); }
const IdentifierTable* Logistic::ParametersIdentifier() const { return StepSyntax::ParametersIdentifier(); }
const ParameterTable<ValueEntry>* Logistic::ParameterDeny() const { return StepSyntax::ParameterDeny(); }

void Logistic::VerifyPreCalcule(const DataCarrier&) { StepSyntax::VerifyWidthSigns(*this); }

void Logistic::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const std::vector<double>& c = *values;
    if (c.size() == 3) {
        ForEachPoint(target, points, [&](double x, double& y) { y += Formulas::LogisticStep(x, c[0], c[1], c[2]); });
    } else if (c.size() == 4) {
        // The width is picked afresh for each x: c[2] on the left of the centre c[0], c[3] from
        // the centre on.
        ForEachPoint(target, points, [&](double x, double& y) {
            y += Formulas::LogisticStep(x, c[0], c[1], Formulas::SideWidth(x, c[0], c[2], c[3]));
        });
    }
}

}  // namespace Dovrakel::Objects::Functions
