#pragma once
// The REFLECTIONHKL script object: one reflection that a CELL block declares by its Miller
// indices, with an intensity factor and optionally its own multiplicity, a peak shift and
// peak-profile terms. It holds and checks these values; the cell links it to a record of its
// reflection list, and the phase reads the factor, shift and profiles for that reflection.

#include <cstdint>
#include <limits>
#include <memory>

#include "crystal/ReflectionHKL.h"
#include "crystal/ReflectionLinkSeam.h"
#include "language/ProfileList.h"
#include "language/objects/ObjectBase.h"
#include "language/objects/PropertyInteger.h"

namespace Dovrakel::Objects::Crystallography {

// The reflection key of an object linked to no record.
inline constexpr std::int64_t NoReflectionKey = std::numeric_limits<std::int64_t>::min();

class ReflectionHKLUser final : public ObjectBase, public IReflectionLink {
public:
    // Builds the properties and processes the record at once.
    explicit ReflectionHKLUser(const Dovrakel::ObjectFields& record);

    // The profile terms of the block, in declaration order; none until the first.
    std::shared_ptr<Profiles::ProfileList> ProfileChildren;
    // Profile terms met in the current processing pass.
    std::int32_t ChildrenProcessed = 0;
    // Key of the linked record in the cell's reflection list; written only by the cell.
    std::int64_t ReflectionKey = NoReflectionKey;

    // The indices of "hkl" as last processed ([0 0 0] when the parameter gives none). A
    // record made for this object reads and rewrites this very array.
    const HKLTriple& get_HKL() const { return hkl_; }
    // The "inten" node: the factor of the linked reflection's peak intensity.
    Math::Nodes::Node* Intensity() const;
    // The "Multiplicity" property; none when not written.
    const PropertyInteger* MultiplicityProperty() const;
    // The "Shift" node, added to the peak position; none when not written.
    Math::Nodes::Node* Shift() const;

    // ---- IReflectionLink ----
    HKLTriple& ReportedHKL() override { return hkl_; }
    std::int32_t MultiplicityValue() const override;
    std::string ObjectClass() const override { return ObjectBase::ObjectClass(); }

    // ---- syntax: [h k l] inten, with Multiplicity, Shift and profile terms below ----
    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<ValueEntry>* ParameterPossibilities() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    std::int32_t TerminalLevel() const override { return 4; }

    void ResetCountChildren() override { ChildrenProcessed = 0; }
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // Terms left from an earlier run of the script are dropped from the end.
    void VerifyCountChildren() override;
    void PosProcess() override;
    void PreCalculeNode() override;
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    // [0 0 0] is no reflection: 2500.
    void VerifyPreCalcule() override;
    // A user reflection reaches the pattern only through the phase: a programming fault.
    void CalculeYc() override;

private:
    HKLTriple hkl_{0, 0, 0};
};

}  // namespace Dovrakel::Objects::Crystallography
