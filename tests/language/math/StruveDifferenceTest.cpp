/*
 * Checks the numerical kernels against stored reference tables and, past the end of the Struve
 * table, against an asymptotic series. Each table test reads its rows as text, parses the columns,
 * calls the kernel with the first column and compares the relative error with a bound. The
 * remaining tests pin the results for NaN and for a zero argument.
 */
#include "language/math/DiffractionMethods.h"
#include "language/math/StruveDifference.h"

#include "tests/language/math/ReferenceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Dovrakel::Math::DiffractionMethods;
using Dovrakel::Math::StruveDifference;
using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;
using DovrakelTests::RelativeError;

// Reference: tests/language/math/struve_difference_reference.tsv from tools/math/gen_struve_reference.py
// (mpmath integral at 50 digits, checked against besseli − struvel for |x| ≤ 400).
TEST(StruveDifference, MatchesReferenceFromSmallToLargeArguments)
{
    const auto rows = ReadReferenceTable("tests/language/math/struve_difference_reference.tsv");
    // Without this guard an empty or truncated table would run the loop few times or not at all,
    // and the test would pass without comparing anything.
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        const double x = ParseDouble(row[0]);
        const double m0 = ParseDouble(row[1]);
        const double m1 = ParseDouble(row[2]);
        EXPECT_LT(RelativeError(StruveDifference::I0MinusL0(x), m0), 2e-15) << "I0 - L0 at x = " << row[0];
        EXPECT_LT(RelativeError(StruveDifference::I1MinusL1(x), m1), 2e-15) << "I1 - L1 at x = " << row[0];
    }
}

// Beyond the table: I0 − L0 ~ (2/π)(1/x + 1/x³), I1 − L1 ~ (2/π)(1 − 1/x²)
// (the large-argument expansion of L_ν − I_ν, DLMF §11.6), whose next terms are below
// 1e-17 relative here.
TEST(StruveDifference, FollowsTheAsymptoticSeriesAtVeryLargeArguments)
{
    // At 1e6 the second term is 1e-12 of the first, above the 1e-14 bound, so it has to be in the
    // expected value. At 1e200 the square and the cube overflow to infinity, their reciprocals
    // become 0, and only the leading term remains.
    for (double x : {1e6, 1e8, 1e12, 1e200}) {
        const double twoOverPi = 2.0 / std::numbers::pi;
        EXPECT_LT(RelativeError(StruveDifference::I0MinusL0(x), twoOverPi * (1.0 / x + 1.0 / (x * x * x))), 1e-14)
            << x;
        EXPECT_LT(RelativeError(StruveDifference::I1MinusL1(x), twoOverPi * (1.0 - 1.0 / (x * x))), 1e-14) << x;
    }
}

TEST(StruveDifference, PropagatesNaN)
{
    EXPECT_TRUE(std::isnan(StruveDifference::I0MinusL0(std::nan(""))));
    EXPECT_TRUE(std::isnan(StruveDifference::I1MinusL1(std::nan(""))));
}

// Reference: tests/language/math/sabine_reference.tsv from tools/math/gen_struve_reference.py.
TEST(DiffractionMethods_Sabine, MatchesReferenceTable)
{
    const auto rows = ReadReferenceTable("tests/language/math/sabine_reference.tsv");
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        const double muR = ParseDouble(row[0]);
        // A muR of exactly 5 still gets the tighter bound.
        const double tolerance = muR <= 5.0 ? 1e-12 : 1e-10;
        EXPECT_LT(RelativeError(DiffractionMethods::SabineAL(muR), ParseDouble(row[1])), tolerance) << "AL at " << row[0];
        EXPECT_LT(RelativeError(DiffractionMethods::SabineAB(muR), ParseDouble(row[2])), tolerance) << "AB at " << row[0];
    }
}

TEST(DiffractionMethods_Sabine, ZeroMuRIsNaN)
{
    EXPECT_TRUE(std::isnan(DiffractionMethods::SabineAL(0.0)));
    EXPECT_TRUE(std::isnan(DiffractionMethods::SabineAB(0.0)));
}
