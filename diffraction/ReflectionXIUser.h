#pragma once
// REFLECTIONXI x0 inten / PEAKXI x0 inten: a reflection or a peak written by
// hand under a PHASE, without a cell. A REFLECTIONXI stands at 2θ = x0 for
// radiation line 0 and its other lines follow Bragg's law from the same d; a
// PEAKXI is a single peak at x0 whatever the radiation. Both words make this
// class; the word decides the PEAKXI flag. Its ReflectionXI does all the
// calculation; the object holds the expressions, the multiplicity and its own
// profile terms.

#include <cstdint>
#include <memory>

#include "language/ProfileList.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Math::Nodes {
class Node;
}

namespace Dovrakel::Objects::Diffraction {

class ReflectionXIUser final : public ObjectBase {
public:
    enum ParameterIndex : std::int32_t { X0 = 0, Inten = 1 };

    // The profile terms written under the object; none until the first.
    std::shared_ptr<Profiles::ProfileList> profiles;
    bool isPeakXI = false;

    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;
    const ParameterTable<DependenceEntry>* ParameterDependences() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    std::int32_t TotalChildrenList() const override { return 1; }
    std::int32_t TerminalLevel() const override { return 4; }

    // Terms beyond this block's count go; the list is published as child list 0.
    void AssignChildrenList() override;
    void AfterProcess() override;
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    void PreCalculeNode() override;
    // Parameters and properties in the reflection's context, then the terms' nodes.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    // Drawn only through its reflection: a programming fault.
    void CalculeYc() override;

    // The expressions of x0 and inten; null when missing.
    Math::Nodes::Node* get_X0() const;
    Math::Nodes::Node* get_Inten() const;
    // The Multiplicity as written; 0 when not given.
    std::int32_t get_Multiplicity() const;

private:
    Math::Nodes::Node* ParameterNode(std::size_t index) const;
};

}  // namespace Dovrakel::Objects::Diffraction
