// The point context of an expression evaluation: the abscissa X of the point,
// the Fourier variable XL and the width of the profile being drawn (FWHM).
#pragma once

#include <limits>

#include "foundation/Constants.h"

namespace Dovrakel::Math {

using Plinthos::NaN;

// Width holder of the profile being drawn; owned by the profile term.
struct CarrierAliasProfile {
    double Fwhm = std::numeric_limits<double>::quiet_NaN();  // degrees 2θ
};

// Made afresh for each evaluation at a point and dropped after it.
class CarrierAlias {
public:
    // Outside any point: X, XL and FWHM read NaN.
    CarrierAlias() = default;
    // At the abscissa x (2θ, degrees) of a profile; `profile` may be null and
    // must outlive this context.
    CarrierAlias(const CarrierAliasProfile* profile, double x) : Profile(profile), X(x) {}

    // FWHM of the profile, NaN without one.
    double Fwhm() const { return Profile != nullptr ? Profile->Fwhm : NaN; }

    const CarrierAliasProfile* Profile = nullptr;  // not owned
    double X = NaN;                                // abscissa of the point (2θ, degrees)
    double XL = NaN;                               // Fourier variable L (ångström); set by Fourier-space terms
};

}  // namespace Dovrakel::Math
