// The analytic background functions made from their script blocks: every
// worked example of their behaviour in one table (values at chosen points and
// the errors of refused parameters), the log-normal curve against scipy, and
// Chebyshev's refusal of a NaN coefficient at calculation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <numbers>

#include "tests/language/math/ReferenceTable.h"
#include "FunctionHarness.h"
#include "data/functions/Chebyshev.h"
#include "data/functions/FunctionPsVoigt.h"
#include "data/functions/LogDistribution.h"
#include "foundation/NumberFormat.h"

namespace BackgroundTest {
namespace {

using std::numbers::pi;

// Script blocks are turned into function objects and their results compared with closed formulas
// written out again here, so a fault in the library cannot hide in both sides. The table returned
// by Examples feeds one loop, which makes, pre-calculates and calculates each row in a harness of
// its own. The other tests look at what a table of tolerances cannot show: exact values, public
// fields filled in by the calculation, coefficients changed between pre-calculation and
// calculation, repeated and threaded evaluation, and targets that already hold values. PreCalcule
// comes before CalculeYc throughout, and both read the data extremes from the carrier.
struct Example {
    const char* name;
    std::string script;
    // The smallest and largest of these become the data extremes, so adding a point outside them
    // changes the expected values of the centred functions.
    std::vector<double> x;
    std::function<double(double)> expected;  // empty: nothing is added at any point
    // The complete list after calculation, as line, code, source and detail. Widths in the sign
    // messages show three significant digits: -3.14159 is written as -3.14.
    std::vector<ErrorRow> errors;
    // Handed to NewUnderParent. For POLYNOMIAL it switches the argument from x to the centred t,
    // unless the script sets CenteredInMiddle false.
    bool underExperimental = false;
    // Zero stands for a carrier without a radiation, which DEBYELIKE reports as error 4110.
    double lambda = 0.0;
};

// Area-normalised peak shapes of full width H in their textbook forms.
double Lorentzian(double dx, double H) { return (2.0 / (pi * H)) / (1.0 + std::pow(2.0 * dx / H, 2)); }
// At dx = H/2 the exponent is -ln 2, so the value is half the height sqrt(4 ln 2 / pi) / H, which
// confirms that H is the full width.
double Gaussian(double dx, double H)
{
    return std::sqrt(4.0 * std::log(2.0) / pi) / H * std::exp(-4.0 * std::log(2.0) * dx * dx / (H * H));
}

// As an expected value it means that the result must be NaN; the loop needs isnan for this because
// NaN compares unequal even to itself.
const double Nan = std::nan("");

// Rows are filled by position, so a row that sets the flag or the wavelength must also give an
// errors list, even an empty one.
std::vector<Example> Examples()
{
    // The closure copies this because it runs after Examples has returned; the same number goes
    // into the row so that carrier and formula agree.
    const double lambda = 1.5406;
    return {
        {"polynomial 1 + 2x", "POLYNOMIAL 1 2", {0, 1, 2.5}, [](double x) { return 1 + 2 * x; }, {}},
        {"polynomial centred on 10..90", "POLYNOMIAL 1 2 3", {10, 50, 90}, [](double x) {
             // Extremes 10 and 90 give the middle 50 and half range 40, so x = 90 is t = 1 and the
             // value is 1 + 2 + 3 = 6.
             const double t = (x - 50) / 40;
             return 1 + 2 * t + 3 * t * t;
         }, {}, true},
        {"polynomial CenteredInMiddle false under EXPERIMENTAL", "POLYNOMIAL 1 2\n    CenteredInMiddle false",
         {10, 90}, [](double x) { return 1 + 2 * x; }, {}, true},
        {"chebyshev 2t^2 - 1", "CHEBYSHEV 0 0 1", {10, 30, 50, 90}, [](double x) {
             // Only the third coefficient is set, which isolates T2: x = 30 gives t = -0.5 and 2 *
             // 0.25 - 1 = -0.5.
             const double t = (x - 50) / 40;
             return 2 * t * t - 1;
         }, {}},
        {"chebyshev with a leading text", "CHEBYSHEV \"bkg\" 3 0 0 2", {10, 20, 50, 90}, [](double x) {
             // The text takes no coefficient's place: 3 still multiplies T0 and the last 2
             // multiplies T3. At x = 20, t = -0.75, T3 = 0.5625 and the sum is 4.125.
             const double t = (x - 50) / 40;
             return 3 + 2 * (4 * t * t * t - 3 * t);
         }, {}},
        {"cosine series of one term is constant", "COSINEFOURIER 2.5", {0, 1.3, 77}, [](double) { return 2.5; }, {}},
        // The argument is x itself in radians: cos(180) is not cos(180 degrees).
        {"cosine series in radians of x", "CosineFourier 1 2 0.5", {0, 1, 180}, [](double x) {
             return 1 + 2 * std::cos(x) + 0.5 * std::cos(2 * x);
         }, {}},
        {"inverse", "INVERSE 10", {20, 0.5, -4}, [](double x) { return 10 / x; }, {}},
        {"inverse power series", "POLYNOMIALINVERSE 5 2", {6, 9, 3}, [](double x) { return 2 / (x - 5); }, {}},
        {"inverse power series, two terms", "POLYNOMIALINVERSE 1 2 -4", {3, 5}, [](double x) {
             // The first number is the origin and the powers start with the second: x = 5 gives
             // 2/4 - 4/16 = 0.25.
             return 2 / (x - 1) - 4 / ((x - 1) * (x - 1));
         }, {}},
        {"fractional power series", "POLYNOMIALFRACTION 5 2 3", {6, 9, 14, 4}, [](double x) {
             // The n-th coefficient after the origin goes with the power 1/n, so x = 9 gives 2 * 4
             // + 3 * 2 = 14. Below the origin the root has no real value and NaN is expected,
             // without an error.
             return x < 5 ? Nan : 2 * (x - 5) + 3 * std::sqrt(x - 5);
         }, {}},
        {"debye-like term under a radiation", "DEBYELIKE 3.1 2", {10, 40, 95}, [lambda](double x) {
             // Here x is an angle in degrees, halved and turned into radians before the sine,
             // unlike the cosine series above.
             const double q = 4 * pi * std::sin(x / 2 * pi / 180) / lambda;
             return 2 * std::sin(3.1 * q) / q;
         }, {}, true, lambda},
        {"debye-like term without a radiation", "DEBYELIKE 3.1 2", {10, 40}, {},
         {{1, 4110, "DEBYELIKE", "It is necessary a radiation to calcule this function"}}},
        {"log-normal of mean 1 and deviation 0.5", "LOGDISTRIBUTION 1 0.5", {0, 0.5, 1, 2.5}, [](double x) {
             // The formula would take log(0) and divide by 0 here; the curve itself tends to 0.
             if (x == 0) return 0.0;
             // Mean 1 and deviation 0.5 become the variance ln(1 + 0.25/1) and the mean ln 1 -
             // ln(1.25)/2 of the logarithm.
             const double s2 = std::log(1.25), m = -std::log(1.25) / 2;
             return std::exp(-std::pow(std::log(x) - m, 2) / (2 * s2)) / (x * std::sqrt(2 * pi * s2));
         }, {}},
        {"log-normal refuses sigma 0", "LOGDISTRIBUTION 1 0", {1}, {},
         {{1, 2220, "LOGDISTRIBUTION", "Decimal parameter [2nd] of LOGDISTRIBUTION must be more than 0 (excluding): Current 0"}}},
        {"arctangent step", "FUNCTIONARCTANGENT 30 8 2", {30, 28, 32, -1e9}, [](double x) {
             // One width from the centre the arctangent is a quarter of pi, so 28 gives 8 * 0.25 =
             // 2 and 32 gives 6. The far point -1e9 checks the tail, where the two terms nearly
             // cancel.
             return 8 * (std::atan((x - 30) / 2) / pi + 0.5);
         }, {}},
        {"arctangent step of two widths", "FUNCTIONARCTANGENT 30 8 2 3", {28, 30, 33}, [](double x) {
             return 8 * (std::atan((x - 30) / (x < 30 ? 2 : 3)) / pi + 0.5);
         }, {}},
        {"logistic step", "LOGISTIC 30 8 2", {30, 26, 34}, [](double x) { return 8 / (1 + std::exp(-(x - 30) / 2)); }, {}},
        {"logistic step of two negative widths", "LOGISTIC 30 8 -2 -0.5", {29, 30, 31}, [](double x) {
             // Two negative widths are allowed and turn the step round, so it falls with x: about
             // 4.98 at 29, 4 at 30 and 0.95 at 31.
             return 8 / (1 + std::exp(-(x - 30) / (x < 30 ? -2 : -0.5)));
         }, {}},
        {"arctangent widths of opposite signs", "FUNCTIONARCTANGENT 30 8 2.5 -3.14159", {30}, {},
         {{1, 2230, "FUNCTIONARCTANGENT", "Parameters wl (=2.5) and wr (=-3.14) must have same signs"}}},
        {"logistic widths of opposite signs", "LOGISTIC 30 8 -0.000123456 7", {30}, {},
         {{1, 2230, "LOGISTIC", "Parameters wl (=-0.000123) and wr (=7) must have same signs"}}},
        // A zero width passes the sign test and is refused as a denied value.
        {"logistic zero width", "LOGISTIC 30 8 0 -3", {30}, {},
         {{1, 2230, "LOGISTIC", "Decimal parameter [3rd] of LOGISTIC can't be 0"}}},
        {"arctangent zero width", "FUNCTIONARCTANGENT 30 8 0", {30}, {},
         {{1, 2230, "FUNCTIONARCTANGENT", "Decimal parameter [3rd] of FUNCTIONARCTANGENT can't be 0"}}},
        {"lorentzian peak height", "FUNCTIONPSVOIGT 20 5 0.4 1", {20}, [](double) { return 5 * (2 / pi) / 0.4; }, {}},
        {"pseudo-voigt", "FUNCTIONPSVOIGT 20 5 0.4 0.3", {19.5, 20, 20.1, 21}, [](double x) {
             return 5 * (0.3 * Lorentzian(x - 20, 0.4) + 0.7 * Gaussian(x - 20, 0.4));
         }, {}},
        {"split pseudo-voigt with mu 0", "FUNCTIONPSVOIGT 20 5 0.4 0.3 0", {19.5, 20, 20.1, 21}, [](double x) {
             // With mu 0 both sides have the same width, so the five-parameter form must give the
             // values of the four-parameter row before it.
             return 5 * (0.3 * Lorentzian(x - 20, 0.4) + 0.7 * Gaussian(x - 20, 0.4));
         }, {}},
        {"split pseudo-voigt", "FUNCTIONPSVOIGT 20 5 0.4 0.3 0.5", {19.8, 20, 20.3}, [](double x) {
             // The widths are 0.4 * (1 - mu) and 0.4 * (1 + mu); mu = 1 would leave the left side
             // without width.
             const double hl = 0.2, hr = 0.6;
             // PL and PR are the heights that each side's full shape of area 1 would have at its
             // centre.
             const double pl = 0.3 * 2 / (pi * hl) + 0.7 * std::sqrt(4 * std::log(2.0) / pi) / hl;
             const double pr = 0.3 * 2 / (pi * hr) + 0.7 * std::sqrt(4 * std::log(2.0) / pi) / hr;
             // The centre itself counts as left; after scaling, either side gives the same value
             // there.
             const double h = x > 20 ? hr : hl;
             // Both halves reach 2 PL PR / (PL + PR) at the centre.
             const double scale = (2 * pl * pr / (pl + pr)) / (x > 20 ? pr : pl);
             // The scales are 0.5 and 1.5, so the two half areas add up to 0.5 * 0.5 + 0.5 * 1.5 =
             // 1 and the total stays 5.
             return 5 * scale * (0.3 * Lorentzian(x - 20, h) + 0.7 * Gaussian(x - 20, h));
         }, {}},
        {"split pseudo-voigt admits eta above 1", "FUNCTIONPSVOIGT 20 5 0.4 1.5 0", {20}, [](double) {
             // The Gaussian weight 1 - eta is -0.5 here. The same eta without a fifth parameter is
             // refused in the next row.
             return 5 * (1.5 * (2 / pi) / 0.4 - 0.5 * std::sqrt(4 * std::log(2.0) / pi) / 0.4);
         }, {}},
        {"pseudo-voigt refuses eta above 1", "FUNCTIONPSVOIGT 20 5 0.4 1.5", {20}, {},
         {{1, 2220, "FUNCTIONPSVOIGT", "Decimal parameter [4th] of FUNCTIONPSVOIGT must be less than 1 (including): Current 1.5"}}},
        {"pseudo-voigt refuses fwhm 0", "FUNCTIONPSVOIGT 20 5 0 0.5", {20}, {},
         {{1, 2220, "FUNCTIONPSVOIGT", "Decimal parameter [3rd] of FUNCTIONPSVOIGT must be more than 0 (excluding): Current 0"}}},
        {"split pseudo-voigt refuses mu 1", "FUNCTIONPSVOIGT 20 5 0.4 0.5 1", {20}, {},
         {{1, 2220, "FUNCTIONPSVOIGT", "Decimal parameter [5th] of FUNCTIONPSVOIGT must be less than 1 (excluding): Current 1"}}},
        {"three pieces", "THREEPOLYNOMIALS 3 -2 0.05 16 7 -0.02 40", {4, 16, 25, 40, 60}, [](double x) {
             if (x < 16) {
                 // Flat at y0 at x0: y = y0 + f2 (√x − √x0) + f3 (∛x − ∛x0) − (f2/(2√x0) + f3/(3 x0^(2/3))) (x − x0).
                 const double slope = 3 / (2 * std::sqrt(16.0)) - 2 / (3 * std::cbrt(16.0 * 16.0));
                 return 7 + 3 * (std::sqrt(x) - 4) - 2 * (std::cbrt(x) - std::cbrt(16.0)) - slope * (x - 16);
             }
             if (x < 40) return 0.05 * (x - 16) * (x - 16) + 7;
             // The third piece starts with the middle piece's value 35.8 and slope 2.4 at xc, so
             // the join is smooth; x = 60 gives -8 + 48 + 35.8 = 75.8.
             return -0.02 * (x - 40) * (x - 40) + 2 * 0.05 * 24 * (x - 40) + 0.05 * 24 * 24 + 7;
         }, {}},
        // With xc below x0 every point from x0 on takes the third piece.
        {"three pieces with xc before x0", "THREEPOLYNOMIALS 3 -2 0.05 16 7 -0.02 10", {16, 20}, [](double x) {
             // The distance 10 - 16 is negative, so the slope at xc is -0.6. At x = 16 the result
             // is 4.48 and not y0 = 7.
             return -0.02 * (x - 10) * (x - 10) + 2 * 0.05 * (10 - 16) * (x - 10) + 0.05 * 36 + 7;
         }, {}},
    };
}

TEST(FunctionExamples, ValuesAndErrors)
{
    for (const Example& example : Examples()) {
        SCOPED_TRACE(example.name);
        // A new harness for each row keeps errors recorded by one example out of the next
        // comparison.
        FunctionHarness h;
        const auto function = h.Make(example.script, example.underExperimental);
        ASSERT_TRUE(function);
        // Refused parameters must pass processing silently; their errors belong to the calculation
        // checked below.
        ASSERT_EQ(h.Errors(), std::vector<ErrorRow>{}) << "processing";
        h.SetPoints(example.x, example.lambda);
        const std::vector<double> y = h.Calculate(*function);
        // The lists are compared whole, so a refusal must be recorded once and not once per point,
        // as the two-point DEBYELIKE row shows.
        EXPECT_EQ(h.Errors(), example.errors);
        for (std::size_t j = 0; j < y.size(); ++j) {
            // A refused function must leave the zeroed target as it was, hence the expected 0 for
            // an empty formula.
            const double expected = example.expected ? example.expected(example.x[j]) : 0.0;
            // NaN would fail the tolerance check, so it is tested apart. The tolerance is absolute
            // up to 1 and relative above it: 1.81e-10 for an expected 181.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(y[j])) << "x = " << example.x[j];
            else
                EXPECT_NEAR(y[j], expected, 1e-12 * std::max(1.0, std::abs(expected))) << "x = " << example.x[j];
        }
    }
}

TEST(FunctionExamples, ExactValuesWhereTheFormulaIsExact)
{
    FunctionHarness h;
    h.SetPoints({0, 10, 50, 90});
    // t^0 is 1 also at t = 0; the centred ends and middle hit ±1 and 0 exactly.
    EXPECT_EQ(h.Calculate(*h.Make("POLYNOMIAL 1 2")), (std::vector<double>{1, 21, 101, 181}));
    // New points also move the extremes, so t is now exactly -1, 0 and 1.
    h.SetPoints({10, 50, 90});
    EXPECT_EQ(h.Calculate(*h.Make("CHEBYSHEV 0 0 1")), (std::vector<double>{1, -1, 1}));
    EXPECT_EQ(h.Calculate(*h.Make("POLYNOMIAL 1 2 3", true)), (std::vector<double>{2, 1, 6}));
    h.SetPoints({20, 30});
    EXPECT_EQ(h.Calculate(*h.Make("INVERSE 10")), (std::vector<double>{0.5, 10.0 / 30}));
    EXPECT_EQ(h.Calculate(*h.Make("FUNCTIONARCTANGENT 30 8 2 3")).at(1), 4);
    // At the centre the exponential is exactly 1, giving 8 / 2.
    EXPECT_EQ(h.Calculate(*h.Make("LOGISTIC 30 8 2")).at(1), 4);
    // The three-piece curve is y0 at x0 from the middle piece, and the third
    // piece at xc is the middle piece's value there.
    h.SetPoints({16, 40});
    const std::vector<double> pieces = h.Calculate(*h.Make("THREEPOLYNOMIALS 3 -2 0.05 16 7 -0.02 40"));
    EXPECT_EQ(pieces.at(0), 7);
    EXPECT_NEAR(pieces.at(1), 0.05 * 24 * 24 + 7, 1e-12);
    EXPECT_EQ(h.Errors(), std::vector<ErrorRow>{});
}

TEST(FunctionExamples, SplitPseudoVoigtFactorsFollowTheParameters)
{
    FunctionHarness h;
    h.SetPoints({20});
    auto f = h.Make("FUNCTIONPSVOIGT 20 5 0.4 0.3 0.5");
    // The factors are read only after a calculation.
    h.Calculate(*f);
    const auto& peak = dynamic_cast<const Dovrakel::Objects::Functions::FunctionPsVoigt&>(*f);
    // HL = 0.2 and HR = 0.6 give PL = 3 PR: the narrow, higher half is scaled down.
    EXPECT_NEAR(peak.factorLeft, 0.5, 1e-15);
    // The right factor is 2 PL / (PL + PR) = 6/4.
    EXPECT_NEAR(peak.factorRight, 1.5, 1e-15);
    EXPECT_EQ(h.Errors(), std::vector<ErrorRow>{});
}

TEST(FunctionExamples, LogDistributionMatchesScipy)
{
    const auto rows = DovrakelTests::ReadReferenceTable("tests/data/functions/lognorm_reference.tsv");
    // Without this an empty or shortened table would let the loop pass with little or nothing
    // checked.
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at(0) + " " + row.at(1) + " " + row.at(2) + " x=" + row.at(3));
        FunctionHarness h;
        // Rows marked mean keep the default reading of the two parameters as moments; the others
        // switch it off and give them for the logarithm.
        const std::string property = row.at(0) == "mean" ? "" : "\n    MeanStandardDeviation false";
        const auto f = h.Make("LOGDISTRIBUTION " + row.at(1) + " " + row.at(2) + property);
        h.SetPoints({DovrakelTests::ParseDouble(row.at(3))});
        const double y = h.Calculate(*f).at(0);
        // A relative error holds small tail values to the same standard as those near the peak.
        EXPECT_LT(DovrakelTests::RelativeError(y, DovrakelTests::ParseDouble(row.at(4))), 1e-12) << y;
        EXPECT_EQ(h.Errors(), std::vector<ErrorRow>{});
    }
    // mu = 1, sigma = 0.5 as moments: sigmaLn² = ln 1.25, muLn = -ln(1.25)/2.
    FunctionHarness h;
    h.SetPoints({1});
    const auto f = h.Make("LOGDISTRIBUTION 1 0.5");
    h.Calculate(*f);
    const auto& d = dynamic_cast<const Dovrakel::Objects::Functions::LogDistribution&>(*f);
    EXPECT_NEAR(d.sigmaLn, std::sqrt(std::log(1.25)), 1e-15);
    EXPECT_NEAR(d.muLn, -std::log(1.25) / 2, 1e-15);
}

TEST(FunctionExamples, ChebyshevRefusesANanCoefficientAtCalculation)
{
    FunctionHarness h;
    h.SetPoints({10, 50, 90});
    const auto f = h.Make("CHEBYSHEV 1 2 3");
    // The harness's Calculate would run both stages at once and leave no moment to change the
    // coefficient between them.
    f->PreCalcule(h.carrier, h.points);
    ASSERT_EQ(h.Errors(), std::vector<ErrorRow>{});
    // A coefficient that turned NaN after the pre-calculation (as during a refinement).
    f->values->at(1) = Nan;
    // Starting from 5 tells an untouched target from one that was reset to zero.
    Segments target{{5, 5, 5}};
    f->CalculeYc(target, h.carrier, h.points);
    EXPECT_EQ(target, (Segments{{5, 5, 5}}));
    EXPECT_EQ(h.Errors(), (std::vector<ErrorRow>{{1, 2210, "CHEBYSHEV", ""}}));
}

// One CHEBYSHEV evaluated again and again, as in a refinement, gives at every
// step the bits of a new object evaluated once: after new coefficients, a
// point moved inside the data, a new data range, more coefficients.
TEST(FunctionExamples, ChebyshevRepeatedGivesTheBitsOfAFreshOne)
{
    FunctionHarness h;
    std::vector<double> x;
    // The small term repeating every seven points makes the spacing uneven, while x still rises
    // throughout.
    for (int j = 0; j < 301; ++j) x.push_back(10.0 + 0.5 * j + 1e-3 * (j % 7));
    h.SetPoints(x);
    const auto kept = h.Make("CHEBYSHEV 150 -7.1 0.33 2.9 -0.047 1.13");
    // The reference result: a new object for each call, given its coefficients after PreCalcule
    // exactly as the kept one is.
    const auto fresh = [&](const std::vector<double>& values) {
        const auto f = h.Make("CHEBYSHEV 0 0 0 0 0 0");
        f->PreCalcule(h.carrier, h.points);
        *f->values = values;
        // Adding to 0.25 instead of 0 brings the rounding of the final sum into the comparison.
        Segments target{std::vector<double>(x.size(), 0.25)};
        f->CalculeYc(target, h.carrier, h.points);
        return target.at(0);
    };
    const auto again = [&](const std::vector<double>& values, const char* step) {
        kept->PreCalcule(h.carrier, h.points);
        *kept->values = values;
        Segments target{std::vector<double>(x.size(), 0.25)};
        kept->CalculeYc(target, h.carrier, h.points);
        const std::vector<double> expected = fresh(values);
        for (std::size_t j = 0; j < x.size(); ++j)
            if (std::memcmp(&target[0][j], &expected[j], sizeof(double)) != 0) {
                // Only the first differing point is reported, and the later steps still run.
                ADD_FAILURE() << step << ": point " << j << " " << target[0][j] << " for " << expected[j];
                return;
            }
    };
    const std::vector<double> c{150, -7.1, 0.33, 2.9, -0.047, 1.13};
    again(c, "first");
    again(c, "same again");
    again({151, -7.0, 0.3, 2.9, -0.05, 1.1}, "new coefficients");
    // The point goes from 85.003 to 85.013, well short of its neighbour at 85.504, so order and
    // extremes stay the same.
    x[150] += 0.01;
    // Set directly, since SetPoints would also rewrite the carrier.
    h.points.xValues = Segments{x};
    again(c, "a point moved");
    // No point moves here, but a wider range changes t at every point.
    h.carrier.XMax.X += 1.0;
    again(c, "a new range");
    again({150, -7.1, 0.33, 2.9, -0.047, 1.13, 0.2}, "one more coefficient");
}

// Blocks of one pattern evaluated on several threads at once (as a data
// object adds its functions block by block) share the kept polynomials
// safely: every block gets the bits of the evaluation on one thread. Run
// under ThreadSanitizer by `make check-tsan`.
TEST(FunctionExamples, ChebyshevOnSeveralThreadsAtOnce)
{
    FunctionHarness h;
    std::vector<double> x;
    for (int j = 0; j < 4000; ++j) x.push_back(10.0 + 0.025 * j);
    h.SetPoints(x);
    const auto f = h.Make("CHEBYSHEV 150 -7.1 0.33 2.9 -0.047 1.13");
    f->PreCalcule(h.carrier, h.points);
    const std::vector<double> whole = h.Calculate(*f);
    // Eight blocks of 500 cover the 4000 points exactly.
    constexpr std::size_t blocks = 8, length = 500;
    // Sized before the threads start, so each one writes its own element and the outer vector
    // never reallocates.
    std::vector<std::vector<double>> results(blocks);
    std::vector<std::thread> threads;
    for (std::size_t b = 0; b < blocks; ++b)
        threads.emplace_back([&, b] {
            // Each thread has its own points but reads the shared carrier, whose extremes are
            // those of the whole data; extremes of the block would give another t.
            DataPoints block;
            block.xValues = Segments{std::vector<double>(x.begin() + b * length, x.begin() + (b + 1) * length)};
            // Repeating the work makes it likelier that the threads really overlap.
            for (int round = 0; round < 20; ++round) {
                Segments target{std::vector<double>(length, 0.0)};
                f->CalculeYc(target, h.carrier, block);
                results[b] = target[0];
            }
        });
    // The results may be read only once every thread has ended.
    for (std::thread& t : threads) t.join();
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t j = 0; j < length; ++j)
            ASSERT_EQ(std::memcmp(&results[b][j], &whole[b * length + j], sizeof(double)), 0) << b << " " << j;
}

TEST(FunctionExamples, CalculationAddsToTheTarget)
{
    // Two segments, values already present: each point gets its terms added.
    FunctionHarness h;
    // SetPoints makes a single segment, so the segments and the extremes are set by hand.
    h.points.xValues = Segments{{10, 20}, {30}};
    h.carrier.XMin.X = 10;
    h.carrier.XMax.X = 30;
    const auto f = h.Make("CHEBYSHEV 1 1");
    f->PreCalcule(h.carrier, h.points);
    Segments target{{100, 100}, {-1}};
    f->CalculeYc(target, h.carrier, h.points);
    // The terms 1 + t are 0, 1 and 2 for t = -1, 0 and 1, added to 100, 100 and -1.
    EXPECT_EQ(target, (Segments{{100, 101}, {1}}));
}

}  // namespace
}  // namespace BackgroundTest
