#pragma once
// Finding the space-group setting that a CELL's symmetry text names, and the axis choice that
// the lattice object keeps for it. Stateless; reads only the compiled-in table.

#include "spacegroups/SpaceGroupInfo.h"

#include <cstdint>
#include <string_view>

namespace Dovrakel::Crystallography::SGMethods {

// The row named by a Hermann-Mauguin symbol, Hall symbol or key (any case, surrounding white
// space ignored), by a bare space-group number (its default setting), by a symbol without its
// ":2"/":H" suffix or without blanks, or by one of the words CUBIC, HEXAGONAL, TETRAGONAL,
// ORTHORHOMBIC, MONOCLINIC, TRICLINIC. The empty record (Number 0) when nothing fits.
SpaceGroupInfo GetSpaceGroup(std::string_view text);

// The lattice's axis choice for a row: the monoclinic unique axis (b 0, c 1, a 2), 10 or 20 for
// the trigonal groups with the symmetry direction in the third or second place, 2 for the
// rhombohedral-axes settings, else 0.
std::uint8_t AxisChoice(const SpaceGroupInfo& info);

}  // namespace Dovrakel::Crystallography::SGMethods
