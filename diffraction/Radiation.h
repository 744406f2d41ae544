#pragma once
// RADIATION lambdaRad intRad: one emission line of the X-ray source, a child
// of an EXPERIMENTAL or SIMULATION. Its evaluated wavelength (ångström) and
// relative intensity live in its carrier, which the experiment carrier
// lists (strongest line first); its profile terms shape every peak the line
// produces. Every reflection has one peak per line.

#include <memory>

#include "language/CarrierRadiation.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Diffraction {

class Radiation final : public ObjectBase {
public:
    enum ParameterIndex : std::int32_t { LambdaRad = 0, IntRad = 1 };

    // The line's profile terms in block order; none until the first.
    std::shared_ptr<Profiles::ProfileList> profiles;
    // The carrier the experiment lists; made with the radiation.
    std::shared_ptr<AllCarriers::CarrierRadiation> radiationCarrier =
        std::make_shared<AllCarriers::CarrierRadiation>();

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    std::int32_t TotalChildrenList() const override { return 1; }
    std::int32_t TerminalLevel() const override { return 3; }

    // A profile keyword becomes (or updates) the term at its position.
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // Terms beyond this block's count go; the list is published as child list
    // 0 and the carrier takes the list as it now is, so terms added in a
    // later run reach the peaks too.
    void AssignChildrenList() override;
    // The parameters and the terms' expressions, then every term once more.
    void PreCalculeNode() override;
    // The line's values into the carrier, evaluated on the data carrier, then
    // the terms with the data carrier only.
    void PreCalcule(const Math::CarrierToCalcule* data);
    // A radiation is pre-calculated with its data carrier only and never
    // calculated as a pattern: programming faults.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;
};

}  // namespace Dovrakel::Objects::Diffraction
