/*
 * Checks the reading of doubles and 32-bit integers from text, where a refused text gives an empty
 * optional instead of an exception. Style flags decide which signs, blanks, points and separators
 * a double may contain. One test compares two ways of reading the same decimal bit by bit, over
 * many lengths.
 */
#include "foundation/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

using Plinthos::Numbers::NumberStyles;
using Plinthos::Numbers::ParseDouble;
using Plinthos::Numbers::ParseInt32;

TEST(NumberParse, FloatStyle) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Too large a number becomes infinity and too small a one zero; neither counts as a refusal.
    // Blanks may surround the number but not follow its sign, and Infinity is accepted in any case
    // of letters tried here, while the short form inf is not.
    const Case cases[] = {
        {"1.5", 1.5},          {"  -1.5\t", -1.5},    {"+2", 2.0},         {".5", 0.5},
        {"5.", 5.0},           {"1e3", 1000.0},       {"1.5E-3", 0.0015},  {"1e+2", 100.0},
        {"0.1", 0.1},          {"007", 7.0},          {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},              {"1e-400", 0.0},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {" -infinity ", -std::numeric_limits<double>::infinity()},
        {"", std::nullopt},    {" ", std::nullopt},   {".", std::nullopt}, {"-", std::nullopt},
        {"- 1", std::nullopt}, {"1,5", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
        {"1.2.3", std::nullopt}, {"1-", std::nullopt}, {"--1", std::nullopt}, {"0x10", std::nullopt},
        {"1.5{0.2}", std::nullopt}, {"inf", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto actual = ParseDouble(c.text);
        ASSERT_EQ(actual.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (actual) {
            EXPECT_EQ(*actual, *c.expected) << '"' << c.text << '"';
        }
    }
    // These stand outside the table because its == cannot judge them: -0 equals 0, and NaN does
    // not equal itself. The sign must survive even when the number underflows to zero.
    EXPECT_TRUE(std::signbit(*ParseDouble("-0")));
    EXPECT_TRUE(std::signbit(*ParseDouble("-1e-400")));
    EXPECT_TRUE(std::isnan(*ParseDouble("NaN")));
    EXPECT_TRUE(std::isnan(*ParseDouble("-nan")));
}

TEST(NumberParse, ExtraStyles) {
    const auto wide = NumberStyles::Float | NumberStyles::AllowThousands | NumberStyles::AllowTrailingSign;
    EXPECT_EQ(ParseDouble("1,234.5", wide), 1234.5);
    EXPECT_EQ(ParseDouble("1.5-", wide), -1.5);
    EXPECT_EQ(ParseDouble("1.5 - ", wide), -1.5);
    EXPECT_EQ(ParseDouble(",5", wide), std::nullopt);   // a group separator needs a digit before it
    EXPECT_EQ(ParseDouble("1.2,3", wide), std::nullopt); // and is not allowed after the point
    EXPECT_EQ(ParseDouble("-1.5-", wide), std::nullopt); // one sign only
    // The Integer style refuses the decimal point, and None refuses even a leading blank.
    EXPECT_EQ(ParseDouble("1.5", NumberStyles::Integer), std::nullopt);
    EXPECT_EQ(ParseDouble(" 1", NumberStyles::None), std::nullopt);
    // Plain texts under styles that refuse their sign or point.
    EXPECT_EQ(ParseDouble("-1", NumberStyles::None), std::nullopt);
    EXPECT_EQ(ParseDouble("1.5", NumberStyles::None), std::nullopt);
    EXPECT_EQ(ParseDouble("15", NumberStyles::None), 15.0);
}

// Plain decimal texts of every length near the one where their reading
// changes, against the text rebuilt with an exponent (read the general way).
TEST(NumberParse, PlainDecimalsAsWithAnExponent) {
    // The digits run 1 to 9 and repeat, with the point put in the middle: three digits give -1.23.
    // With one digit the point comes first, so a 5 is added and the text is -.15.
    for (std::size_t digits = 1; digits <= 70; ++digits) {
        std::string text = "-";
        for (std::size_t k = 0; k < digits; ++k) text += static_cast<char>('1' + k % 9);
        text.insert(1 + digits / 2, ".");
        if (digits == 1) text += "5";
        const auto plain = ParseDouble(text);
        const auto general = ParseDouble(text + "e0");
        ASSERT_TRUE(plain && general) << text;
        // Comparing the bytes demands the same last bit and the same sign, so the two readings may
        // not differ even by one rounding step.
        EXPECT_EQ(std::memcmp(&*plain, &*general, sizeof(double)), 0) << text;
    }
}

TEST(NumberParse, Int32) {
    EXPECT_EQ(ParseInt32(" -12 "), -12);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_EQ(ParseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    // The first two lie one step outside the range on either side. 1.0 and 1e3 are refused
    // although their values are whole, and the last has twenty digits, more than a 64-bit integer
    // can hold.
    for (const char* bad : {"2147483648", "-2147483649", "1.0", "1e3", "", "-", "1 2", "99999999999999999999"}) {
        EXPECT_EQ(ParseInt32(bad), std::nullopt) << bad;
    }
}
