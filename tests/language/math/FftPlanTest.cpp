// The shared-table transform against the table-per-call one: the same bits.
#include "language/math/Fft.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<double>;
using Dovrakel::Math::RadixTwoFft;
using Dovrakel::Math::RadixTwoPlan;

// Values of both signs, zeros of both signs and a few magnitudes, from a fixed LCG.
std::vector<Complex> Signal(std::size_t n)
{
    // Mixing in n gives each length its own sequence; unsigned arithmetic wraps modulo 2^64, so
    // the values repeat from run to run.
    std::uint64_t s = 0x9e3779b97f4a7c15ULL ^ n;
    const auto draw = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly, so u lies in [-0.5, 0.5).
        const double u = static_cast<double>(s >> 11) * 0x1.0p-53 - 0.5;
        // Four top bits give a kind from 0 to 15: 0 and 1 become the two zeros, 3, 6, 9, 12 and 15
        // scale u by 1e6, and the rest leave it as drawn.
        const int kind = static_cast<int>(s >> 60);
        return kind == 0 ? 0.0 : kind == 1 ? -0.0 : u * (kind % 3 == 0 ? 1e6 : 1.0);
    };
    std::vector<Complex> x(n);
    for (Complex& v : x) {
        const double re = draw();
        v = {re, draw()};
    }
    return x;
}

// Stricter than ==, which would accept 0.0 for -0.0; the size test comes first so that memcmp
// stays inside both buffers.
bool SameBits(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

TEST(RadixTwoPlan, GivesTheBitsOfTheTablePerCallTransformInBothDirections)
{
    for (std::size_t n = 1; n <= 8192; n *= 2) {
        for (const bool positive : {false, true}) {
            std::vector<Complex> expected = Signal(n);
            std::vector<Complex> planned = expected;
            RadixTwoFft(expected, positive);
            RadixTwoPlan::ForSize(n).Transform(planned, positive);
            EXPECT_TRUE(SameBits(expected, planned)) << "n = " << n << (positive ? " positive" : " negative");
        }
    }
}

TEST(RadixTwoPlan, OnePlanPerLengthAndNaNPropagates)
{
    // The addresses are compared, so a second request must return the same object and not merely
    // an equal one.
    EXPECT_EQ(&RadixTwoPlan::ForSize(1024), &RadixTwoPlan::ForSize(1024));
    EXPECT_EQ(RadixTwoPlan::ForSize(1024).Size(), 1024u);
    EXPECT_NE(&RadixTwoPlan::ForSize(512), &RadixTwoPlan::ForSize(1024));

    // Every output is a sum over all inputs, so one NaN at index 3 must reach all 16 values.
    std::vector<Complex> x(16, Complex{1.0, 0.0});
    x[3] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    RadixTwoPlan::ForSize(16).Transform(x, false);
    for (const Complex& v : x) EXPECT_TRUE(std::isnan(v.real()));
}

TEST(RadixTwoPlan, ThreadsAskingForANewLengthAtOnceShareOnePlan)
{
    constexpr std::size_t n = 1 << 14;  // a length no other test asks for
    std::vector<Complex> expected = Signal(n);
    const std::vector<Complex> input = expected;
    RadixTwoFft(expected, true);

    std::vector<const RadixTwoPlan*> plans(8);
    // Both vectors get their full size before the threads start, so each thread writes only its
    // own slot and nothing is reallocated.
    std::vector<std::vector<Complex>> results(plans.size(), input);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < plans.size(); ++t)
        threads.emplace_back([&, t] {
            plans[t] = &RadixTwoPlan::ForSize(n);
            plans[t]->Transform(results[t], true);
        });
    // The plans and results may be read only after every thread has finished writing them.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < plans.size(); ++t) {
        EXPECT_EQ(plans[t], plans[0]);
        EXPECT_TRUE(SameBits(results[t], expected)) << t;
    }
}

TEST(RadixTwoPlan, RefusesLengthsThatAreNotPowersOfTwoOrNotItsOwn)
{
    EXPECT_THROW(RadixTwoPlan(12), std::invalid_argument);
    EXPECT_THROW(RadixTwoPlan::ForSize(48), std::invalid_argument);
    std::vector<Complex> x(8);
    // Here 8 is a power of two, but not the length this plan was made for.
    EXPECT_THROW(RadixTwoPlan::ForSize(16).Transform(x, true), std::invalid_argument);
}

}  // namespace
