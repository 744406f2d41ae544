/*
 * Checks the services that round numbers, count their digits, find their decimal order and write
 * them with an uncertainty in parentheses. All tests go through one shared instance and compare
 * results exactly, since the rounding is meant to land on the double nearest the decimal result.
 * Zero, NaN and infinities appear throughout, because each service has its own answer for them. A
 * parameterized suite at the end repeats the uncertainty text for each relation between
 * uncertainty and value.
 */
#include "foundation/NumberServices.h"
#include "foundation/Constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Plinthos::Numbers::NumberServices;
using Plinthos::Numbers::NumbersMethods;

namespace {
using Plinthos::NaN;
constexpr double kInf = std::numeric_limits<double>::infinity();
const NumberServices& Services() { return NumbersMethods::Instance(); }
} // namespace

TEST(NumberServices, DoubleResultTextTable) {
    struct Case {
        double value;
        double esd;
        const char* format;
        const char* expected;
    };
    // The uncertainty is cut to one digit and the value is rounded to the same place: 20 beside
    // 1234.5678 gives 1230(20). In exponent form the digit counts in the last place of the
    // mantissa, so 10 beside 123456.7 gives 1.2346(1)E+5. A value of 0 has no digit to align with,
    // so the uncertainty is written out as 0.002. The format is used only when there is no usable
    // uncertainty.
    const Case cases[] = {
        {1.23456, 0.0023, "", "1.235(2)"},
        {-1.23456, 0.0023, "", "-1.235(2)"},
        {45.678, 0.15, "", "45.7(2)"},
        {12.3, 2.5, "", "12(2)"}, // 2.5 rounds to 2: ties to even
        {1234.5678, 20, "", "1230(20)"},
        {0.0123456, 0.00005, "", "0.01235(5)"},
        {0.5, 0.05, "", "0.50(5)"},
        {0.15, 2, "", "0.2(20)"},
        {15, 200, "", "20(200)"},
        {-0.01, 0.01, "", "-0.01(1)"},
        {0, 0.0023, "", "0(0.002)"},
        {5e-15, 0.0023, "", "0(0.002)"}, // below 1e-14: taken as 0
        {123456.7, 10, "", "1.2346(1)E+5"},
        {120000, 10, "", "1.2000(1)E+5"},
        {100000, 1000, "", "1.00(1)E+5"},
        {123456, 1000000, "", "1(10)E+5"},
        {0.00012, 0.001, "", "1(10)E-4"},
        {0.000123, 0.0000001, "", "1.230(1)E-4"},
        {0.00098765, 0.0000012, "", "9.88(1)E-4"},
        {-0.0001, 0.00001, "", "-1.0(1)E-4"},
        {5, 0, "", "5"},
        {5, NaN, "", "5"},
        {5, 0, "F2", "5.00"},
        {5, NaN, "F2", "5.00"},
        {NaN, 0.1, "", "NaN"},
        {NaN, NaN, "F2", "NaN"},
        // Infinities never reach an integer conversion: an infinite value prints as such, an
        // infinite uncertainty counts as none.
        {kInf, 0.1, "", "Infinity"},
        {-kInf, 0.1, "", "-Infinity"},
        {1.5, kInf, "", "1.5"},
        {1.5, 1.7e308, "F1", "1.5"}, // the uncertainty rounds to infinity
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Services().DoubleResultText(c.format, c.value, c.esd), c.expected)
            << c.value << " (" << c.esd << ") \"" << c.format << '"';
    }
}

TEST(NumberServices, OrdinalIntegerToString) {
    // Numbers ending in 11, 12 or 13 take th, also past a hundred, as 111 shows; otherwise the
    // last digit decides. A negative number keeps its sign and takes the ending of its magnitude.
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"}, {12, "12th"},
        {13, "13th"}, {21, "21st"},   {22, "22nd"},   {101, "101st"}, {111, "111th"}, {0, "0th"},
        {-1, "-1st"}, {-12, "-12th"}, {1000003, "1000003rd"},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(Services().OrdinalIntegerToString(n), expected) << n;
}

TEST(NumberServices, CountDecimal) {
    // The count stops at 15: one third has sixteen decimals in its shortest text and still answers
    // 15. A tiny value such as 1e-20 answers 0, not 20, and so do NaN and infinity.
    const std::pair<double, int> cases[] = {
        {2.5, 1},   {0.125, 3}, {3, 0},       {1e-20, 0},      {0.25, 2},     {0.3333, 4},
        {1.0 / 3.0, 15}, {-0.5, 1}, {NaN, 0}, {kInf, 0},       {-12.375, 3},  {3e9, 0},
        {1234.5678901234567, 13}, {1.5e15 + 0.5, 15}, // 1.5000000000000005E+15: capped at 15
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(Services().CountDecimal(v), expected) << v;
}

TEST(NumberServices, CountAlgharisms) {
    struct Case {
        double value;
        bool ignoreTrailingZeros;
        int expected;
    };
    // Counting starts at the first nonzero digit, so 0.000123 has three, and zeros between digits
    // count, so -102.5 has four. 1200 has four digits or two, depending on the flag. Zeros that
    // only the exponent implies are left out even when trailing zeros are kept: 1.25e20 has three.
    // Zero itself counts as one digit.
    const Case cases[] = {
        {123460, true, 5}, {0.000123, true, 3}, {1.5e-5, true, 2}, {1200, false, 4},
        {1200, true, 2},   {0, true, 1},        {0, false, 1},     {NaN, true, 0},
        {-0.0012, false, 2}, {-102.5, true, 4}, {1e20, true, 1},   {1.25e20, false, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Services().CountAlgharisms(c.value, c.ignoreTrailingZeros), c.expected)
            << c.value << (c.ignoreTrailingZeros ? " ignoring trailing zeros" : "");
    }
}

TEST(NumberServices, RoundDecimalAndAlgharisms) {
    // A negative count rounds to the left of the point: -1 means tens and -2 hundreds. -1250 is
    // 12.5 hundreds in size, and that tie goes to the even 12, giving -1200.
    EXPECT_EQ(Services().RoundDecimal(1234.5, -1), 1230);
    EXPECT_EQ(Services().RoundDecimal(0.125, 2), 0.12); // ties to even
    EXPECT_EQ(Services().RoundDecimal(0.375, 2), 0.38);
    EXPECT_EQ(Services().RoundDecimal(2.5, 0), 2);
    EXPECT_EQ(Services().RoundDecimal(-1250, -2), -1200);
    EXPECT_EQ(Services().RoundDecimal(1.23456789, 16), 1.23456789); // beyond 15 decimals: unchanged
    EXPECT_EQ(Services().RoundDecimal(1e16 + 2, 2), 1e16 + 2);
    // Ten to the power 400 is beyond the range of a double, yet the result has to be a plain 0 and
    // not NaN.
    EXPECT_EQ(Services().RoundDecimal(123456, -400), 0);
    EXPECT_EQ(Services().RoundDecimal(kInf, -2), kInf);
    EXPECT_TRUE(std::isnan(Services().RoundDecimal(NaN, 2)));

    // The digits are counted from the first nonzero one: 0.00049 starts in the fourth decimal, so
    // one digit means rounding there, to 0.0005.
    EXPECT_EQ(Services().RoundAlgharisms(0.00049, 1), 0.0005);
    EXPECT_EQ(Services().RoundAlgharisms(0.0123456, 5), 0.012346);
    EXPECT_EQ(Services().RoundAlgharisms(2.5, 1), 2);
    EXPECT_EQ(Services().RoundAlgharisms(0.15, 1), 0.2);
    // Exact powers of ten are sensitive to the order found for them: taken one too high, both 1000
    // and 0.001 would round to 0.
    EXPECT_EQ(Services().RoundAlgharisms(1000, 1), 1000);
    EXPECT_EQ(Services().RoundAlgharisms(0.001, 1), 0.001);
    EXPECT_EQ(Services().RoundAlgharisms(-987.6, 2), -990);
    EXPECT_EQ(Services().RoundAlgharisms(0, 3), 0);
    EXPECT_EQ(Services().RoundAlgharisms(-kInf, 3), -kInf);
    EXPECT_TRUE(std::isnan(Services().RoundAlgharisms(NaN, 3)));
}

TEST(NumberServices, ScaleOrderNumber) {
    // This marks a value without an order: zero, NaN or infinity. It cannot be mistaken for a real
    // one, since the orders of doubles lie between about -324 and 308.
    constexpr int kMin = std::numeric_limits<int>::min();
    // The order is the power of ten of the leading digit, rounded down and blind to the sign: 0.05
    // gives -2, 999 gives 2 and -7.5 gives 0.
    const std::pair<double, int> cases[] = {
        {0.01, -2}, {-0.01, -2}, {0.05, -2}, {999, 2},   {1000, 3},     {1, 0},     {0.5, -1},
        {0.1, -1},  {123456, 5}, {-7.5, 0},  {1e-300, -300}, {0, kMin}, {NaN, kMin}, {kInf, kMin},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(Services().ScaleOrderNumber(v), expected) << v;
}

// value(uncertainty) text across its cases: the uncertainty above, equal to and below the value,
// powers of ten, one and two uncertainty digits, plain and exponent forms. An uncertainty above
// the value is written as its digit followed by zeros, never as a binary quotient such as
// 29.999999999999996.
struct UncertaintyCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    double value;
    double esd;
    const char* expected;
};

class ValueWithUncertainty : public ::testing::TestWithParam<UncertaintyCase> {};

TEST_P(ValueWithUncertainty, Text) {
    const UncertaintyCase& c = GetParam();
    EXPECT_EQ(Services().DoubleResultText("", c.value, c.esd), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    NumberServices, ValueWithUncertainty,
    ::testing::Values(
        UncertaintyCase{"AboveThreeTenths", 0.03, 0.3, "0.03(30)"},
        UncertaintyCase{"AboveSixTenths", 0.07, 0.6, "0.07(60)"},
        UncertaintyCase{"AboveFourTenths", 0.09, 0.4, "0.09(40)"},
        UncertaintyCase{"AboveSevenTenths", 0.06, 0.7, "0.06(70)"},
        UncertaintyCase{"AboveHundredfold", 0.001, 0.3, "0.001(300)"},
        UncertaintyCase{"AboveWholeNumber", 0.15, 2, "0.2(20)"},
        UncertaintyCase{"AbovePowerOfTen", 15, 200, "20(200)"},
        UncertaintyCase{"AboveInExponentForm", 0.00003, 0.0003, "3(30)E-5"},
        UncertaintyCase{"AboveMillionInExponentForm", 123456, 1000000, "1(10)E+5"},
        UncertaintyCase{"EqualTenths", 0.3, 0.3, "0.3(3)"},
        UncertaintyCase{"EqualPowerOfTen", -0.01, 0.01, "-0.01(1)"},
        UncertaintyCase{"BelowOneDigit", 1.23456, 0.0023, "1.235(2)"},
        UncertaintyCase{"BelowTwoDigits", 1234.5678, 20, "1230(20)"},
        UncertaintyCase{"BelowPowerOfTenInExponentForm", 100000, 1000, "1.00(1)E+5"},
        UncertaintyCase{"BelowSmallInExponentForm", 0.00098765, 0.0000012, "9.88(1)E-4"}),
    [](const ::testing::TestParamInfo<UncertaintyCase>& info) { return std::string(info.param.name); });
