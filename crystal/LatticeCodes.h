#pragma once
// The lattice-system code and the lattice index of a lattice object, as the
// phase hands them to profile terms and spherical harmonics.

#include "crystal/CrystalCodes.h"

namespace Dovrakel::Objects::Crystallography {
class LatticeBase;
}

namespace Dovrakel::Crystallography::SGMethods {

// By the object's exact class; Triclinic for a null lattice.
LatticeSystem GetLatticeEnum(const Objects::Crystallography::LatticeBase* lattice);

// The lattice index; a monoclinic lattice with axis choice 0, 1 or 2 gives the
// index of its unique axis (b, c, a). A null lattice gives Triclinic.
LatticeIndex GetLatticeIndex(const Objects::Crystallography::LatticeBase* lattice);

}  // namespace Dovrakel::Crystallography::SGMethods
