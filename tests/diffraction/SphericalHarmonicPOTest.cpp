// POSPHERICALHARMONIC: the coefficient counts each Laue class accepts, its
// symmetry errors, and its factor for hand-filled cubic reflections.
#include <gtest/gtest.h>

#include <cmath>

#include "diffraction/POSphericalHarmonic.h"
#include "language/CarrierPhase.h"
#include "language/math/DiffractionMethods.h"
#include "language/CarrierReflection.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using namespace Dovrakel::Objects::Diffraction;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::AllCarriers::CarrierPhase;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

// One row of the parameterized test. counts[j] and orders[j] belong together: counts[j]
// coefficients fill the harmonics up to and including orders[j].
struct LaueCase {
    const char* name;
    std::uint8_t laue;
    std::uint8_t lattice;
    std::array<int, 3> counts;  // the valid coefficient counts, orders rising
    std::array<int, 3> orders;
};

// googletest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const LaueCase& c, std::ostream* os) { *os << c.name; }

// The counts are running totals, not the terms of one order. Triclinic keeps 2l + 1 terms for each
// even order l: 5 for order 2, 5 + 9 = 14 up to order 4, 14 + 13 = 27 up to order 6. The two cubic
// rows have no order 2, so theirs start at 4.
const LaueCase LaueCases[] = {
    {"triclinic", 0, 0, {5, 14, 27}, {2, 4, 6}},     {"monoclinic", 1, 10, {3, 8, 15}, {2, 4, 6}},
    {"orthorhombic", 2, 2, {2, 5, 9}, {2, 4, 6}},    {"tetragonal", 3, 3, {1, 4, 7}, {2, 4, 6}},
    {"tetragonalMmm", 4, 3, {1, 3, 5}, {2, 4, 6}},   {"trigonal", 5, 5, {1, 4, 9}, {2, 4, 6}},
    {"trigonalM", 6, 5, {1, 3, 6}, {2, 4, 6}},       {"hexagonal", 7, 5, {1, 2, 5}, {2, 4, 6}},
    {"hexagonalMmm", 8, 5, {1, 2, 4}, {2, 4, 6}},    {"cubic", 9, 6, {1, 3, 4}, {4, 6, 8}},
    {"cubicM", 10, 6, {1, 2, 3}, {4, 6, 8}},
};

class CoefficientCounts : public ::testing::TestWithParam<LaueCase> {};

std::string Line(int count)
{
    std::string line = "POSPHERICALHARMONIC";
    for (int i = 0; i < count; ++i) line += " 0.01";
    return line + "\n";
}

// Each build gets new pools, so the errors read belong to that count alone.
TEST_P(CoefficientCounts, ValidCountsBuildAndTheirNeighboursAreRefused)
{
    const LaueCase& c = GetParam();
    const auto symbol = std::string(*Dovrakel::Math::DiffractionMethods::GetLaueString(c.laue));
    for (int j = 0; j < 3; ++j) {
        auto pools = NewPools();
        auto model = ObjectBase::Create<POSphericalHarmonic>(ReadOne(*pools, Line(c.counts[j])), false);
        model->SetSymmetry(c.laue, c.lattice, 0);
        EXPECT_TRUE(Errors(*pools).empty()) << c.counts[j];
        // The set holds one index more than there are coefficients: 5 triclinic coefficients give
        // 6 entries.
        EXPECT_EQ(model->HarmonicSet->Indexes.size(), static_cast<std::size_t>(c.counts[j] + 1));
        EXPECT_EQ(model->HarmonicSet->Order, c.orders[j]);
        // A count just below this one that is no valid count reports this order.
        const int below = c.counts[j] - 1;
        // Skips a neighbour that is zero, or that is itself the valid count of the order before.
        // Hexagonal (1, 2, 5) tries only 4, which must be reported as order 6 with 5 parameters; 1
        // - 1 = 0 and 2 - 1 = 1 are passed over.
        if (below < 1 || (j > 0 && below == c.counts[j - 1])) continue;
        pools = NewPools();
        model = ObjectBase::Create<POSphericalHarmonic>(ReadOne(*pools, Line(below)), false);
        model->SetSymmetry(c.laue, c.lattice, 0);
        const std::string detail = "Spherical harmonic for Laue group \"" + symbol + "\" of order " +
                                   std::to_string(c.orders[j]) + " must have " + std::to_string(c.counts[j]) +
                                   " parameters";
        EXPECT_EQ(Errors(*pools), (std::vector<ObjectsTest::ErrorRow>{{1, 1132, "POSPHERICALHARMONIC", detail}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Laue, CoefficientCounts, ::testing::ValuesIn(LaueCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SphericalHarmonicPO : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    CarrierPhase phase;

    SphericalHarmonicPO()
    {
        // Metric tensor of a cubic cell with edge 4 (4 * 4 = 16). GStar must stay its inverse, so
        // change both together.
        phase.G = Eigen::Matrix3d::Identity() * 16.0;
        phase.GStar = Eigen::Matrix3d::Identity() / 16.0;
    }

    // Reads from whatever pools the fixture holds at the call, so a test that wants a clean error
    // list replaces pools first. The symmetry is set before PreCalcule, with the indices of the
    // cubicM row.
    std::shared_ptr<POSphericalHarmonic> Cubic(const std::string& line)
    {
        auto model = ObjectBase::Create<POSphericalHarmonic>(ReadOne(*pools, line), false);
        model->SetSymmetry(10, 6, 0);
        model->PreCalcule(nullptr, nullptr);
        return model;
    }
    double Factor(const POSphericalHarmonic& model, std::array<std::int32_t, 3> hkl)
    {
        CarrierReflection r;
        r.HKL = hkl;
        // This position reappears in the error text that FactorRefusals expects ("at 30").
        r.XPeak = 30;
        return model.CalculeIntensity(nullptr, &phase, &r);
    }
};

TEST_F(SphericalHarmonicPO, CubicFirstOrder)
{
    const auto model = Cubic("POSPHERICALHARMONIC 0.2\n    k 0.5\n");
    ASSERT_TRUE(Errors(*pools).empty());
    EXPECT_NEAR(Factor(*model, {1, 0, 0}), 0.5 * (1 + 0.2), 1e-12);
    // The cubic order-4 harmonic is (5(x^4 + y^4 + z^4) - 3) / 2 for a unit direction: 1 along (1
    // 0 0), and (5/3 - 3) / 2 = -2/3 along (1 1 1).
    EXPECT_NEAR(Factor(*model, {1, 1, 1}), 0.5 * (1 - 0.2 * 2.0 / 3.0), 1e-12);
    const auto flat = Cubic("POSPHERICALHARMONIC 0\n");
    EXPECT_NEAR(Factor(*flat, {1, 2, 3}), 1.0, 1e-14);
}

TEST_F(SphericalHarmonicPO, SpecimenAngleOfTheReflectionIsEvaluatedPerReflection)
{
    // 90° multiplies the order-4 term by P_4(0) = 3/8; at h = 0 the angle is 0, no specimen factor.
    const auto model = Cubic("POSPHERICALHARMONIC 0.2\n    SpecimenAngle (HKL[0]*90)\n");
    ASSERT_TRUE(Errors(*pools).empty());
    // The angle depends on HKL, so the field holds NaN instead of one value. The same check after
    // both factors shows that evaluating a reflection leaves no angle behind in the model.
    EXPECT_TRUE(std::isnan(model->SpecimenAngle));
    EXPECT_NEAR(Factor(*model, {1, 0, 0}), 1 + 0.2 * 0.375, 1e-12);
    EXPECT_NEAR(Factor(*model, {0, 0, 1}), 1.2, 1e-12);
    EXPECT_TRUE(std::isnan(model->SpecimenAngle));
}

TEST_F(SphericalHarmonicPO, SymmetryErrors)
{
    auto model = ObjectBase::Create<POSphericalHarmonic>(ReadOne(*pools, "POSPHERICALHARMONIC 1\n"), false);
    model->SetSymmetry(std::nullopt, 0, 0);
    EXPECT_EQ(Errors(*pools), (std::vector<ObjectsTest::ErrorRow>{
                                  {1, 4120, "POSPHERICALHARMONIC", "It is necessary Laue symmetry group"}}));

    // A wrong count is reported again on the next run.
    pools = NewPools();
    // Class 2 accepts 2, 5 or 9 coefficients. Three is past order 2, so the message names the next
    // order, 4, and its 5 parameters.
    model = ObjectBase::Create<POSphericalHarmonic>(ReadOne(*pools, Line(3)), false);
    model->SetSymmetry(2, 2, 0);
    ASSERT_EQ(Errors(*pools).size(), 1u);
    // Emptied so that the row expected below can only come from the second SetSymmetry call.
    pools->ErrorsClear();
    model->SetSymmetry(2, 2, 0);
    EXPECT_EQ(Errors(*pools), (std::vector<ObjectsTest::ErrorRow>{
                                  {1, 1132, "POSPHERICALHARMONIC",
                                   "Spherical harmonic for Laue group \"mmm\" of order 4 must have 5 parameters"}}));
}

TEST_F(SphericalHarmonicPO, FactorRefusals)
{
    // A k of the reflection that is not above 0.
    const auto k = Cubic("POSPHERICALHARMONIC 0.2\n    k (HKL[0]-1)\n");
    ASSERT_TRUE(Errors(*pools).empty());
    EXPECT_TRUE(std::isnan(Factor(*k, {1, 0, 0})));
    EXPECT_EQ(Errors(*pools), (std::vector<ObjectsTest::ErrorRow>{
                                  {1, 2220, "POSPHERICALHARMONIC",
                                   "The k property of POSphericalHarmonic must be more than zero. Current: 0"}}));
    EXPECT_NEAR(Factor(*k, {2, 0, 0}), 1.2, 1e-12);

    pools = NewPools();
    const auto negative = Cubic("POSPHERICALHARMONIC -3\n");
    // Unlike a bad k, a negative factor is reported but still returned as computed: 1 - 3 = -2.
    EXPECT_NEAR(Factor(*negative, {1, 0, 0}), -2.0, 1e-12);
    EXPECT_EQ(Errors(*pools), (std::vector<ObjectsTest::ErrorRow>{
                                  {1, 2220, "POSPHERICALHARMONIC",
                                   "The preferred orientation must be more than 0. Reflection (1 0 0) at 30 has PO "
                                   "equal -2"}}));
}

}  // namespace
