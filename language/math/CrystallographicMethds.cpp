/*
 * Computes a cell volume from lengths and angles, and the product of a metric with an index triple
 * by a formula chosen per lattice code. Both are pure functions of their arguments.
 */
#include "language/math/CrystallographicMethds.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dovrakel::Math {

// V² = det G of the direct metric, written out in the cell parameters (any crystallography
// text, e.g. Giacovazzo et al., Fundamentals of Crystallography, ch. 2). No special case for
// right angles: cos 90° rounds to 6.1e-17.
double CrystallographicMethds::CalculeVolumeCell(double a, double b, double c, double alpha, double beta,
                                                 double gamma)
{
    using Plinthos::DegToRad;
    const double ca = std::cos(alpha * DegToRad);
    const double cb = std::cos(beta * DegToRad);
    const double cg = std::cos(gamma * DegToRad);
    // With 90°, 90° and 120° the root is √(1 − 0.25) ≈ 0.866. Angles that cannot close a cell make
    // the radicand negative and the result NaN.
    return a * b * c * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
}

std::array<double, 3> CrystallographicMethds::DirectionByLattice(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                                 LatticeIndexCode latticeIndex)
{
    if (hkl.size() < 3) throw std::out_of_range("DirectionByLattice needs three indices");
    const double h = hkl[0];
    const double k = hkl[1];
    const double l = hkl[2];
    switch (latticeIndex) {
    case LatticeIndex::Triclinic:
        return {h * G(0, 0) + k * G(0, 1) + l * G(0, 2), h * G(0, 1) + k * G(1, 1) + l * G(1, 2),
                h * G(0, 2) + k * G(1, 2) + l * G(2, 2)};
    // With b unique, G(0,1) and G(1,2) are taken as zero without being read; the next two cases do
    // likewise for axes c and a.
    case LatticeIndex::Monoclinic:
    case LatticeIndex::MonoclinicB:
        return {h * G(0, 0) + l * G(0, 2), k * G(1, 1), h * G(0, 2) + l * G(2, 2)};
    case LatticeIndex::MonoclinicC:
        return {h * G(0, 0) + k * G(0, 1), h * G(0, 1) + k * G(1, 1), l * G(2, 2)};
    case LatticeIndex::MonoclinicA:
        return {h * G(0, 0), k * G(1, 1) + l * G(1, 2), k * G(1, 2) + l * G(2, 2)};
    case LatticeIndex::Orthorhombic:
        return {h * G(0, 0), k * G(1, 1), l * G(2, 2)};
    case LatticeIndex::Tetragonal:
        return {h * G(0, 0), k * G(0, 0), l * G(2, 2)};
    case LatticeIndex::Rhombohedral: {
        // The three diagonal entries count as equal, and so do the off-diagonal ones. For G(0,0) =
        // 4, G(1,2) = 1 and (1, 1, 0), q is 0.25 and the result (5, 5, 2).
        const double q = G(1, 2) / G(0, 0);
        return {(h + q * (k + l)) * G(0, 0), (k + q * (h + l)) * G(0, 0), (l + q * (h + k)) * G(0, 0)};
    }
    case LatticeIndex::Hexagonal:
        // G(0,1) is taken as +G(0,0)/2, which fits a 60° angle, as in the reciprocal metric of a
        // hexagonal cell; a direct metric with γ = 120° has −G(0,0)/2 there.
        return {(h + k / 2.0) * G(0, 0), (h / 2.0 + k) * G(0, 0), l * G(2, 2)};
    case LatticeIndex::Cubic:
        return {h * G(0, 0), k * G(0, 0), l * G(0, 0)};
    default: {
        using Plinthos::NaN;
        return {NaN, NaN, NaN};
    }
    }
}

} // namespace Dovrakel::Math
