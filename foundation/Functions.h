#pragma once
// Small geometric functions of the base library.

namespace Plinthos::Math {

class Functions {
public:
    // Distance (in the unit of length and diameter) from the centre of a
    // cylinder to its surface along a direction. The cylinder's full length
    // runs along its axis; diameter is its full width across. The axis is at
    // (polar1, azimuth1) and the direction at (polar2, azimuth2), in radians.
    static double CylinderRadius(double length, double diameter, double polar1, double azimuth1,
                                 double polar2, double azimuth2);
};

} // namespace Plinthos::Math
