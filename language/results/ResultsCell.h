#pragma once
// The results record of a unit cell: space group, Laue class, lattice
// system, the six lattice parameters, volume, density and the atoms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/results/ResultsAtom.h"
#include "language/results/ResultsObjectsGeneral.h"

namespace Dovrakel::Results {

class ResultsCell : public ResultsObjectsGeneral {
public:
    std::string SpaceGroupHM;  // Hermann–Mauguin symbol as stored
    std::string SGHall;        // Hall symbol
    std::string Laue;          // Laue class
    std::string Lattice;       // lattice system
    std::optional<std::vector<ResultsAtom>> Atoms;  // none counts as no atoms
    std::int32_t SGNumber = 0;
    NumberESD A, B, C, Alpha, Beta, Gamma;  // Å and degrees
    NumberESD Volume;   // Å³
    NumberESD Density;  // g/ml

    // SpaceGroupHM with its first character upper-cased and the rest
    // lower-cased ("p 21/C" -> "P 21/c").
    std::string SGHM() const;
};

}  // namespace Dovrakel::Results
