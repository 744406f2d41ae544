#include "foundation/Functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plinthos::Math {

// Angle psi between the axis (t1, p1) and the direction (t2, p2), polar angles
// t and azimuths p on the unit sphere (spherical law of cosines):
//   cos psi = cos t1 cos t2 + sin t1 sin t2 cos(p1 - p2).
// The ray from the centre leaves the cylinder through its side at
// (D/2) / sin psi and through an end face at (L/2) / |cos psi|; it meets the
// nearer of the two:
//   r = min( (D/2) / sqrt(1 - cos^2 psi), (L/2) / |cos psi| ).
// Along the axis the side term is infinite (r = L/2); across it the end term
// is (r = D/2). 1 - cos^2 psi is clamped at 0: for a direction along the axis
// rounding can make cos^2 psi exceed 1, and the square root of the negative
// remainder would turn the result into NaN.
double Functions::CylinderRadius(double length, double diameter, double polar1, double azimuth1,
                                 double polar2, double azimuth2)
{
    const double cosPsi = std::cos(polar1) * std::cos(polar2)
                          + std::sin(polar1) * std::sin(polar2) * std::cos(azimuth1 - azimuth2);
    const double sinPsi = std::sqrt(std::max(0.0, 1.0 - cosPsi * cosPsi));
    const double side = (diameter / 2.0) / sinPsi;
    const double end = (length / 2.0) / std::abs(cosPsi);
    if (std::isnan(side) || std::isnan(end))
        return std::numeric_limits<double>::quiet_NaN(); // std::min would drop a NaN on one side
    return std::min(side, end);
}

} // namespace Plinthos::Math
