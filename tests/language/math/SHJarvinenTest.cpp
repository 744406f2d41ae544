// Symmetrised spherical harmonics: the index lists of every Laue class, the
// Legendre functions, the cubic harmonics and the angles of a reflection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "language/math/SHJarvinen.h"

namespace {

using Dovrakel::Math::SHJarvinen;
using Index = SHJarvinen::Index;

// Sets only the two codes; the index list stays unbuilt until ProcessIndexFromLaue is called.
SHJarvinen Set(std::uint8_t laue, std::uint8_t lattice)
{
    SHJarvinen set;
    set.LaueIndex = laue;
    set.LatticeIndex = lattice;
    return set;
}

// A list is built whole orders at a time, so n coefficients fit only if n equals the running total
// after some order. Class 2 has totals 1, 3, 6 and 10: n = 6 builds and gives order 4, while n = 5
// fails.
TEST(SHJarvinen, OnlyTheListLengthsOfEachOrderBuild)
{
    // Lengths after l = 0, 2, 4, 6 (and 8 on a cubic lattice) per Laue class.
    const std::vector<std::vector<int>> lengths = {{1, 6, 15, 28},  {1, 4, 9, 16}, {1, 3, 6, 10}, {1, 2, 5, 8},
                                                   {1, 2, 4, 6},    {1, 2, 5, 10}, {1, 2, 4, 7},  {1, 2, 3, 6},
                                                   {1, 2, 3, 5},    {1, 1, 2, 4, 5}, {1, 1, 2, 3, 4}};
    for (std::uint8_t laue = 0; laue <= 10; ++laue) {
        // Only classes 9 and 10 are given the cubic lattice, which carries their lists on to order
        // 8.
        const std::uint8_t lattice = laue >= 9 ? 6 : 2;
        const auto& valid = lengths[laue];
        for (int n = 1; n <= 30; ++n) {
            SHJarvinen set = Set(laue, lattice);
            const auto build = set.ProcessIndexFromLaue(n);
            // The first match counts: the cubic classes gain no term at l = 2, so their total of 1
            // appears twice.
            const auto at = std::find(valid.begin(), valid.end(), n);
            // A total of 1 is the constant term alone and is refused.
            const bool expected = n >= 2 && at != valid.end();
            ASSERT_EQ(build.IsSuccess, expected) << int(laue) << " n " << n;
            if (expected) {
                EXPECT_EQ(set.Order, 2 * (at - valid.begin()));
            }
        }
    }
    // The last two numbers are the total and the order at which the build gave up. For n = 5 in
    // class 2 it stops at 6 terms, the first total above 5; for n = 30 in class 0 it runs out at
    // 28 terms and order 6.
    const std::tuple<std::uint8_t, std::uint8_t, int, int, int> failures[] = {
        {2, 2, 5, 6, 4}, {0, 0, 30, 28, 6}, {2, 2, 1, 1, 0}, {10, 6, 5, 4, 8}};
    for (const auto& [laue, lattice, n, terms, order] : failures) {
        SCOPED_TRACE(testing::Message() << "Laue " << int(laue) << ", lattice " << int(lattice) << ", n " << n);
        SHJarvinen set = Set(laue, lattice);
        const auto build = set.ProcessIndexFromLaue(n);
        EXPECT_FALSE(build.IsSuccess);
        EXPECT_EQ(build.Terms, terms);
        EXPECT_EQ(build.Order, order);
    }
    // Without a cubic lattice the list never goes past order 6.
    SHJarvinen notCubic = Set(10, 2);
    // Class 10 reaches four terms only at order 8, so n = 4 fails here although it builds on a
    // cubic lattice.
    EXPECT_FALSE(notCubic.ProcessIndexFromLaue(4).IsSuccess);
    SHJarvinen outside = Set(255, 2);
    EXPECT_FALSE(outside.ProcessIndexFromLaue(4).IsSuccess);
    EXPECT_TRUE(outside.Indexes.empty());
}

TEST(SHJarvinen, ListsOfSomeClasses)
{
    // The order of the entries matters as well as their content, because coefficient i is paired
    // with entry i of the list. In class 9 the second number tells apart the two harmonics at l =
    // 6.
    const std::tuple<std::uint8_t, std::uint8_t, int, std::vector<Index>> cases[] = {
        {10, 6, 4, {{0, 0, 0}, {4, 1, 0}, {6, 1, 0}, {8, 1, 0}}},
        {9, 6, 4, {{0, 0, 0}, {4, 1, 0}, {6, 1, 0}, {6, 2, 0}}},
        {6, 5, 4, {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 3, 1}}},
        {2, 2, 3, {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}}},
    };
    for (const auto& [laue, lattice, n, list] : cases) {
        SCOPED_TRACE(testing::Message() << "Laue " << int(laue) << ", lattice " << int(lattice) << ", n " << n);
        SHJarvinen set = Set(laue, lattice);
        ASSERT_TRUE(set.ProcessIndexFromLaue(n).IsSuccess);
        EXPECT_EQ(set.Indexes, list);
    }
}

TEST(SHJarvinen, LegendreAndCubicHarmonics)
{
    // The last two arguments are the cosine and sine of one angle. The pair l = 8, m = 2 and the
    // odd l = 5 are not covered and give NaN rather than an exception.
    EXPECT_TRUE(std::isnan(SHJarvinen::Legendre(8, 2, 0.3, std::sqrt(1 - 0.09))));
    EXPECT_TRUE(std::isnan(SHJarvinen::Legendre(5, 0, 0.3, std::sqrt(1 - 0.09))));
    // P_l(0) for l = 0 … 8: a specimen angle of 90° multiplies each term by it.
    const std::pair<int, double> atZero[] = {{0, 1}, {2, -0.5}, {4, 0.375}, {6, -0.3125}, {8, 0.2734375}};
    for (const auto& [l, value] : atZero) EXPECT_DOUBLE_EQ(SHJarvinen::Legendre(l, 0, 0, 1), value) << l;

    // Cubic K4, K6, K8 at ⟨100⟩ (θ = 0) and ⟨111⟩.
    const double c111 = 1 / std::sqrt(3.0), s111 = std::sqrt(2.0 / 3.0), phi111 = std::numbers::pi / 4;
    // Each row holds l, the value along ⟨100⟩ and the value along ⟨111⟩. For K4, x⁴ + y⁴ + z⁴ is 1
    // and 1/3 in these directions, so 5/2·(sum - 3/5) gives 1 and -2/3.
    const std::tuple<int, double, double> cubic[] = {{4, 1, -2.0 / 3}, {6, 0.5625, 1}, {8, 1, 8.0 / 27}};
    for (const auto& [l, along100, along111] : cubic) {
        EXPECT_NEAR(SHJarvinen::SphericalHarmonic(l, 1, 0, true, 1, 0, 0), along100, 1e-12) << l;
        EXPECT_NEAR(SHJarvinen::SphericalHarmonic(l, 1, 0, true, c111, s111, phi111), along111, 1e-12) << l;
    }

    SHJarvinen set = Set(2, 2);
    ASSERT_TRUE(set.ProcessIndexFromLaue(3).IsSuccess);
    const std::array<double, 3> k{1, 0.4, -0.2};
    const double x = 0.3, s = std::sqrt(1 - x * x), phi = 0.7;
    // The sum is rebuilt by hand: each coefficient times its harmonic at the reflection's angles
    // times P_l at the specimen angle. That angle is passed as 90 degrees, whose cosine is 0,
    // while phi is in radians.
    double expected = 0;
    for (std::size_t i = 0; i < 3; ++i)
        expected += k[i] * SHJarvinen::SphericalHarmonic(set.Indexes[i].L, set.Indexes[i].M, set.Indexes[i].Parity,
                                                         false, x, s, phi) *
                    SHJarvinen::Legendre(set.Indexes[i].L, 0, 0, 1);
    EXPECT_NEAR(set.CalculeSHFromAngles(k, x, phi, 90), expected, 1e-15);
    const Eigen::Matrix3d unit = Eigen::Matrix3d::Identity();
    // A reflection with two indices gives 0 here, whereas CalculeSphericalAngles throws for it.
    // With no coefficients the correction is 1, which leaves an intensity unchanged.
    EXPECT_EQ(set.CalculeSH(std::array{1, 0}, k, unit, unit, 0, 0, 1), 0);
    EXPECT_EQ(set.CalculeSH(std::array{1, 0, 0}, {}, unit, unit, 0, 0, 1), 1);
}

// The metric tensor of a cell (lengths in Å, angles in degrees).
Eigen::Matrix3d Metric(double a, double b, double c, double alpha, double beta, double gamma)
{
    const double r = std::numbers::pi / 180;
    const double ca = std::cos(alpha * r), cb = std::cos(beta * r), cg = std::cos(gamma * r);
    Eigen::Matrix3d G;
    // The nine values go in row by row, so each off-diagonal product appears twice to keep the
    // matrix symmetric.
    G << a * a, a * b * cg, a * c * cb, a * b * cg, b * b, b * c * ca, a * c * cb, b * c * ca, c * c;
    return G;
}

TEST(SHJarvinen, AnglesOfReflections)
{
    const Eigen::Matrix3d cubic = Metric(4, 4, 4, 90, 90, 90);
    const auto [c111, phi111] = SHJarvinen::GetSphericalAngles(std::array{1, 1, 1}, cubic, cubic.inverse(), 6, 0, NAN);
    // Exact equality works because the results come back rounded to about twelve digits: 1/√3 =
    // 0.57735026918963 becomes 0.57735026919, and π/4 is cut likewise.
    EXPECT_EQ(c111, 0.57735026919);
    EXPECT_EQ(phi111, 0.785398163397);
    // Along the polar axis phi has no defined value, and 0 is expected.
    const auto [c001, phi001] = SHJarvinen::GetSphericalAngles(std::array{0, 0, 1}, cubic, cubic.inverse(), 6, 0, NAN);
    EXPECT_EQ(c001, 1);
    EXPECT_EQ(phi001, 0);
    const Eigen::Matrix3d ortho = Metric(4, 5, 6, 90, 90, 90);
    const auto [c100, phi100] = SHJarvinen::GetSphericalAngles(std::array{1, 0, 0}, ortho, ortho.inverse(), 2, 0, NAN);
    // The cosine of 90° in Metric is about 6e-17 and not zero, yet the result must be exactly 0.
    EXPECT_EQ(c100, 0);
    EXPECT_EQ(phi100, 0);
    SHJarvinen set;
    EXPECT_THROW(set.CalculeSphericalAngles(std::array{1, 1}, cubic, cubic.inverse(), 6, 0, 1), std::invalid_argument);
}

// For every lattice index, the directions that (θ, φ) give two reflections
// make the angle that the reciprocal metric gives their normals.
TEST(SHJarvinen, AnglesKeepTheAngleBetweenNormals)
{
    std::mt19937 random(7);
    // Any three angles from 70° to 115° make a real cell: their sum stays below 360° and none
    // exceeds the sum of the other two.
    std::uniform_real_distribution<double> length(3, 12), angle(70, 115), index(-4, 4);
    struct System {
        std::uint8_t lattice;
        const char* name;
    };
    const System systems[] = {{0, "triclinic"}, {1, "monoclinic b"}, {10, "monoclinic b"}, {11, "monoclinic c"},
                              {12, "monoclinic a"}, {2, "orthorhombic"}, {3, "tetragonal"}, {4, "rhombohedral"},
                              {5, "hexagonal"}, {6, "cubic"}};
    for (const System& system : systems) {
        for (int trial = 0; trial < 20; ++trial) {
            double a = length(random), b = length(random), c = length(random);
            double alpha = angle(random), beta = angle(random), gamma = angle(random);
            // All six cell values are drawn first and then overwritten to fit the system, so each
            // cell uses the same number of draws. Triclinic keeps them all.
            switch (system.lattice) {
            case 1: case 10: alpha = gamma = 90; break;
            case 11: alpha = beta = 90; break;
            case 12: beta = gamma = 90; break;
            case 2: alpha = beta = gamma = 90; break;
            case 3: b = a; alpha = beta = gamma = 90; break;
            case 4: b = c = a; beta = gamma = alpha; break;
            case 5: b = a; alpha = beta = 90; gamma = 120; break;
            case 6: b = c = a; alpha = beta = gamma = 90; break;
            default: break;
            }
            const Eigen::Matrix3d G = Metric(a, b, c, alpha, beta, gamma);
            const Eigen::Matrix3d GStar = G.inverse();
            std::array<int, 3> h1{}, h2{};
            // Draws are repeated until neither reflection is 0 0 0, which has no direction and
            // would make the expected cosine 0/0.
            do {
                for (int i = 0; i < 3; ++i) {
                    h1[i] = static_cast<int>(std::lround(index(random)));
                    h2[i] = static_cast<int>(std::lround(index(random)));
                }
            } while ((h1[0] == 0 && h1[1] == 0 && h1[2] == 0) || (h2[0] == 0 && h2[1] == 0 && h2[2] == 0));
            // Turns the returned cosine and phi into a unit vector; theta runs from 0 to π, so its
            // sine is the non-negative root.
            const auto unit = [&](const std::array<int, 3>& h) {
                const auto [x, phi] = SHJarvinen::GetSphericalAngles(h, G, GStar, system.lattice, 0, NAN);
                const double s = std::sqrt(1 - x * x);
                return Eigen::Vector3d(s * std::cos(phi), s * std::sin(phi), x);
            };
            const Eigen::Vector3d v1(h1[0], h1[1], h1[2]), v2(h2[0], h2[1], h2[2]);
            // The cosine between two plane normals comes from the reciprocal metric. In a cubic
            // cell, 1 0 0 and 1 1 0 give 1/√2 whatever the edge.
            const double expected = v1.dot(GStar * v2) / std::sqrt(v1.dot(GStar * v1) * v2.dot(GStar * v2));
            // Only the angle between the two vectors is compared, so the choice of Cartesian axes
            // does not matter. The bound leaves room for the rounded angles, whose error the
            // square root enlarges near the pole.
            ASSERT_NEAR(unit(h1).dot(unit(h2)), expected, 1e-9) << system.name << " trial " << trial;
        }
    }
}

}  // namespace
