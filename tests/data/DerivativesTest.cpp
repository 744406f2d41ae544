// Numerical derivatives of a DATA pattern, 1 + a²·x from POLYNOMIAL 1 (a*a),
// against the analytic derivative 2a·x: central with both sides, forward,
// backward at an upper restraint, a pattern that does not depend on the
// variable, and the three ways the derivative cannot be taken (4320).

#include <gtest/gtest.h>

#include <cmath>

#include "DataHarness.h"

namespace DataTest {
namespace {

class Derivatives : public DataHarness {
protected:
    // Loads the pattern, calculates it and saves it as a refinement start does.
    DataXYE& Prepare(const std::string& variables, const std::string& coefficient = "(a*a)")
    {
        Write("a.xye", "10 1\r\n20 1\r\n30 1\r\n");
        Load(variables + "DATA \"a.xye\"\n    POLYNOMIAL 1 " + coefficient + "\n        CenteredInMiddle false\n");
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        objects[0]->SaveYcBeforeOptimization();
        return *objects[0];
    }

    const Segments& Derivative(std::int32_t key) { return *objects[0]->Derivatives.at(key); }

    // Every point of the derivative against slope·x, within a relative tolerance.
    void ExpectSlope(const Segments& derivative, double slope, double tolerance)
    {
        const std::vector<double> x{10, 20, 30};
        ASSERT_EQ(derivative.size(), 1u);
        for (std::size_t j = 0; j < x.size(); ++j)
            EXPECT_NEAR(derivative[0][j], slope * x[j], std::fabs(slope * x[j]) * tolerance) << "x = " << x[j];
    }
};

TEST_F(Derivatives, CentralWithBothSides)
{
    DataXYE& data = Prepare("a=@2\n");
    EXPECT_FALSE(data.CalculeYDeriv(0, true));
    // (a+s)² - (a-s)² = 4as exactly: only rounding remains.
    ExpectSlope(Derivative(0), 4.0, 1e-8);
    EXPECT_FALSE(Find("a")->IsCalculeDerivative);
    EXPECT_EQ(Find("a")->get_Value(), 2.0);
}

TEST_F(Derivatives, ThroughAnExpressionVariableWhoseValueIsCached)
{
    // The coefficient is a variable of a: its value is cached by the variable
    // pass, so the derivative must re-evaluate it with a displaced, and put it
    // back afterwards.
    DataXYE& data = Prepare("a=@2\nk = a*a\n", "k");
    pools.CalculeAllVariables();
    EXPECT_FALSE(data.CalculeYDeriv(0, true));
    ExpectSlope(Derivative(0), 4.0, 1e-8);
    EXPECT_EQ(Find("k")->GetValue(nullptr, nullptr, nullptr), 4.0);
    EXPECT_FALSE(Find("a")->IsCalculeDerivative);
}

TEST_F(Derivatives, ForwardAgainstTheSavedPattern)
{
    DataXYE& data = Prepare("a=@2\n");
    EXPECT_FALSE(data.CalculeYDeriv(0, false));
    // ((a+s)² - a²)/s = 2a + s, s = 1e-4·a.
    ExpectSlope(Derivative(0), 4.0 + 2e-4, 1e-8);
    ExpectSlope(Derivative(0), 4.0, 1e-4);
}

TEST_F(Derivatives, OneSidedWithoutASavedPatternTakesThePatternAtTheCurrentValues)
{
    DataXYE& data = Prepare("a=@2\n");
    data.yCalculatedSaved.reset();
    data.yCalculated = Segments{{0, 0, 0}};  // not the pattern at the current values
    EXPECT_FALSE(data.CalculeYDeriv(0, false));
    ExpectSlope(Derivative(0), 4.0 + 2e-4, 1e-8);
}

TEST_F(Derivatives, BackwardAtAnUpperRestraint)
{
    // The forward step is shortened to 0.999 of the distance to the maximum,
    // below the threshold; the backward step -1e-4·a is taken.
    DataXYE& data = Prepare("a=@1.99999 max 2\n");
    EXPECT_FALSE(data.CalculeYDeriv(0, false));
    const double a = 1.99999;
    ExpectSlope(Derivative(0), 2 * a - 1e-4 * a, 1e-8);
    ExpectSlope(Derivative(0), 2 * a, 1e-4);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

TEST_F(Derivatives, IndependentPatternGivesZeros)
{
    DataXYE& data = Prepare("a=@2\nb=@3\n");
    EXPECT_TRUE(data.CalculeYDeriv(1, true));
    EXPECT_EQ(Derivative(1), (Segments{{0, 0, 0}}));
}

TEST_F(Derivatives, BothStepsZeroCannotBeTaken)
{
    DataXYE& data = Prepare("a=@2\n");
    Variable& a = *Find("a");
    a.FixedStep = 0;  // an imposed step of 0 on both sides
    a.Delta = 0;
    EXPECT_TRUE(data.CalculeYDeriv(0, false));
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{2, 4320, "DATA", "Impossible to calcule derivate"}}));
    EXPECT_FALSE(a.IsCalculeDerivative);
    EXPECT_FALSE(data.Derivatives.count(0));
}

// While refining, an error of a displaced pattern is charged to the variable
// (a problem variable) instead of being recorded.
TEST_F(Derivatives, FailedChosenSideWithoutTheOtherSide)
{
    // sqrt(2 - a) exists at a = 2 and not at a + s.
    DataXYE& data = Prepare("a=@2\n", "(sqrt(2-a))");
    pools.set_IsOptimizing(true);
    EXPECT_TRUE(data.CalculeYDeriv(0, false));
    EXPECT_EQ(Errors(),
              (std::vector<ErrorRow>{{1, 4320, "DATA", "Error in calculating derivade of Variable \"a\" = 2 (line 1)"}}));
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    EXPECT_FALSE(pools.get_isCancelOptimiation());
    const std::string terminal = pools.get_TerminalText();
    EXPECT_NE(terminal.find("\r\n        The positive side of derivative of the Variable \"a\" = 2 (line 1) could not be "
                            "calculated. The follow error(s) was(were) found:\r\n            Line "),
              std::string::npos)
        << terminal;
}

TEST_F(Derivatives, FailedSideIsReplacedByTheOther)
{
    DataXYE& data = Prepare("a=@2\n", "(sqrt(2-a))");
    pools.set_IsOptimizing(true);
    EXPECT_FALSE(data.CalculeYDeriv(0, true));
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    // Backward only: (sqrt(2-a) - sqrt(2-a-s-))/(-s-) with s- = -2e-4: -sqrt(2e-4)/2e-4 per unit x.
    const double slope = -std::sqrt(2e-4) / 2e-4;
    ExpectSlope(Derivative(0), slope, 1e-8);
    EXPECT_NE(pools.get_TerminalText().find("could not be calculated. The derivative will continue only with the other side"),
              std::string::npos);
}

TEST_F(Derivatives, BothSidesFailed)
{
    // sqrt(-(a-2)²) exists only at a = 2.
    DataXYE& data = Prepare("a=@2\n", "(sqrt(0-(a-2)*(a-2)))");
    pools.set_IsOptimizing(true);
    EXPECT_TRUE(data.CalculeYDeriv(0, true));
    EXPECT_EQ(Errors(),
              (std::vector<ErrorRow>{{1, 4320, "DATA", "Error in calculating derivade of Variable \"a\" = 2 (line 1)"}}));
    EXPECT_FALSE(Find("a")->IsCalculeDerivative);
}

}  // namespace
}  // namespace DataTest
