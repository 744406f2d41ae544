/*
 * Passes the atom's symmetry coordinates to the coordinate overload, with the atom's own Positions
 * as the output list.
 */
#include "crystal/AtomPositions.h"

#include "crystal/AtomBase.h"

namespace Dovrakel::Crystallography::SGMethods {

void CalculeAtomsPositions(const OperatorArray* operators, Objects::Atoms::AtomBase& atom)
{
    const auto [x, y, z] = atom.SymmetryCoordinates();
    CalculeAtomsPositions(operators, x, y, z, atom.Positions);
}

}  // namespace Dovrakel::Crystallography::SGMethods
