#pragma once
// The volume of a unit cell and the product of a metric with an index triple, simplified per
// lattice system.

#include "language/math/CrystalCodes.h"

#include <Eigen/Dense>

#include <array>
#include <span>

namespace Dovrakel::Math {

class CrystallographicMethds {
public:
    CrystallographicMethds() = delete;

    // V = abc √(1 − cos²α − cos²β − cos²γ + 2 cos α cos β cos γ); angles in degrees.
    static double CalculeVolumeCell(double a, double b, double c, double alpha, double beta, double gamma);

    // G·(h, k, l), reading only the entries of G that the lattice system leaves free (the upper
    // triangle for the off-diagonal ones); three NaN for an unknown lattice index. Fewer than
    // three indices throw std::out_of_range.
    static std::array<double, 3> DirectionByLattice(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                    LatticeIndexCode latticeIndex);
};

} // namespace Dovrakel::Math
