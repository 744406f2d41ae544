/*
 * Checks angle wrapping, lengths and angles in a metric, cell volumes and the product of a metric
 * with hkl. DirectMetric builds the metric of a cell from its lengths and angles, and the other
 * tests take their expected values from it, from its inverse or from its determinant. The product
 * is tested twice: against the full matrix product for each lattice system, then with NaN in the
 * entries that a system must not read.
 */
#include "foundation/Constants.h"
#include "language/math/CrystallographicMethds.h"
#include "language/math/GeometryMethods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using Dovrakel::Math::CrystallographicMethds;
using Dovrakel::Math::GeometryMethods;
namespace LatticeIndex = Dovrakel::Math::LatticeIndex;

namespace {

using Plinthos::DegToRad;

// Direct metric of a cell (a, b, c, α, β, γ in degrees).
Eigen::Matrix3d DirectMetric(double a, double b, double c, double alpha, double beta, double gamma)
{
    // The matrix is symmetric, with squared lengths on the diagonal and the dot products of the
    // cell edges beside it; Eigen's comma form fills it row by row.
    Eigen::Matrix3d G;
    G << a * a, a * b * std::cos(gamma * DegToRad), a * c * std::cos(beta * DegToRad),  //
        a * b * std::cos(gamma * DegToRad), b * b, b * c * std::cos(alpha * DegToRad),  //
        a * c * std::cos(beta * DegToRad), b * c * std::cos(alpha * DegToRad), c * c;
    return G;
}

} // namespace

// A negative angle gets a single 2π added, so -0.5 becomes 5.783 but -7 only reaches -0.717.
// Angles of zero or more come back unchanged, even 7, which is above 2π.
TEST(GeometryMethods, PositiveAngle)
{
    EXPECT_DOUBLE_EQ(GeometryMethods::PositiveAngle(-0.5), 5.783185307179586);
    EXPECT_DOUBLE_EQ(GeometryMethods::PositiveAngle(-7.0), -7.0 + 6.283185307179586); // one correction only
    EXPECT_LT(GeometryMethods::PositiveAngle(-7.0), 0.0);
    EXPECT_EQ(GeometryMethods::PositiveAngle(0.0), 0.0);
    EXPECT_EQ(GeometryMethods::PositiveAngle(7.0), 7.0);
}

TEST(GeometryMethods, LengthAndCosPhiInAMetric)
{
    // In this cell a·b = 2·2·cos 120° = -2, so |a + b|² = 4 + 4 - 4 = 4 and the cosine between a
    // and b is -2/4.
    const Eigen::Matrix3d hexagonal = DirectMetric(2.0, 2.0, 3.0, 90.0, 90.0, 120.0);
    const Eigen::Vector3d a(1, 0, 0);
    const Eigen::Vector3d b(0, 1, 0);
    const Eigen::Vector3d ab(1, 1, 0);
    EXPECT_NEAR(GeometryMethods::Length(a, hexagonal), 2.0, 1e-15);
    EXPECT_NEAR(GeometryMethods::Length(ab, hexagonal), 2.0, 1e-15); // a + b has the length of a at γ = 120°
    EXPECT_NEAR(GeometryMethods::CosPhi(a, b, hexagonal), -0.5, 1e-15);
    EXPECT_NEAR(GeometryMethods::CosPhi(ab, ab, hexagonal), 1.0, 1e-15);
    // Reciprocal metric: a* and b* make 60°.
    EXPECT_NEAR(GeometryMethods::CosPhi(a, b, hexagonal.inverse()), 0.5, 1e-15);
    // Any size: a 2-vector in a 2 × 2 metric.
    Eigen::VectorXd v(2);
    v << 3.0, 4.0;
    EXPECT_NEAR(GeometryMethods::Length(v, Eigen::MatrixXd::Identity(2, 2)), 5.0, 1e-15);
}

TEST(CrystallographicMethds, CalculeVolumeCell)
{
    EXPECT_NEAR(CrystallographicMethds::CalculeVolumeCell(1, 1, 1, 90, 90, 90), 1.0, 1e-15);
    // The volume is 2·2·3·sin 120° = 6√3, about 10.39; the angles are passed in degrees.
    EXPECT_NEAR(CrystallographicMethds::CalculeVolumeCell(2, 2, 3, 90, 90, 120), 6.0 * std::sqrt(3.0), 1e-14);
    // Triclinic: V = √det G of the direct metric.
    const double v = CrystallographicMethds::CalculeVolumeCell(5.1, 6.2, 7.3, 81.0, 97.0, 103.0);
    // The tolerance scales with the volume, since the two routes round differently.
    EXPECT_NEAR(v, std::sqrt(DirectMetric(5.1, 6.2, 7.3, 81.0, 97.0, 103.0).determinant()), 1e-12 * v);
}

// For a metric that obeys its lattice system's constraints the simplified product equals G·hkl.
TEST(CrystallographicMethds, DirectionByLatticeEqualsTheFullProduct)
{
    struct Case {
        const char* name;
        Dovrakel::Math::LatticeIndexCode index;
        Eigen::Matrix3d direct;
    };
    // Each cell obeys the equal lengths and fixed angles of its system; a cell that broke them
    // would make the shortened product differ from the full one.
    const std::vector<Case> cases = {
        {"Triclinic", LatticeIndex::Triclinic, DirectMetric(5.1, 6.2, 7.3, 81.0, 97.0, 103.0)},
        {"Monoclinic", LatticeIndex::Monoclinic, DirectMetric(5.1, 6.2, 7.3, 90.0, 97.0, 90.0)},
        {"MonoclinicB", LatticeIndex::MonoclinicB, DirectMetric(5.1, 6.2, 7.3, 90.0, 97.0, 90.0)},
        {"MonoclinicC", LatticeIndex::MonoclinicC, DirectMetric(5.1, 6.2, 7.3, 90.0, 90.0, 103.0)},
        {"MonoclinicA", LatticeIndex::MonoclinicA, DirectMetric(5.1, 6.2, 7.3, 81.0, 90.0, 90.0)},
        {"Orthorhombic", LatticeIndex::Orthorhombic, DirectMetric(5.1, 6.2, 7.3, 90.0, 90.0, 90.0)},
        {"Tetragonal", LatticeIndex::Tetragonal, DirectMetric(5.1, 5.1, 7.3, 90.0, 90.0, 90.0)},
        {"Rhombohedral", LatticeIndex::Rhombohedral, DirectMetric(5.1, 5.1, 5.1, 77.0, 77.0, 77.0)},
        {"Hexagonal", LatticeIndex::Hexagonal, DirectMetric(5.1, 5.1, 7.3, 90.0, 90.0, 120.0)},
        {"Cubic", LatticeIndex::Cubic, DirectMetric(5.1, 5.1, 5.1, 90.0, 90.0, 90.0)},
    };
    // No index is zero and the magnitudes differ, so a dropped or swapped metric entry changes the
    // result.
    const std::vector<int> hkl = {1, -2, 3};
    const Eigen::Vector3d v(1, -2, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Matrix3d reciprocal = c.direct.inverse();
        const Eigen::Vector3d full = reciprocal * v;
        const auto result = CrystallographicMethds::DirectionByLattice(hkl, reciprocal, c.index);
        // The bound is relative to the length of the full product, as a single component may be
        // close to zero.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(result[static_cast<std::size_t>(i)], full(i), 1e-14 * full.norm()) << "component " << i;
    }
}

// NaN survives multiplication and addition, so reading a forbidden entry spoils the component that
// uses it. The cubic case may use G00 alone: 0.25 times (1, 2, 3).
TEST(CrystallographicMethds, DirectionByLatticeReadsOnlyTheFreeEntries)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Eigen::Matrix3d G;
    G << 0.25, nan, nan, //
        nan, nan, nan,   //
        nan, nan, nan;
    const std::vector<int> hkl = {1, 2, 3};
    const auto cubic = CrystallographicMethds::DirectionByLattice(hkl, G, LatticeIndex::Cubic);
    EXPECT_EQ(cubic, (std::array<double, 3>{0.25, 0.5, 0.75}));

    // The off-diagonal term is taken as G00/2, giving 0.25·1 + 0.125·2 = 0.5, then 0.125·1 +
    // 0.25·2 = 0.625, and 0.5·3 = 1.5.
    G(2, 2) = 0.5; // hexagonal: G00 and G22 only
    EXPECT_EQ(CrystallographicMethds::DirectionByLattice(hkl, G, LatticeIndex::Hexagonal),
              (std::array<double, 3>{0.5, 0.625, 1.5}));
    // G(2, 1) stays NaN, so the lower triangle must not be read. The first component is 0.25·1 +
    // 0.05·(2 + 3) = 0.5.
    G(1, 2) = 0.05; // rhombohedral: G00 and G12 (upper triangle) only
    const auto rhombohedral = CrystallographicMethds::DirectionByLattice(hkl, G, LatticeIndex::Rhombohedral);
    EXPECT_NEAR(rhombohedral[0], 0.25 + 0.05 * 5, 1e-15);

    // An unknown lattice code gives NaN in all three components instead of throwing, while an hkl
    // that is too short throws.
    for (const std::uint8_t unknown : {std::uint8_t{7}, std::uint8_t{13}, std::uint8_t{255}})
        for (double component : CrystallographicMethds::DirectionByLattice(hkl, G, unknown))
            EXPECT_TRUE(std::isnan(component)) << int(unknown);
    EXPECT_THROW(CrystallographicMethds::DirectionByLattice(std::vector<int>{1, 2}, G, LatticeIndex::Cubic),
                 std::out_of_range);
}
