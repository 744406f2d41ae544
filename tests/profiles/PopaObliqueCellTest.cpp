// DISLOCATIONPOPA in cells with oblique axes: the isotropic contrast set,
// E · (a² hᵀG*h)² written in the class's invariants, has negative cross terms
// there, and it must be accepted and give the same contrast factor E at every
// reflection; a set whose contrast is negative at a peak is still refused there.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/NumberFormat.h"
#include "tests/profiles/DislocationFixtures.h"

namespace ProfilesTest {
namespace {

struct ObliqueCase {
    const char* name;
    std::uint8_t laue;
    std::uint8_t axis;
    std::array<double, 6> cell;          // a, b, c, α, β, γ
    std::vector<std::size_t> invariants;  // the class's coefficients among the triclinic fifteen
};

void PrintTo(const ObliqueCase& c, std::ostream* os) { *os << c.name; }

// The reciprocal metric of the cell, times a².
Eigen::Matrix3d ScaledReciprocalMetric(const std::array<double, 6>& p)
{
    const double ca = std::cos(p[3] * std::numbers::pi / 180), cb = std::cos(p[4] * std::numbers::pi / 180),
                 cg = std::cos(p[5] * std::numbers::pi / 180);
    Eigen::Matrix3d G;
    G << p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb, p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca,
        p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2];
    return p[0] * p[0] * G.inverse();
}

// The square of g00 h² + g11 k² + g22 l² + 2g01 hk + 2g02 hl + 2g12 kl in the
// fifteen triclinic invariants E0 h⁴ + E1 k⁴ + E2 l⁴ + 2E3 h²k² + 2E4 k²l² +
// 2E5 h²l² + 4E6 h³k + 4E7 h³l + 4E8 hk³ + 4E9 k³l + 4E10 hl³ + 4E11 kl³ +
// 4E12 h²kl + 4E13 hk²l + 4E14 hkl².
std::array<double, 15> IsotropicSet(const Eigen::Matrix3d& g)
{
    return {g(0, 0) * g(0, 0),
            g(1, 1) * g(1, 1),
            g(2, 2) * g(2, 2),
            g(0, 0) * g(1, 1) + 2 * g(0, 1) * g(0, 1),
            g(1, 1) * g(2, 2) + 2 * g(1, 2) * g(1, 2),
            g(0, 0) * g(2, 2) + 2 * g(0, 2) * g(0, 2),
            g(0, 0) * g(0, 1),
            g(0, 0) * g(0, 2),
            g(1, 1) * g(0, 1),
            g(1, 1) * g(1, 2),
            g(2, 2) * g(0, 2),
            g(2, 2) * g(1, 2),
            g(0, 0) * g(1, 2) + 2 * g(0, 1) * g(0, 2),
            g(1, 1) * g(0, 2) + 2 * g(0, 1) * g(1, 2),
            g(2, 2) * g(0, 1) + 2 * g(0, 2) * g(1, 2)};
}

class PopaObliqueCells : public AnisotropicFixture, public ::testing::WithParamInterface<ObliqueCase> {};

TEST_P(PopaObliqueCells, TakeTheIsotropicSet)
{
    const ObliqueCase& c = GetParam();
    constexpr double E = 0.3;
    const Eigen::Matrix3d g = ScaledReciprocalMetric(c.cell);
    const auto all = IsotropicSet(g);
    std::string line = "DISLOCATIONPOPA 1e-3 100 2.5";
    bool negative = false;
    for (std::size_t i : c.invariants) {
        line += " " + Plinthos::Numbers::ShortestText(E * all[i]);
        negative = negative || all[i] < 0;
    }
    ASSERT_TRUE(negative) << "the cell must give the set a negative term";
    const auto term = MakeTerm(line + "\n");
    ASSERT_TRUE(ObjectsTest::Errors(*pools).empty()) << std::get<3>(ObjectsTest::Errors(*pools).front());
    const CarrierPhase phase = Phase(c.laue, c.axis, c.cell[0]);
    for (int h = -3; h <= 3; ++h)
        for (int k = -3; k <= 3; ++k)
            for (int l = -3; l <= 3; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const Eigen::Vector3d v(h, k, l);
                const double d = c.cell[0] / std::sqrt(v.dot(g * v));
                const auto info = Prepare(*term, phase, Hkl{h, k, l}, d);
                EXPECT_NEAR(info->EtaFT, E, 1e-12) << h << " " << k << " " << l;
            }
    EXPECT_TRUE(ObjectsTest::Errors(*pools).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Popa, PopaObliqueCells,
    ::testing::Values(ObliqueCase{"RhombohedralAxesAlpha70", 6, 2, {4.0, 4.0, 4.0, 70, 70, 70}, {0, 3, 6, 12}},
                      ObliqueCase{"MonoclinicBeta80", 1, 0, {3.9, 4.6, 5.3, 90, 80, 90}, {0, 1, 2, 3, 4, 5, 7, 10, 13}},
                      ObliqueCase{"Triclinic", 0, 0, {3.9, 4.6, 5.3, 80, 95, 105},
                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}),
    [](const auto& info) { return std::string(info.param.name); });

// A free cross term can make the contrast negative: that peak is refused
// (the fixture's peak has d 1.5 in a = 4, C = (3·0.3 − 6·0.5)(1.5/4)⁴ at 111).
class PopaContrastCheck : public AnisotropicChecks {};

TEST_P(PopaContrastCheck, StaysAtEveryPeak) { ExpectRecorded(); }

INSTANTIATE_TEST_SUITE_P(
    Popa, PopaContrastCheck,
    ::testing::Values(CheckCase{"NegativeAt111", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 -0.5\n", Phase(MMinus3M),
                                Hkl{1, 1, 1}, {},
                                {{1, 2210, "DISLOCATIONPOPA",
                                  "Contrast factor can not be negative. Current -0.04153 for peak 30"}}},
                      CheckCase{"PositiveAt100", "DISLOCATIONPOPA 1e-3 100 2.5 0.3 -0.5\n", Phase(MMinus3M),
                                Hkl{1, 0, 0}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnisotropicFixture, PopaKeepsTheFirstCoefficientAtOrAboveZero)
{
    MakeTerm("DISLOCATIONPOPA 1e-3 100 2.5 -0.3 0.5\n");
    const auto errors = ObjectsTest::Errors(*pools);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::get<1>(errors[0]), 2220) << std::get<3>(errors[0]);
}

}  // namespace
}  // namespace ProfilesTest
