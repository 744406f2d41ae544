#pragma once
// DEBYELIKE: w sin(q L) / q with q = 4 pi sin(theta) / lambda, the scattering
// of pairs of atoms at one distance L ("lenght") in a disordered material;
// lambda is the wavelength of the owner's strongest radiation line.

#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class DebyeLike final : public FunctionBase {
public:
    bool IsPointwise() const override { return true; }
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
    // Error 4110 when the owner has no radiation (wavelength 0), as under DATA.
    void VerifyBeforePreCalcule(const DataCarrier& data) override;
};

}  // namespace Dovrakel::Objects::Functions
