// The derivative rows of a CHEBYSHEV's coefficients, formed from only the
// polynomials whose coefficient moves, against the derivative of the whole
// pattern: a plain coefficient, one shared through a non-linear expression
// with a second function, one-sided, over a data object of two files; a side
// whose coefficient turns NaN is left to the whole pattern. The polynomials
// added from the kept table and by the recurrence give the same bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DataHarness.h"
#include "data/DerivativeRows.h"
#include "data/functions/BackgroundFormulas.h"

namespace DataTest {
namespace {

using Dovrakel::Objects::Data::DerivativeRows;

class SeriesRowsTest : public DataHarness {
protected:
    void SetUp() override
    {
        std::vector<std::pair<double, double>> low, high;
        for (int i = 0; i <= 300; ++i) low.emplace_back(10 + 0.05 * i, 100 + (i % 7));
        for (int i = 0; i <= 250; ++i) high.emplace_back(30 + 0.04 * i, 90 + (i % 5));
        Write("low.xye", TwoColumns(low));
        Write("high.xye", TwoColumns(high));
        // c2 reaches the third coefficient squared and the polynomial's slope;
        // the last coefficient turns NaN below q = 0.
        Load("c0=@150\nc1=@-7\nc2=@0.8\nq=@5e-10\n"
             "DATA \"low.xye\" \"high.xye\"\n"
             "    CHEBYSHEV c0 c1 (c2*c2) 0.3 -0.05 (sqrt(q)*1e3)\n"
             "    POLYNOMIAL 10 c2 0.01\n"
             "        CenteredInMiddle false\n");
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        objects[0]->SaveYcBeforeOptimization();
        for (const auto& segment : *objects[0]->yCalculated)
            for (const double y : segment) scale = std::max(scale, std::fabs(y));
        pools.CountThreadsWrite(4);
        for (const char* name : {"c0", "c1", "c2", "q"}) keys.push_back(Find(name)->Key);
    }

    std::size_t Points() const { return 301 + 251; }

    double scale = 0.0;
    std::vector<std::int32_t> keys;
    DerivativeRows rows;
};

struct RowCase {
    const char* name;
    const char* variable;
    bool bothSides;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SeriesRow : public SeriesRowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SeriesRow, EqualsTheWholePatternDerivative)
{
    const RowCase& c = GetParam();
    Variable& v = *Find(c.variable);
    rows.Compute(objects, keys, c.bothSides, pools);
    std::vector<double> row(Points(), -1.0);
    bool zero = true;
    ASSERT_TRUE(rows.Take(v.Key, row, zero)) << "the row was left to the whole pattern";
    EXPECT_FALSE(zero);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});

    objects[0]->CalculeYDeriv(v.Key, c.bothSides);
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    std::vector<double> whole;
    for (const auto& segment : *objects[0]->Derivatives.at(v.Key)) whole.insert(whole.end(), segment.begin(), segment.end());
    ASSERT_EQ(whole.size(), row.size());
    double largest = 0.0;
    for (const double y : whole) largest = std::max(largest, std::fabs(y));
    const double tolerance = 1e-10 * std::max(scale, largest);
    for (std::size_t j = 0; j < whole.size(); ++j) ASSERT_NEAR(row[j], whole[j], tolerance) << "point " << j;
    EXPECT_GT(largest, 1e3 * tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesRow,
                         ::testing::Values(RowCase{"Constant", "c0", true}, RowCase{"Linear", "c1", true},
                                           RowCase{"LinearForward", "c1", false},
                                           RowCase{"SquaredAndSharedWithAPolynomial", "c2", true},
                                           RowCase{"SquaredForward", "c2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeriesRowsTest, ACoefficientTurningNaNLeavesTheRowToTheWholePattern)
{
    Variable& q = *Find("q");
    const double delta = q.Delta;
    rows.Compute(objects, keys, true, pools);
    std::vector<double> row(Points());
    bool zero = false;
    EXPECT_FALSE(rows.Take(q.Key, row, zero));
    EXPECT_EQ(q.Delta, delta);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    EXPECT_TRUE(rows.Take(Find("c1")->Key, row, zero));
}

// The factors' polynomials from a table and by the recurrence: the same bits,
// and the difference of the two series they stand for.
TEST(ChebyshevBasis, TableAndRecurrenceGiveTheSeriesDifference)
{
    using namespace Dovrakel::Objects::Functions::Formulas;
    const std::vector<double> low{150.3, -7.1, 0.33, 2.9, -0.047, 1.13, 0.7, -3.3, 1e-3};
    for (const std::size_t n : {1u, 2u, 6u, 9u}) {
        for (const std::size_t moved : {std::size_t{0}, n / 2, n - 1}) {
            for (const std::size_t points : {1u, 8u, 11u}) {
                std::vector<double> x(points);
                for (std::size_t j = 0; j < points; ++j) x[j] = 10.0 + 149.0 * static_cast<double>(j) / 11.0;
                const std::vector<double> c(low.begin(), low.begin() + static_cast<std::ptrdiff_t>(n));
                std::vector<double> high = c, factors(n, 0.0);
                high[moved] += 0.25;
                factors[moved] = (high[moved] - c[moved]) / 0.5;
                std::vector<double> table(points * n), fromTable(points, 0.0), fromRecurrence(points, 0.0);
                ChebyshevPolynomials(table, x, n, 170.0, 150.0);
                AddChebyshevBasisTerms(fromTable, table, n, factors);
                AddChebyshevBasisRun(fromRecurrence, x, factors, 170.0, 150.0);
                std::vector<double> up(points, 0.0), down(points, 0.0);
                AddChebyshevRun(up, x, high, 170.0, 150.0);
                AddChebyshevRun(down, x, c, 170.0, 150.0);
                for (std::size_t j = 0; j < points; ++j) {
                    EXPECT_EQ(std::memcmp(&fromTable[j], &fromRecurrence[j], sizeof(double)), 0)
                        << n << " terms, term " << moved << ", point " << j;
                    EXPECT_NEAR(fromTable[j], (up[j] - down[j]) / 0.5, 1e-12 * 200.0)
                        << n << " terms, term " << moved << ", point " << j;
                }
            }
        }
    }
}

}  // namespace
}  // namespace DataTest
