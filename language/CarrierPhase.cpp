/*
 * Reads a from the optional lattice parameters, giving NaN while none are set.
 */
#include "language/CarrierPhase.h"

#include <limits>

namespace Dovrakel::Objects::AllCarriers {

double CarrierPhase::get_A() const
{
    return LatticeParameters ? (*LatticeParameters)[0] : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace Dovrakel::Objects::AllCarriers
