#pragma once
// SEAM: what the results report needs of one atom. The atom objects of the
// crystal-structure work implement it; the cell's results step calls it.
//
// IAtomResults::GetResults fills a ResultsAtom: label, element symbol, site
// symmetry, Wyckoff letter ('\0' when none), multiplicity, x, y, z, Uiso and
// occupation (format "G6"), f′ and f″, and every position of the atom in the
// cell (three coordinates each).

#include "language/results/ResultsAtom.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
}

namespace Dovrakel::Objects::Atoms {

class IAtomResults {
public:
    virtual ~IAtomResults() = default;
    // `data` is the evaluation context of every node evaluation; may be null.
    virtual void GetResults(Results::ResultsAtom& results, const Math::CarrierToCalcule* data) = 0;
};

}  // namespace Dovrakel::Objects::Atoms
