// The closed formulas of the analytic background functions against
// independent facts: scipy's log-normal density, the areas and the join of
// the pseudo-Voigt halves, the trigonometric form of the Chebyshev
// polynomials and the smooth joins of the three-piece curve.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tests/language/math/ReferenceTable.h"
#include "data/functions/BackgroundFormulas.h"

namespace {

using namespace Dovrakel::Objects::Functions::Formulas;
using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;
using DovrakelTests::RelativeError;

TEST(BackgroundFormulas, LogNormalMatchesScipy)
{
    const auto rows = ReadReferenceTable("tests/data/functions/lognorm_reference.tsv");
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        const double mu = ParseDouble(row.at(1)), sigma = ParseDouble(row.at(2)), x = ParseDouble(row.at(3));
        const LogNormalParameters p =
            row.at(0) == "mean" ? LogNormalFromMeanDeviation(mu, sigma) : LogNormalParameters{mu, sigma};
        EXPECT_LT(RelativeError(LogNormal(x, p), ParseDouble(row.at(4))), 1e-12)
            << row.at(0) << " mu=" << row.at(1) << " sigma=" << row.at(2) << " x=" << row.at(3);
    }
}

// Trapezoid area of f over [a, b] in n steps.
template <class F>
double Area(F f, double a, double b, int n)
{
    const double h = (b - a) / n;
    double sum = 0.5 * (f(a) + f(b));
    for (int i = 1; i < n; ++i) sum += f(a + i * h);
    return sum * h;
}

// The share of an area-1 pseudo-Voigt of width H inside [x0 - R, x0 + R]: the
// Lorentzian's tails beyond R hold 1 - (2/π) atan(2R/H), the Gaussian's erfc(2√(ln 2) R/H).
double ShareWithin(double R, double H, double eta)
{
    return eta * (2.0 / std::numbers::pi) * std::atan(2.0 * R / H) +
           (1.0 - eta) * std::erf(2.0 * std::sqrt(std::numbers::ln2) * R / H);
}

TEST(BackgroundFormulas, PseudoVoigtAreaIsInten)
{
    struct Case {
        double inten, fwhm, eta, mu;  // mu NaN: the symmetric peak
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {250.0, 0.12, 0.0, nan}, {250.0, 0.12, 0.4, nan}, {3.5, 0.8, 1.0, nan},
        {250.0, 0.12, 0.4, 0.0}, {250.0, 0.12, 0.4, 0.35}, {42.0, 0.5, 0.9, -0.6},
        {10.0, 0.3, 1.5, 0.2},  // eta above 1 is admitted by the split form
    };
    const double x0 = 31.7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inten " << c.inten << ", fwhm " << c.fwhm << ", eta " << c.eta << ", mu "
                                        << c.mu);
        const double R = 200.0 * c.fwhm;
        const auto f = [&](double x) {
            if (std::isnan(c.mu)) return PseudoVoigt(x - x0, c.inten, c.fwhm, c.eta);
            return SplitPseudoVoigt(x, x0, c.inten, c.fwhm, c.eta, c.mu, SplitPseudoVoigtFactors(c.fwhm, c.eta, c.mu));
        };
        // Each half holds half of its own peak's area, scaled by its factor.
        double expected = c.inten * ShareWithin(R, c.fwhm, c.eta);
        if (!std::isnan(c.mu)) {
            const SplitFactors s = SplitPseudoVoigtFactors(c.fwhm, c.eta, c.mu);
            expected = c.inten * 0.5 *
                       (s.factorLeft * ShareWithin(R, c.fwhm * (1 - c.mu), c.eta) +
                        s.factorRight * ShareWithin(R, c.fwhm * (1 + c.mu), c.eta));
        }
        const double area = Area(f, x0 - R, x0, 400000) + Area(f, x0, x0 + R, 400000);
        EXPECT_LT(RelativeError(area, expected), 1e-9);
        // Without the cut tails the area is inten itself, to the size of the tails.
        EXPECT_NEAR(area, c.inten, c.inten * (c.eta * 0.005 + 1e-9));
    }
}

TEST(BackgroundFormulas, SplitPseudoVoigtHalvesMeetAtTheCentre)
{
    const double x0 = 12.0, inten = 80.0, fwhm = 0.4;
    for (const double eta : {0.0, 0.3, 1.0, 1.5}) {
        for (const double mu : {-0.7, 0.0, 0.25, 0.9}) {
            const SplitFactors s = SplitPseudoVoigtFactors(fwhm, eta, mu);
            EXPECT_NEAR(s.factorLeft + s.factorRight, 2.0, 1e-15);
            const double below = SplitPseudoVoigt(std::nextafter(x0, 0.0), x0, inten, fwhm, eta, mu, s);
            const double above = SplitPseudoVoigt(std::nextafter(x0, 100.0), x0, inten, fwhm, eta, mu, s);
            EXPECT_LT(RelativeError(above, below), 1e-12) << eta << " " << mu;
            if (mu == 0.0) {
                EXPECT_EQ(s.factorLeft, 1.0);
                EXPECT_EQ(s.factorRight, 1.0);
                for (const double dx : {-0.5, -0.1, 0.0, 0.05, 0.3})
                    EXPECT_LT(RelativeError(SplitPseudoVoigt(x0 + dx, x0, inten, fwhm, eta, mu, s),
                                            PseudoVoigt(dx, inten, fwhm, eta)),
                              1e-14);
            }
        }
    }
}

TEST(BackgroundFormulas, ChebyshevRecurrenceIsTheCosineForm)
{
    // T_k(cos θ) = cos(kθ).
    for (const double t : {-1.0, -0.73, 0.0, 0.41, 1.0}) {
        for (std::size_t k = 0; k < 12; ++k) {
            std::vector<double> c(k + 1, 0.0);
            c[k] = 1.0;
            std::vector<double> work(c.size());
            double y = 0.0;
            AddChebyshev(y, c, t, work);
            EXPECT_NEAR(y, std::cos(static_cast<double>(k) * std::acos(t)), 1e-12) << "k=" << k << " t=" << t;
        }
    }
}

// The run over many points gives every point, to the bit, the point-by-point
// sum added onto what it held, for every number of coefficients and for runs
// shorter than, equal to and across the blocks it is taken in.
TEST(BackgroundFormulas, ChebyshevRunIsThePointByPointSumBitForBit)
{
    const std::vector<double> all{150.3, -7.1, 0.33, 2.9, -0.047, 1.13, 0.7, -3.3, 1e-3, 12.0, -0.5, 0.02};
    for (const std::size_t count : {0u, 1u, 2u, 3u, 6u, 12u}) {
        const std::vector<double> c(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        for (const std::size_t points : {1u, 255u, 256u, 257u, 1000u}) {
            std::vector<double> x(points), y(points);
            for (std::size_t j = 0; j < points; ++j) {
                x[j] = 10.0 + 150.0 * static_cast<double>(j) / static_cast<double>(points) + 1e-3 * (j % 7);
                y[j] = j % 3 == 0 ? 0.0 : 1e-3 * static_cast<double>(j) + 0.7;
            }
            std::vector<double> expected = y;
            for (std::size_t j = 0; j < points; ++j)
                AddChebyshev(expected[j], c, CenteredAbscissa(x[j], 170.0, 150.0));
            // The same sums from a table of the polynomials.
            std::vector<double> fromTable = y;
            std::vector<double> table(points * count);
            ChebyshevPolynomials(table, x, count, 170.0, 150.0);
            AddChebyshevTerms(fromTable, table, c);
            AddChebyshevRun(y, x, c, 170.0, 150.0);
            int differing = 0;
            for (std::size_t j = 0; j < points; ++j) {
                if (std::bit_cast<std::uint64_t>(y[j]) != std::bit_cast<std::uint64_t>(expected[j]) && differing++ < 3)
                    ADD_FAILURE() << count << " coefficients, " << points << " points: point " << j << " " << y[j]
                                  << " for " << expected[j];
                if (std::bit_cast<std::uint64_t>(fromTable[j]) != std::bit_cast<std::uint64_t>(expected[j]) &&
                    differing++ < 3)
                    ADD_FAILURE() << count << " coefficients, " << points << " points, from the table: point " << j
                                  << " " << fromTable[j] << " for " << expected[j];
            }
        }
    }
}

TEST(BackgroundFormulas, ThreePolynomialsJoinsWithEqualValueAndSlope)
{
    const ThreePolynomialsParameters p{3.0, -2.0, 0.05, 16.0, 7.0, -0.02, 40.0};
    const ThreePolynomialsJoin j = ThreePolynomialsConstants(p);
    const auto y = [&](double x) { return ThreePolynomials(x, p, j); };
    const double h = 1e-6;
    for (const double at : {p.x0, p.xc}) {
        const double left = y(at - h), right = y(at + h), centre = y(at);
        EXPECT_NEAR(left, centre, 1e-5) << at;
        EXPECT_NEAR(right, centre, 1e-5) << at;
        const double slopeLeft = (y(at - h) - y(at - 2 * h)) / h;
        const double slopeRight = (y(at + 2 * h) - y(at + h)) / h;
        EXPECT_NEAR(slopeLeft, slopeRight, 1e-4) << at;
    }
    EXPECT_NEAR(y(p.x0 - 1e-9), p.y0, 1e-12);
    EXPECT_EQ(y(p.x0), p.y0);
    // The third piece is a parabola in x - xc.
    const double d = p.xc - p.x0;
    for (const double x : {40.0, 47.5, 90.0}) {
        const double u = x - p.xc;
        EXPECT_NEAR(y(x), p.a3 * u * u + 2 * p.a2 * d * u + p.a2 * d * d + p.y0, 1e-10) << x;
    }
}

}  // namespace
