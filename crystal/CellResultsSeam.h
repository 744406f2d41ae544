#pragma once
// SEAM: what the results report needs of a unit cell and its atoms. The cell
// and atom objects of the crystal-structure work implement these; the phase's
// results step calls them. Until those objects exist nothing implements them.
//
// ICellResults::GetResults fills a ResultsCell: Hermann–Mauguin and Hall
// symbols, space-group number, Laue class text, the lattice-system word (one
// of CellLatticeWords, the lattice's class name), the six lattice parameters (lengths "G9", angles
// "G8"), volume, density and one ResultsAtom per atom in atom order, reusing
// the records already in the list and removing the surplus.

#include <array>
#include <string_view>

#include "language/results/ResultsCell.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
}

namespace Dovrakel::Objects::Crystallography {

// The words a cell record's Lattice holds: the class names of the lattice systems.
inline constexpr std::array<std::string_view, 7> CellLatticeWords = {
    "Cubic", "Orthorhombic", "Rhombohedral", "Monoclinic", "Tetragonal", "Hexagonal", "Triclinic"};

class ICellResults {
public:
    virtual ~ICellResults() = default;
    // `data` is the evaluation context of every node evaluation; may be null.
    virtual void GetResults(Results::ResultsCell& results, const Math::CarrierToCalcule* data) = 0;
};

}  // namespace Dovrakel::Objects::Crystallography
