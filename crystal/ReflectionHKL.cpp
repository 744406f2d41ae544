/*
 * Decides, on each call, whether a record's indices and multiplicity come from its own fields or
 * from the linked script object.
 */
#include "crystal/ReflectionHKL.h"

#include <utility>

#include "crystal/CellMethods.h"

namespace Dovrakel::Objects::Crystallography {

// Both are defined here because the header only declares StructureFactorTerms, and the unique_ptr
// needs the complete type to destroy it.
ReflectionHKL::ReflectionHKL() = default;
ReflectionHKL::~ReflectionHKL() = default;

bool ReflectionHKL::IsUserCreated() const
{
    return link != nullptr && ownHKL[0] == 0 && ownHKL[1] == 0 && ownHKL[2] == 0;
}

HKLTriple& ReflectionHKL::HKL()
{
    return IsUserCreated() ? link->ReportedHKL() : ownHKL;
}

const HKLTriple& ReflectionHKL::HKL() const
{
    return IsUserCreated() ? link->ReportedHKL() : ownHKL;
}

std::int32_t ReflectionHKL::Multiplicity() const
{
    if (link != nullptr) {
        const std::int32_t given = link->MultiplicityValue();
        if (given != 0) return given;
    }
    return computedMultiplicity == 0 ? 1 : computedMultiplicity;
}

bool ReflectionHKL::HasEquivalentReflections() const
{
    return Equivalents && !Equivalents->empty();
}

std::string ReflectionHKL::ObjectType() const
{
    return link != nullptr ? link->ObjectClass() : std::string("ReflectionHKL");
}

void ReflectionHKL::SetEquivalentReflections(std::shared_ptr<const FamilyList> family)
{
    Equivalents = std::move(family);
    if (!HasEquivalentReflections()) return;
    // A reference, so the write lands in whichever array is in use; for a user-created record
    // ownHKL stays zero and the link remains the source.
    HKLTriple& hkl = HKL();
    const HKLTriple& first = Equivalents->front();
    if (hkl != first) hkl = first;
}

}  // namespace Dovrakel::Objects::Crystallography
