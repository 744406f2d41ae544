/*
 * Builds, resets and tests an element record, where the cleared state has Z 0, no symbol and an
 * empty scattering holder.
 */
#include "crystal/AtomInfo.h"

#include <utility>

namespace Dovrakel::Objects::Atoms {

AtomInfo::AtomInfo(std::int32_t z, std::optional<std::string> symbol)
    : Symbol(std::move(symbol)), Scattering(Math::PointNode{}), Z(z) {}

bool AtomInfo::get_IsClean() const {
    // A node in X or Y counts as content without being evaluated, so even one that would yield
    // zero makes the record not clean.
    const bool cleanScattering =
        !Scattering || (!Scattering->X && !Scattering->Y &&
                        (!Scattering->Values || (Scattering->Values->X == 0.0 && Scattering->Values->Y == 0.0)));
    return Z == 0 && !Symbol && Weight == 0.0 && cleanScattering && ScatteringRows.empty();
}

void AtomInfo::ClearAllData() {
    Z = 0;
    Symbol.reset();
    Weight = 0.0;
    Absorption = 0.0;
    Scattering = Math::PointNode{};
    PreviousValues = Math::Point{};
    ScatteringRows.clear();
    AbsorptionRows.clear();
}

}  // namespace Dovrakel::Objects::Atoms
