// The ellipsoidal texture's mean over the sphere, by which the model divides
// its function, against Simpson's rule over the cosine on both sides of τ = 1.
#include <gtest/gtest.h>

#include <cmath>

#include "language/math/DiffractionMethods.h"

namespace {

using Dovrakel::Math::DiffractionMethods;

// ∫₀¹ f(c) dc for c the cosine to the axis: the mean over the sphere, whose
// area element is uniform in the cosine.
double SimpsonMean(double tau)
{
    constexpr int n = 2000;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double w = i == 0 || i == n ? 1 : (i % 2 == 1 ? 4 : 2);
        sum += w * DiffractionMethods::EllipsoidalEquation(static_cast<double>(i) / n, tau);
    }
    return sum / (3.0 * n);
}

TEST(EllipsoidalSphereMean, EqualsTheIntegralOverTheSphere)
{
    for (double tau : {0.3, 0.7, 1 - 1e-9, 1.0, 1 + 1e-9, 1.5, 4.0, 20.0})
        EXPECT_NEAR(DiffractionMethods::EllipsoidalSphereMean(tau), SimpsonMean(tau), 1e-10) << tau;
    // The figures by which a plain mean of the function is off.
    EXPECT_NEAR(DiffractionMethods::EllipsoidalSphereMean(0.7), 1.114, 5e-4);
    EXPECT_NEAR(DiffractionMethods::EllipsoidalSphereMean(1.5), 0.861, 5e-4);
    EXPECT_EQ(DiffractionMethods::EllipsoidalSphereMean(1.0), 1.0);
    EXPECT_TRUE(std::isnan(DiffractionMethods::EllipsoidalSphereMean(std::nan(""))));
}

}  // namespace
