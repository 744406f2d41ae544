/*
 * Maps the known error codes to fixed English descriptions; a code outside the switch gives an
 * empty string rather than a failure.
 */
#include "language/PendingError.h"

namespace Dovrakel::Basic::ErrorMethods {

std::string GetErrorDescription(int32_t code)
{
    switch (code) {
    case 1: return "Internal exception found";
    case 1210: return "Expression error";
    case 2210: return "Data value is NaN";
    case 2220: return "Data value outside allowed limits";
    case 3110: return "Variable outside the restrains";
    default: return "";
    }
}

}  // namespace Dovrakel::Basic::ErrorMethods
