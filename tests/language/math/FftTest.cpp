#include "language/math/GeneralMethods.h"

#include "tests/language/math/ReferenceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

using Dovrakel::Math::GeneralMethods;
using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;

namespace {

using Complex = std::complex<double>;

// The input the fixture generator uses: a 64-bit LCG started at n, two draws per value.
std::vector<Complex> FixtureSignal(std::size_t n)
{
    std::uint64_t s = n;
    auto draw = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * 0x1.0p-53 - 0.5;
    };
    std::vector<Complex> x(n);
    for (auto& v : x) {
        const double re = draw();
        const double im = draw();
        v = {re, im};
    }
    return x;
}

double RootSumSquare(const std::vector<Complex>& x)
{
    double sum = 0.0;
    for (const auto& v : x) sum += std::norm(v);
    return std::sqrt(sum);
}

} // namespace

// The worked example: a unit impulse at index 1 of 8 gives X[k] = exp(±2πik/8).
TEST(GeneralMethods_FFTCalcule, ImpulseGivesTheTwiddleFactors)
{
    const double h = std::sqrt(2.0) / 2.0;
    for (const bool positive : {true, false}) {
        std::vector<Complex> x(8);
        x[1] = 1.0;
        GeneralMethods::FFTCalcule(x, positive);
        const double sign = positive ? 1.0 : -1.0;
        const std::vector<Complex> expected = {{1, 0},  {h, sign * h},   {0, sign},       {-h, sign * h},
                                               {-1, 0}, {-h, -sign * h}, {0, -sign * 1.0}, {h, -sign * h}};
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_NEAR(x[k].real(), expected[k].real(), 1e-15) << "k = " << k << " positive " << positive;
            EXPECT_NEAR(x[k].imag(), expected[k].imag(), 1e-15) << "k = " << k << " positive " << positive;
        }
    }
}

// Reference: tests/language/math/fft_reference.tsv from tools/math/gen_fft_fixture.py (numpy.fft.fft for
// the negative exponent, numpy.fft.ifft with norm="forward" for the positive one), sizes 2 to
// 2^16: every value up to 32, sampled values and two checksums beyond.
// Tolerance: inside a stage the twiddle factor is advanced by repeated multiplication, so the
// error grows about linearly with n (measured: at most 4e-17 n ‖x‖ against an exact DFT);
// (1e-15 + 4e-16 n) ‖x‖ leaves a margin of 10. The sums of |X[k]| are compared relatively, as
// their own rounding (n terms of size ‖x‖) outweighs the transform's error.
TEST(GeneralMethods_FFTCalcule, MatchesNumpyForBothDirectionsUpTo65536)
{
    const auto rows = ReadReferenceTable("tests/language/math/fft_reference.tsv");
    std::map<std::pair<std::size_t, bool>, std::vector<std::pair<long, Complex>>> expected;
    for (const auto& row : rows)
        expected[{std::stoul(row[0]), row[1] == "p"}].emplace_back(std::stol(row[2]),
                                                                    Complex(ParseDouble(row[3]), ParseDouble(row[4])));
    ASSERT_EQ(expected.size(), 32u); // 16 sizes, two directions

    for (const auto& [key, values] : expected) {
        const auto [n, positive] = key;
        std::vector<Complex> x = FixtureSignal(n);
        const double scale = RootSumSquare(x);
        GeneralMethods::FFTCalcule(x, positive);
        const double tolerance = (1e-15 + 4e-16 * static_cast<double>(n)) * scale;
        std::size_t checked = 0;
        for (const auto& [k, reference] : values) {
            Complex value;
            double allowed = tolerance;
            if (k >= 0) {
                value = x[static_cast<std::size_t>(k)];
            } else if (k == -1) { // Σ (k mod 7 + 1) X[k]
                for (std::size_t i = 0; i < n; ++i) value += static_cast<double>(i % 7 + 1) * x[i];
                allowed = tolerance * 4.0 * std::sqrt(static_cast<double>(n));
            } else { // Σ |X[k]|
                for (std::size_t i = 0; i < n; ++i) value += std::abs(x[i]);
                allowed = 1e-12 * std::abs(reference);
            }
            EXPECT_LT(std::abs(value - reference), allowed) << "n = " << n << " positive " << positive << " k = " << k;
            ++checked;
        }
        EXPECT_EQ(checked, n <= 32 ? n : values.size()) << "n = " << n << " positive " << positive;
    }
}

TEST(GeneralMethods_FFTCalcule, OppositeTransformsMultiplyByN)
{
    for (const std::size_t n : {2u, 64u, 4096u}) {
        const std::vector<Complex> original = FixtureSignal(n);
        std::vector<Complex> x = original;
        GeneralMethods::FFTCalcule(x, false);
        GeneralMethods::FFTCalcule(x, true);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_LT(std::abs(x[i] / static_cast<double>(n) - original[i]), 1e-15 * static_cast<double>(n))
                << "n = " << n << " i = " << i;
    }
}

TEST(GeneralMethods_FFTCalcule, TrivialAndInvalidLengths)
{
    std::vector<Complex> empty;
    EXPECT_NO_THROW(GeneralMethods::FFTCalcule(empty, true));
    std::vector<Complex> one = {{0.25, -0.5}};
    GeneralMethods::FFTCalcule(one, false);
    EXPECT_EQ(one[0], Complex(0.25, -0.5));
    for (const std::size_t n : {3u, 6u, 12u, 1000u}) {
        std::vector<Complex> x(n);
        EXPECT_THROW(GeneralMethods::FFTCalcule(x, true), std::invalid_argument) << n;
    }
}
