#pragma once
// FUNCTIONPSVOIGT: one pseudo-Voigt peak of area inten at x0, the mixture
// eta Lorentzian + (1 - eta) Gaussian of equal full width fwhm. A fifth
// parameter mu splits it: width fwhm (1 - mu) left of x0 and fwhm (1 + mu)
// right of it, the halves scaled to meet at x0 and keep the area.

#include "data/FunctionBase.h"
#include "data/functions/BackgroundFormulas.h"

namespace Dovrakel::Objects::Functions {

class FunctionPsVoigt final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;
    // The coefficients, then the scale factors of the halves (1 and 1 unsplit).
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    // Nothing unless there are four or five coefficients.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;

    double factorLeft = 1.0;
    double factorRight = 1.0;
};

}  // namespace Dovrakel::Objects::Functions
