#pragma once
// Reads a Hall (1981) symbol - lattice letter, optional "-", one to four generator operators
// with rotation order, axis and translation symbols, optional change of basis - into the
// generators of a HallOperation. Stateless; any thread may call it.
//
// Every symbol of the space-group table is accepted. A text outside the grammar is a
// programming fault: Objects::NotImplementedException (std::out_of_range for a change of
// basis on a symbol without generators).

#include "crystal/HallOperation.h"

#include <cstddef>
#include <string_view>

namespace Dovrakel::Crystallography {

class HallConstructor {
public:
    static HallOperation Process(std::string_view hall);

    // Axis codes of a generator: -1 none (order 1), 0 a, 1 b, 2 c, 3 b-c, 4 b+c, 5 a-c,
    // 6 a+c, 7 a-b, 8 a+b, 9 a+b+c.

    // Stores the generator of (order, axis) at `index`, negated for an improper operator, and
    // multiplies the group order.
    static void RotationRT(HallOperation& operation, std::size_t index, int order, int axis, bool improper);
    // Adds the vector of one translation symbol to the generator at `index`; a digit d is d/order
    // along the generator's axis, which must be a, b or c.
    static void TrasnlationRT(HallOperation& operation, double order, std::size_t index, char symbol, int axis);
};

}  // namespace Dovrakel::Crystallography
