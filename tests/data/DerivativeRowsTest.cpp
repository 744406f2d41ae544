// The rows of a Jacobian pass taken from only the functions each variable
// reaches, computed in parallel, against the derivative of the whole pattern:
// a function parameter, a restrained one, a polynomial coefficient shared by
// two functions through an expression, and a variable that reaches nothing;
// central and one-sided. A side that would report is left to the whole pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DataHarness.h"
#include "data/DerivativeRows.h"

namespace DataTest {
namespace {

using Dovrakel::Objects::Data::DerivativeRows;

constexpr const char* Variables = "a=@300\nw=@0.5 min 0.1\nc=@0.8\nk = c*25\nidle=@5\ntiny=@5e-10\n";

class DerivativeRowsTest : public DataHarness {
protected:
    void SetUp() override
    {
        std::vector<std::pair<double, double>> rows;
        for (int i = 0; i <= 600; ++i) rows.emplace_back(10 + 0.05 * i, 100 + (i % 7));
        Write("p.xye", TwoColumns(rows));
        Load(std::string(Variables) +
             "DATA \"p.xye\"\n"
             "    POLYNOMIAL 10 k 0.01\n"
             "        CenteredInMiddle false\n"
             "    FUNCTIONPSVOIGT 20 a w 0.4\n"
             "    FUNCTIONPSVOIGT (k+10) 200 0.3 0.6\n"
             "    FUNCTIONPSVOIGT 35 50 tiny 0.5\n");
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        objects[0]->SaveYcBeforeOptimization();
        pools.CountThreadsWrite(4);
        for (const char* name : {"a", "w", "c", "idle", "tiny"}) keys.push_back(Find(name)->Key);
    }

    double Scale() const
    {
        double scale = 0;
        for (const double y : (*objects[0]->yCalculated)[0]) scale = std::max(scale, std::fabs(y));
        return scale;
    }

    std::vector<std::int32_t> keys;
    DerivativeRows rows;
};

struct RowCase {
    const char* name;
    const char* variable;
    bool bothSides;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowFromContributors : public DerivativeRowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowFromContributors, EqualsTheWholePatternDerivative)
{
    const RowCase& c = GetParam();
    Variable& v = *Find(c.variable);
    // The whole-pattern derivative clears the pattern: its scale first.
    const double tolerance = 1e-10 * Scale();
    rows.Compute(objects, keys, c.bothSides, pools);
    std::vector<double> row(601, -1.0);
    bool zero = false;
    ASSERT_TRUE(rows.Take(v.Key, row, zero));
    const double deltaAfterRows = v.Delta;
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});

    const bool wholeZero = objects[0]->CalculeYDeriv(v.Key, c.bothSides);
    const std::vector<double>& whole = (*objects[0]->Derivatives.at(v.Key))[0];
    EXPECT_EQ(zero, wholeZero);
    EXPECT_EQ(v.Delta, deltaAfterRows);
    for (std::size_t j = 0; j < whole.size(); ++j) ASSERT_NEAR(row[j], whole[j], tolerance) << "point " << j;
    if (std::string(c.variable) == "idle")
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](double y) { return y == 0.0; }));
    else
        EXPECT_FALSE(zero);
    // A row is handed out once.
    EXPECT_FALSE(rows.Take(v.Key, row, zero));
}

INSTANTIATE_TEST_SUITE_P(Cases, RowFromContributors,
                         ::testing::Values(RowCase{"FunctionParameter", "a", true},
                                           RowCase{"FunctionParameterForward", "a", false},
                                           RowCase{"RestrainedParameter", "w", true},
                                           RowCase{"SharedThroughAnExpression", "c", true},
                                           RowCase{"SharedThroughAnExpressionForward", "c", false},
                                           RowCase{"ReachesNothing", "idle", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DerivativeRowsTest, ASideThatWouldReportIsLeftToTheWholePattern)
{
    // tiny - 1e-6 makes the width negative: error 2220 on the whole-pattern path.
    Variable& tiny = *Find("tiny");
    const double delta = tiny.Delta;
    rows.Compute(objects, keys, true, pools);
    std::vector<double> row(601);
    bool zero = false;
    EXPECT_FALSE(rows.Take(tiny.Key, row, zero));
    EXPECT_EQ(tiny.Delta, delta);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    // The other rows are unaffected.
    EXPECT_TRUE(rows.Take(Find("a")->Key, row, zero));
}

}  // namespace
}  // namespace DataTest
