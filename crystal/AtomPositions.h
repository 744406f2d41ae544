#pragma once
// The equivalent positions of an atom: the closure's images of the atom's coordinates, with
// the coordinates its Wyckoff site fixes taken at the site's exact values.

#include "crystal/SymmetryClosure.h"

namespace Dovrakel::Objects::Atoms {
class AtomBase;
}

namespace Dovrakel::Crystallography::SGMethods {

// Replaces the atom's Positions with the distinct images of AtomBase::SymmetryCoordinates under
// the operators (normalised into [0, 1), own position first); without operators the single
// point as it is. Writes only this atom, so atoms may be handled concurrently.
void CalculeAtomsPositions(const OperatorArray* operators, Objects::Atoms::AtomBase& atom);

}  // namespace Dovrakel::Crystallography::SGMethods
