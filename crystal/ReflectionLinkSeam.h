#pragma once
// SEAM: what a reflection record needs of the REFLECTIONHKL script object it
// belongs to. That object implements it; until it exists nothing does, and
// records made by the lattice enumeration have no link.

#include <array>
#include <cstdint>
#include <string>

namespace Dovrakel::Objects::Crystallography {

class IReflectionLink {
public:
    virtual ~IReflectionLink() = default;
    // The object's own index triple; a linked record without own indices reads
    // and rewrites this very array.
    virtual std::array<std::int32_t, 3>& ReportedHKL() = 0;
    // Its "Multiplicity" property; 0 when not given.
    virtual std::int32_t MultiplicityValue() const = 0;
    // Its class word.
    virtual std::string ObjectClass() const = 0;
};

}  // namespace Dovrakel::Objects::Crystallography
