#pragma once
// The results record of one atom of a cell: species, label, site, Wyckoff
// letter, multiplicity, fractional coordinates, occupation, Uiso, the
// anomalous-scattering terms f′ and f″ and every equivalent position.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/NumberESD.h"

namespace Dovrakel::Results {

using Plinthos::Numbers::NumberESD;

class ResultsAtom {
public:
    std::string Label;     // atom label
    std::string Type;      // element symbol (species key)
    std::string Symmetry;  // site symmetry
    std::vector<std::array<double, 3>> Positions;  // all equivalent positions in the cell
    std::int32_t Multiplicity = 0;
    char Wyckoff = '\0';   // Wyckoff letter; '\0' when none
    NumberESD X, Y, Z;     // fractional coordinates
    NumberESD Occupation, Uiso;
    NumberESD FPrime, FDoublePrime;  // f′ and f″

    // Type and the texts of X, Y and Z, joined by TAB.
    std::string ToString() const;
};

}  // namespace Dovrakel::Results
