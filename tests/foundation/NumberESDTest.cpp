/*
 * Checks how a number with an optional text, format and uncertainty is written and ordered. A
 * finite value takes precedence over the text, and the order looks at the value alone.
 */
#include "foundation/NumberESD.h"
#include "foundation/Constants.h"

#include <gtest/gtest.h>

#include <limits>

using Plinthos::Numbers::NumberESD;

namespace {
using Plinthos::NaN;
}

TEST(NumberESD, NumberText) {
    EXPECT_EQ(NumberESD{}.NumberText(), std::nullopt);
    EXPECT_EQ((NumberESD{std::nullopt, std::nullopt, NaN, NaN, true}.NumberText()), "-");
    EXPECT_EQ((NumberESD{"  ", std::nullopt, NaN, 0.1, true}.NumberText()), "-");
    EXPECT_EQ((NumberESD{"Fe3+", "F2", NaN, 0.1, true}.NumberText()), "Fe3+");
    // a value hides the text
    EXPECT_EQ((NumberESD{"Fe3+", "F2", 5.0, 0, true}.NumberText()), "5.00");
    // The uncertainty rounds to 2 in the third decimal, so the value is cut there too, and the G9
    // format plays no part.
    EXPECT_EQ((NumberESD{std::nullopt, "G9", 1.23456, 0.0023, true}.ToString()), "1.235(2)");
    EXPECT_EQ((NumberESD{std::nullopt, std::nullopt, 0.1 + 0.2, NaN, true}.NumberText()),
              "0.30000000000000004");
}

TEST(NumberESD, CompareToOrdersByValueWithNaNFirst) {
    const NumberESD nan{std::nullopt, std::nullopt, NaN, 1, true};
    const NumberESD one{"a", std::nullopt, 1.0, 5, true};
    const NumberESD oneOther{"b", "F2", 1.0, NaN, true};
    const NumberESD two{std::nullopt, std::nullopt, 2.0, 0, true};
    EXPECT_EQ(nan.CompareTo(one), -1);
    EXPECT_EQ(one.CompareTo(nan), 1);
    // A default-constructed number ties with one whose value is NaN, whatever their uncertainties.
    EXPECT_EQ(nan.CompareTo(NumberESD{}), 0);
    // Text, format and uncertainty all differ here, yet equal values tie.
    EXPECT_EQ(one.CompareTo(oneOther), 0);
    EXPECT_EQ(one.CompareTo(two), -1);
    EXPECT_EQ(two.CompareTo(one), 1);
}
