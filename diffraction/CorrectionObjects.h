#pragma once
// Three children of a data object that only hold instrument and sample
// corrections for every phase of its pattern; the data object copies their
// expressions into its carrier, and the peaks read them from there:
//  - CAPILLARY mur [displ dispv]: a sample in a capillary, its absorption
//    product μR, the two terms of the capillary displacement and the two
//    switches of its intensity and shift corrections;
//  - SHIFTPOLYNOMIALTAN c0 c1 …: the coefficients of a 2θ shift polynomial
//    in tan θ (c0 multiplies cot θ);
//  - SCATTERINGFACTOR "symbol" fn1 fn2: user f′ and f″ of one element.
// Every number is an expression, so it may be refined.

#include <cstdint>
#include <optional>
#include <vector>

#include "language/objects/ObjectBase.h"

namespace Dovrakel::Math::Nodes {
class Node;
}

namespace Dovrakel::Objects::Diffraction {

using Math::Nodes::Node;

class Capillary final : public ObjectBase {
public:
    enum PropertyIndex : std::int32_t { EnableIntensity = 0, EnableShift = 1 };

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    // An infinite mur is refused (2230).
    const ParameterTable<ValueEntry>* ParameterDeny() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;

    // The expression of mur (parameter 0).
    Node* get_MuR() const;
    // The displacement terms; null when written with mur alone.
    Node* get_DispL() const;
    Node* get_DispV() const;
    // The switches: the absorption factor is on unless written otherwise, the
    // absorption shift off unless written true.
    bool get_IsIntensityCorrect() const;
    bool get_IsShiftCorrect() const;

private:
    bool Switch(PropertyIndex index, bool unwritten) const;
};

class ShiftPolynomialTan final : public ObjectBase {
public:
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;

    // Every coefficient's expression in written order; none without parameters.
    std::optional<std::vector<Node*>> GetCoefficents() const;
};

class ScatteringFactor final : public ObjectBase {
public:
    // The element's atomic number, set by VerifyProcess; 0 for a new object,
    // kept after a failed verification.
    std::int16_t Z = 0;

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    std::int32_t TerminalLevel() const override { return 1; }

    // Finds the element of the symbol (any letter case; plain element
    // symbols only): 2410 for an empty or unknown symbol.
    void VerifyProcess() override;
    // Only the data object reads these objects: both are programming faults.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;

    // The expressions of f′ (parameter 1) and f″ (parameter 2).
    Node* get_Fn1() const;
    Node* get_Fn2() const;
};

}  // namespace Dovrakel::Objects::Diffraction
