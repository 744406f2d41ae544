#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <gtest/gtest.h>

#include <cmath>

// The build sets Boost.Math's error policies to ignore_error: a special function answers NaN or
// an infinity instead of throwing, so that NaN can carry "not computed" through the formulas.
TEST(BoostPolicy, SpecialFunctionsAnswerNaNOrInfinityInsteadOfThrowing)
{
    double domain = 0.0;
    double pole = 0.0;
    double overflow = 0.0;
    ASSERT_NO_THROW(domain = boost::math::cyl_bessel_i(0.5, -1.0));
    ASSERT_NO_THROW(pole = boost::math::tgamma(-2.0));
    ASSERT_NO_THROW(overflow = boost::math::cyl_bessel_i(0.0, 1000.0));
    EXPECT_TRUE(std::isnan(domain));
    EXPECT_TRUE(std::isnan(pole));
    EXPECT_TRUE(std::isinf(overflow));
}
