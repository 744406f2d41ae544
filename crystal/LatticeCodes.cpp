/*
 * Maps a lattice object to its system code by its runtime class, then maps that code, refined by
 * the axis choice for monoclinic cells, to the lattice index.
 */
#include "crystal/LatticeCodes.h"

#include <typeinfo>

#include "crystal/LatticeSystems.h"

namespace Dovrakel::Crystallography::SGMethods {

namespace Lattices = Objects::Crystallography;

LatticeSystem GetLatticeEnum(const Lattices::LatticeBase* lattice)
{
    if (lattice == nullptr) return LatticeSystem::Triclinic;
    // Dereferencing makes typeid give the runtime class. The match is exact, so an object of a
    // class derived from Cubic would not match Cubic and would end as Triclinic.
    const std::type_info& type = typeid(*lattice);
    if (type == typeid(Lattices::Cubic)) return LatticeSystem::Cubic;
    if (type == typeid(Lattices::Hexagonal)) return LatticeSystem::Hexagonal;
    if (type == typeid(Lattices::Tetragonal)) return LatticeSystem::Tetragonal;
    if (type == typeid(Lattices::Rhombohedral)) return LatticeSystem::Rhombohedral;
    if (type == typeid(Lattices::Orthorhombic)) return LatticeSystem::Orthorhombic;
    if (type == typeid(Lattices::Monoclinic)) return LatticeSystem::Monoclinic;
    return LatticeSystem::Triclinic;
}

LatticeIndex GetLatticeIndex(const Lattices::LatticeBase* lattice)
{
    switch (GetLatticeEnum(lattice)) {
    case LatticeSystem::Cubic: return LatticeIndex::Cubic;
    case LatticeSystem::Hexagonal: return LatticeIndex::Hexagonal;
    case LatticeSystem::Tetragonal: return LatticeIndex::Tetragonal;
    case LatticeSystem::Rhombohedral: return LatticeIndex::Rhombohedral;
    case LatticeSystem::Orthorhombic: return LatticeIndex::Orthorhombic;
    case LatticeSystem::Triclinic: return LatticeIndex::Triclinic;
    case LatticeSystem::Monoclinic:
        // The pointer is not null here, because a null lattice has already become Triclinic. An
        // axis choice outside 0 to 2 still gives a valid index, the one without a unique axis.
        switch (lattice->axisChoice) {
        case 0: return LatticeIndex::MonoclinicB;
        case 1: return LatticeIndex::MonoclinicC;
        case 2: return LatticeIndex::MonoclinicA;
        default: return LatticeIndex::Monoclinic;
        }
    }
    return LatticeIndex::Unknown;
}

}  // namespace Dovrakel::Crystallography::SGMethods
