// A pattern too large to keep scratch between derivatives (more than
// KeptScratchPoints points) holds its curves fewer times: its functions are
// summed into the calculated pattern itself, the chart's copy stands for the
// background and the saved pattern, and a derivative with a row forms in that
// row, its passes adding into the storage of the cleared pattern. The numbers
// stay those of the small pattern's ways: 1 + a²·x from POLYNOMIAL 1 (a*a),
// derivative 2a·x.

#include <gtest/gtest.h>

#include <cmath>

#include "DataHarness.h"

namespace DataTest {
namespace {

constexpr std::size_t Points = Dovrakel::Objects::Data::KeptScratchPoints + 10;

double X(std::size_t j) { return 10 + 1e-3 * static_cast<double>(j); }

class LargePattern : public DataHarness {
protected:
    DataXYE& Prepare(const std::string& variables)
    {
        std::string text;
        for (std::size_t j = 0; j < Points; ++j) text += std::to_string(X(j)) + " 1\r\n";
        Write("a.xye", text);
        Load(variables + "DATA \"a.xye\"\n    POLYNOMIAL 1 (a*a)\n        CenteredInMiddle false\n");
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        objects[0]->SaveYcBeforeOptimization();
        return *objects[0];
    }
};

struct DerivativeCase {
    const char* name;
    const char* variables;
    bool bothSides;
    double slope;      // of the difference quotient, against x
    double tolerance;  // relative
};

void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.name; }

class LargePatternDerivative : public LargePattern, public ::testing::WithParamInterface<DerivativeCase> {};

TEST_P(LargePatternDerivative, FormsInTheRowAndLeavesThePatternAsAPassDoes)
{
    const DerivativeCase& c = GetParam();
    DataXYE& data = Prepare(c.variables);
    const Segments before = data.Yc;
    std::vector<double> row(Points, NAN);
    EXPECT_FALSE(data.CalculeYDeriv(0, c.bothSides, row));
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    for (std::size_t j = 0; j < Points; j += 997)
        EXPECT_NEAR(row[j], c.slope * X(j), c.slope * X(j) * c.tolerance) << "point " << j;
    EXPECT_EQ(data.Derivatives.count(0), 0u);  // the row is the only copy

    // The pattern is cleared as a pass leaves it, of its full shape, and the
    // next calculation gives the same pattern to the bit.
    ASSERT_TRUE(data.yCalculated);
    ASSERT_EQ(data.yCalculated->size(), 1u);
    ASSERT_EQ(data.yCalculated->front().size(), Points);
    for (const double y : data.yCalculated->front()) ASSERT_EQ(y, 0.0);
    Calculate();
    EXPECT_EQ(data.Yc, before);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, LargePatternDerivative,
    ::testing::Values(
        // (a+s)² - (a-s)² = 4as exactly: only rounding remains.
        DerivativeCase{"Central", "a=@2\n", true, 4.0, 1e-8},
        // ((a+s)² - a²)/s = 2a + s, s = 1e-4·a, against the saved pattern.
        DerivativeCase{"ForwardAgainstTheSavedPattern", "a=@2\n", false, 4.0 + 2e-4, 1e-8},
        // At an upper restraint the backward step -1e-4·a is taken.
        DerivativeCase{"BackwardAtAnUpperRestraint", "a=@1.99999 max 2\n", false, 2 * 1.99999 - 1e-4 * 1.99999,
                       1e-8}),
    [](const ::testing::TestParamInfo<DerivativeCase>& info) { return std::string(info.param.name); });

TEST_F(LargePattern, TheChartCurvesAreThePatternAndItsBackground)
{
    DataXYE& data = Prepare("a=@2\n");
    EXPECT_FALSE(data.background);  // the sum lives in the pattern itself
    const auto curves = data.GetChartCurves();
    ASSERT_EQ(curves.Yb->size(), 1u);
    ASSERT_EQ(curves.Yb->front().size(), Points);
    for (std::size_t j = 0; j < Points; j += 997) {
        EXPECT_DOUBLE_EQ((*curves.Yc)[0][j], 1 + 4 * X(j)) << "point " << j;
        EXPECT_EQ((*curves.Yb)[0][j], (*curves.Yc)[0][j]) << "point " << j;
        EXPECT_EQ((*curves.Re)[0][j], (*curves.Yc)[0][j] - 1) << "point " << j;
    }
}

// Objects that compute derivative sides alone give their chart's curves
// back; the saved pattern the chart's copy stood for stays, and a one-sided
// derivative still subtracts it.
TEST_F(LargePattern, CurvesGivenBackKeepTheSavedPattern)
{
    DataXYE& data = Prepare("a=@2\n");
    ASSERT_NE(data.SavedPattern(), nullptr);
    const Segments saved = *data.SavedPattern();
    data.ReleaseCurvesSidesDoNotRead();
    EXPECT_TRUE(data.Yc.empty());
    ASSERT_NE(data.SavedPattern(), nullptr);
    EXPECT_EQ(*data.SavedPattern(), saved);
    std::vector<double> row(Points, NAN);
    EXPECT_FALSE(data.CalculeYDeriv(0, false, row));
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    for (std::size_t j = 0; j < Points; j += 997)
        EXPECT_NEAR(row[j], (4.0 + 2e-4) * X(j), (4.0 + 2e-4) * X(j) * 1e-8) << "point " << j;
}

}  // namespace
}  // namespace DataTest
