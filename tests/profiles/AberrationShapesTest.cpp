// The aberration shapes convolving a peak profile on the numerical-
// convolution grid: box, exponential, circle and inverse kernels, against
// closed forms, fine-grid references and the kernels' centroids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/Constants.h"
#include "tests/profiles/AberrationFixtures.h"
#include "tests/profiles/AberrationReference.h"

namespace ProfilesTest {
namespace {

using Plinthos::NaN;
constexpr double Inf = std::numeric_limits<double>::infinity();

// Shared setup for the shape tests. e is a read-only view of the carrier owned by experiment, so
// experiment must be declared before it, and a change made through experiment.carrier, such as a
// new Cutoff, is seen at once through e. Tests build a term, overwrite the widths in its record,
// and convolve a main record in place.
class AberrationShapes : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment = AberrationExperiment();
    const CarrierExperimental& e = *experiment.carrier;
    // With GridHalf 300 the grid has 601 points, and index M = 300 is the offset 0.
    const int N = 2 * GridHalf + 1;
    const int M = GridHalf;

    std::vector<double> Constant() const { return std::vector<double>(static_cast<std::size_t>(N), 1.0); }
    // A positive shift moves the peak towards higher offsets and so towards higher indexes.
    std::vector<double> Gaussian(double fwhm, double shift = 0.0) const
    {
        return OnGrid(e, [&](double dx) { return Gauss(dx - shift, fwhm); });
    }
    // Plain sums are enough because the grid is uniform: the step would appear in both moment and
    // area and cancels. The profile must not sum to 0.
    static double Centroid(const std::vector<double>& y, const std::vector<double>& x)
    {
        double moment = 0.0;
        double area = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            moment += x[i] * y[i];
            area += y[i];
        }
        return moment / area;
    }
};

// ---- box ----

TEST_F(AberrationShapes, BoxOfAnyWidthKeepsAConstantProfile)
{
    const auto box = MakeTerm<Box>(*pools, e, "Box 0.01");
    // f is the half width of the box in grid steps, so H is 2 f steps; f = 2.7 gives H = 0.027.
    // The width in the keyword line plays no part once H is overwritten.
    for (double f : {0.3, 0.5, 0.999, 1.0, 1.5, 2.7, 7.0, 12.25}) {
        SCOPED_TRACE(f);
        auto info = TermRecord(*box, e, 40.0);
        info->H = 2.0 * f * GridStep;
        auto main = MainRecord(e, 40.0, Constant());
        box->NumericalConvolution(e, *info, *main, false);
        const int n = static_cast<int>(f);
        // Points whose box would reach past the grid are left out. For f = 2.7, n is 2, so indexes
        // 0 to 2 and 598 to 600 are skipped and 3 to 597 must keep the value 1.
        for (int i = n + 1; i < N - n - 1; ++i) ASSERT_NEAR(main->Y[static_cast<std::size_t>(i)], 1.0, 1e-12) << i;
    }
}

TEST_F(AberrationShapes, BoxWeightsDoNotJumpAtWholeSteps)
{
    // Just below a whole f the partial-step weights must meet the ones at it.
    const auto box = MakeTerm<Box>(*pools, e, "Box 0.01");
    for (double f : {1.0, 2.0, 5.0}) {
        SCOPED_TRACE(f);
        std::vector<double> results[2];
        for (int side = 0; side < 2; ++side) {
            auto info = TermRecord(*box, e, 40.0);
            // Side 0 lies 1e-10 of a step under the whole number, so for f = 2 the whole part is 1
            // on one side and 2 on the other, although the widths are practically equal. A wrong
            // weight for the partial step would show as a jump between the two results.
            info->H = 2.0 * (side == 0 ? f - 1e-10 : f) * GridStep;
            auto main = MainRecord(e, 40.0, Gaussian(0.05));
            box->NumericalConvolution(e, *info, *main, false);
            results[side] = main->Y;
        }
        EXPECT_LT(RelativeToMaximum(results[0], results[1]), 1e-8);
    }
}

TEST_F(AberrationShapes, WidthsAShapeCannotUseLeaveTheProfileAsItIs)
{
    const auto box = MakeTerm<Box>(*pools, e, "Box 0.01");
    const auto exponential = MakeTerm<Exponential>(*pools, e, "Exponential 0.01");
    const std::vector<double> input = Gaussian(0.1);
    // Zero, negative, NaN and infinite widths must all leave the profile bit for bit as it was,
    // hence the exact comparison, and the kernel value at offset 0 must be 0 and not NaN.
    for (double h : {0.0, -0.02, NaN, Inf}) {
        SCOPED_TRACE(h);
        auto info = TermRecord(*box, e, 40.0);
        info->H = h;
        auto main = MainRecord(e, 40.0, input);
        box->NumericalConvolution(e, *info, *main, false);
        EXPECT_EQ(main->Y, input);
        EXPECT_EQ(box->CalculeProfileNC(e, nullptr, nullptr, *info, 0.0), 0.0);
    }
    for (double w : {NaN, Inf, -Inf}) {
        SCOPED_TRACE(w);
        auto info = TermRecord(*exponential, e, 40.0);
        // The first shape value is the decay width and the second the signed cut-off distance,
        // which stays finite here so that only the width is unusable.
        info->ShapeValues = {w, -0.05};
        auto main = MainRecord(e, 40.0, input);
        exponential->NumericalConvolution(e, *info, *main, false);
        EXPECT_EQ(main->Y, input);
    }
}

// ---- exponential ----

struct ExponentialWidths {
    const char* name;
    double w;
    double c;
};

TEST_F(AberrationShapes, ExponentialOfAConstantIsTheKernelsAreaOnTheGrid)
{
    const ExponentialWidths cases[] = {
        {"WholeStepsLeft", 0.012, -0.05},   {"WholeStepsRight", -0.012, 0.05}, {"PartialStepLeft", 0.007, -0.0437},
        {"PartialStepRight", -0.007, 0.0437}, {"NineWidthsLeft", 0.003, -0.027}, {"NineWidthsRight", -0.003, 0.027},
    };
    const auto term = MakeTerm<Exponential>(*pools, e, "Exponential 0.01");
    for (const ExponentialWidths& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = TermRecord(*term, e, 40.0);
        info->ShapeValues = {c.w, c.c};
        // TermRecord already sampled the kernel for the width in the keyword line, so it must be
        // sampled again after ShapeValues changes.
        term->CalculeYNC(e, nullptr, nullptr, *info);
        auto main = MainRecord(e, 40.0, Constant());
        term->NumericalConvolution(e, *info, *main, false);

        // The grid points the kernel reaches (|k δ| < |c|).
        int m = 0;
        while (m * GridStep < std::fabs(c.c) - 1e-12) ++m;
        // The denominator is the area of the exponential cut at |c|, the numerator its area up to
        // the last grid step used. For c = 0.0437, m is 9, so the sum runs to 0.045 and, with |w|
        // = 0.007, gives about 1.0003. The 1e-12 margin in the loop keeps rounding from adding a
        // step when c is a whole number of steps, as 0.05 is with m = 10.
        const double expected = (1.0 - std::exp(-m * GridStep / std::fabs(c.w))) / (1.0 - std::exp(c.c / c.w));
        const bool whole = std::fabs(std::fabs(c.c) / GridStep - std::round(std::fabs(c.c) / GridStep)) < 1e-9;
        if (whole) {
            // When c falls on a grid point both areas are the same, so the expected value itself
            // has to be 1.
            EXPECT_NEAR(expected, 1.0, 1e-12);
        }
        for (int i = m + 1; i < N - m - 2; ++i)
            ASSERT_NEAR(main->Y[static_cast<std::size_t>(i)], expected, 1e-12) << i;
    }
}

TEST_F(AberrationShapes, ExponentialOfAnAsymmetricProfileMatchesAFineConvolution)
{
    const auto term = MakeTerm<Exponential>(*pools, e, "Exponential 0.01");
    // The side peak at +0.15 makes the profile lopsided, so a kernel applied in the wrong
    // direction would not match the references.
    const std::vector<double> profile =
        OnGrid(e, [](double dx) { return Gauss(dx, 0.3) + 0.6 * Gauss(dx - 0.15, 0.2); });
    for (const auto& reference : AberrationReference::Exponentials) {
        SCOPED_TRACE(reference.name);
        auto info = TermRecord(*term, e, 40.0);
        info->ShapeValues = {reference.w, reference.c};
        term->CalculeYNC(e, nullptr, nullptr, *info);
        auto main = MainRecord(e, 40.0, profile);
        term->NumericalConvolution(e, *info, *main, false);
        // The tolerance is relative to the maximum of the reference, so the small values in the
        // tails do not dominate the comparison.
        EXPECT_LT(RelativeToMaximum(main->Y, reference.y), 1e-3);
    }
}

TEST_F(AberrationShapes, ExponentialTransformIsTheKernelsTransformInReciprocalUnits)
{
    const auto term = MakeTerm<Exponential>(*pools, e, "Exponential 0.01");
    for (const auto& c : AberrationReference::Transforms) {
        SCOPED_TRACE(std::to_string(c.lambda) + " " + std::to_string(c.twoTheta) + " " + std::to_string(c.w) + " L " +
                     std::to_string(c.L));
        // The wavelength has to be set before CalculeHS, which derives the reciprocal widths that
        // CalculeProfileFT then uses.
        experiment.carrier->Radiations[0]->Values[0] = c.lambda;
        auto info = Record(e, c.twoTheta);
        info->ShapeValues = {c.w, c.c};
        term->CalculeHS(e, nullptr, nullptr, *info);
        const auto value = term->CalculeProfileFT(e, nullptr, nullptr, *info, c.L);
        EXPECT_NEAR(value.real(), c.re, 1e-12);
        EXPECT_NEAR(value.imag(), c.im, 1e-12);
    }
    // Without radiation lines the reciprocal widths stay as they were.
    experiment.carrier->Radiations.clear();
    auto info = Record(e, 40.0);
    info->ShapeValues = {0.02, -0.1};
    // 7 and 8 are marker values: finding them unchanged shows that CalculeHS wrote nothing when
    // there was no wavelength to convert with.
    info->ShapeValuesS = {7.0, 8.0};
    term->CalculeHS(e, nullptr, nullptr, *info);
    EXPECT_EQ(info->ShapeValuesS, (std::vector<double>{7.0, 8.0}));
}

// ---- circle and inverse ----

struct ShiftCase {
    const char* name;
    bool circle;
    double steps;  // H in grid steps
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShiftCase; a failure then shows the case name and not the raw bytes.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

// The names become part of the test names, so they must be unique within a suite and hold only
// characters GoogleTest accepts there.
std::string ShiftName(const ::testing::TestParamInfo<ShiftCase>& info) { return info.param.name; }

class CircleInverseShift : public AberrationShapes, public ::testing::WithParamInterface<ShiftCase> {
protected:
    // Both shapes come back through their common base, with a keyword width that the tests replace
    // by setting H.
    std::shared_ptr<CircleInverseBase> CircleOrInverse(bool circle) const
    {
        if (circle) return MakeTerm<Circle>(*pools, e, "Circle 0.01");
        return MakeTerm<InverseProfile>(*pools, e, "InverseProfile 0.01");
    }
};

// A fixture type of its own lets the narrow and the wide kernels each have their own list of
// cases.
class CircleInverseCase1 : public CircleInverseShift {};

TEST_P(CircleInverseCase1, AWidthWithinTheStepMovesTheProfileByItsCentroid)
{
    const ShiftCase& c = GetParam();
    const auto term = CircleOrInverse(c.circle);
    auto info = TermRecord(*term, e, 40.0);
    info->H = c.steps * GridStep;
    const std::vector<double> y = Gaussian(0.05, 0.01);
    auto main = MainRecord(e, 40.0, y);
    term->NumericalConvolution(e, *info, *main, false);

    // The centroid of the kernel lies at a sixth of its width for the circle and a third for the
    // inverse. That fraction of a step is taken from the neighbour: circle with -0.5 steps gives f
    // = 0.0833 and side = 1, so the result is 0.9167 y[k] + 0.0833 y[k + 1]. A positive width
    // takes from the lower neighbour, which moves the profile to the right. For zero steps f is 0
    // and the side does not matter.
    const double f = std::fabs(c.steps) / (c.circle ? 6.0 : 3.0);
    const int side = c.steps > 0.0 ? -1 : 1;
    for (int i = 2; i < N - 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double expected = y[k] * (1.0 - f) + y[k + side] * f;
        // Beyond the cutoff the walks have stopped.
        if (expected > 1e-6) {
            ASSERT_DOUBLE_EQ(main->Y[k], expected) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, CircleInverseCase1,
                         ::testing::Values(ShiftCase{"CircleOneStepRight", true, 1.0},
                                           ShiftCase{"CircleOneStepLeft", true, -1.0},
                                           ShiftCase{"CircleHalfStepLeft", true, -0.5},
                                           ShiftCase{"InverseOneStepRight", false, 1.0},
                                           ShiftCase{"InverseOneStepLeft", false, -1.0},
                                           ShiftCase{"CircleZero", true, 0.0}, ShiftCase{"InverseZero", false, 0.0}),
                         ShiftName);

TEST_F(AberrationShapes, ZeroWidthCopiesTheProfileInsideItsWindowAndClearsTheRest)
{
    const auto term = MakeTerm<Circle>(*pools, e, "Circle 0.01");
    auto info = TermRecord(*term, e, 40.0);
    info->H = 0.0;
    const std::vector<double> y = Gaussian(0.05);
    // The cutoff is raised to half the peak height so that the window ends at the half-maximum
    // points and can be counted by hand.
    experiment.carrier->Cutoff = y[static_cast<std::size_t>(M)] / 2.0;
    auto main = MainRecord(e, 40.0, y);
    term->NumericalConvolution(e, *info, *main, false);
    int inside = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (main->Y[i] != 0.0) {
            ++inside;
            EXPECT_EQ(main->Y[i], y[i]) << i;
        }
    }
    // The window holds the half above the cutoff and the first point on each side below it.
    EXPECT_EQ(inside, 11 + 2);
}

class CircleInverseCase2 : public CircleInverseShift {};

TEST_P(CircleInverseCase2, AWiderKernelMovesTheCentroidByItsOwn)
{
    const ShiftCase& c = GetParam();
    const auto term = CircleOrInverse(c.circle);
    const double h = c.steps * GridStep;
    auto info = TermRecord(*term, e, 40.0);
    info->H = h;
    // These kernels reach over several grid points, so the samples must be taken again for the new
    // H.
    term->CalculeYNC(e, nullptr, nullptr, *info);
    auto main = MainRecord(e, 40.0, Gaussian(10 * GridStep));
    term->NumericalConvolution(e, *info, *main, false);

    const double shift = Centroid(main->Y, e.OffsetGrid);
    // For five steps of the circle h is 0.025 and the expected shift about 0.00417, with 2 % of
    // that allowed. The sign of h carries through, so a shift to the wrong side fails.
    const double expected = h / (c.circle ? 6.0 : 3.0);
    EXPECT_NEAR(shift, expected, 0.02 * std::fabs(expected));
    double area = 0.0;
    for (double v : main->Y) area += v * GridStep;
    EXPECT_NEAR(area, 1.0, 1e-9);
}

TEST_P(CircleInverseCase2, AConstantProfileKeepsItsValue)
{
    // The kernel has unit area; a step-by-step integration that takes the
    // steep circle kernel as linear between its samples gains 1.6 % at 5 steps.
    const ShiftCase& c = GetParam();
    const auto term = CircleOrInverse(c.circle);
    auto info = TermRecord(*term, e, 40.0);
    info->H = c.steps * GridStep;
    term->CalculeYNC(e, nullptr, nullptr, *info);
    // The second pass uses the same term record with a fresh main record, so a convolution that
    // altered its kernel samples would fail here.
    for (int pass = 0; pass < 2; ++pass) {
        auto main = MainRecord(e, 40.0, Constant());
        term->NumericalConvolution(e, *info, *main, false);
        // Whole steps are rounded up and one is added as a margin: 8.5 steps give a reach of 10,
        // so indexes 10 to 590 are checked.
        const int reach = static_cast<int>(std::ceil(std::fabs(c.steps))) + 1;
        for (int i = reach; i < N - reach; ++i) ASSERT_NEAR(main->Y[static_cast<std::size_t>(i)], 1.0, 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CircleInverseCase2,
    ::testing::Values(ShiftCase{"Circle5Right", true, 5.0}, ShiftCase{"Circle5Left", true, -5.0},
                      ShiftCase{"Circle6Right", true, 6.0}, ShiftCase{"Circle1HalfLeft", true, -1.5},
                      ShiftCase{"Circle8HalfRight", true, 8.5}, ShiftCase{"Circle13Left", true, -13.3},
                      ShiftCase{"Circle20Right", true, 20.0}, ShiftCase{"Circle20Left", true, -20.0},
                      ShiftCase{"Inverse5Right", false, 5.0}, ShiftCase{"Inverse5Left", false, -5.0},
                      ShiftCase{"Inverse8HalfLeft", false, -8.5}, ShiftCase{"Inverse13Right", false, 13.3},
                      ShiftCase{"Inverse20Right", false, 20.0}, ShiftCase{"Inverse20Left", false, -20.0}),
    ShiftName);

TEST_F(AberrationShapes, ANonFiniteCircleOrInverseWidthKeepsTheProfileAndRecords2210)
{
    const auto term = MakeTerm<InverseProfile>(*pools, e, "InverseProfile 0.01");
    const std::vector<double> y = Gaussian(0.1);
    // Both widths are tried at the same peak, yet a single error is expected below, so the repeat
    // must not add a second one.
    for (double h : {NaN, Inf}) {
        auto info = TermRecord(*term, e, 30.0);
        info->H = h;
        auto main = MainRecord(e, 30.0, y);
        term->NumericalConvolution(e, *info, *main, false);
        EXPECT_EQ(main->Y, y);
    }
    const auto errors = pools->ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2210);
    // The term was read from a text of one line, and the error has to point back to that line.
    EXPECT_EQ(errors[0].Line, 1);
    EXPECT_EQ(errors[0].Object, "InverseProfile");
    EXPECT_EQ(errors[0].Detail, "FWHM of Peak at 30");
}

// ---- all shapes ----

TEST_F(AberrationShapes, APassEvaluatesOnlyTheWindowAndReusesTheArrays)
{
    const std::shared_ptr<ProfileBase> terms[] = {
        MakeTerm<Box>(*pools, e, "Box 0.05"),
        MakeTerm<Exponential>(*pools, e, "Exponential -0.02"),
        MakeTerm<AxialDivergence>(*pools, e, "AxialDivergence 0.1"),
        MakeTerm<EquatorialDivergence>(*pools, e, "EquatorialDivergence 1.5"),
    };
    // The cutoff is raised well above the 1e-9 of the fixture, which narrows the window and leaves
    // most of the grid outside it.
    experiment.carrier->Cutoff = 1e-3;
    for (const auto& term : terms) {
        SCOPED_TRACE(term->ObjectClass());
        auto info = TermRecord(*term, e, 40.0);
        auto main = MainRecord(e, 40.0, Gaussian(0.05));
        term->NumericalConvolution(e, *info, *main, false);
        // The addresses of both buffers are kept, to show later that a second pass allocates
        // nothing new for this main record.
        const double* y = main->Y.data();
        const double* work = main->YWork.data();

        // A narrow peak: the window is small, the rest of the grid is 0.
        int nonZero = 0;
        for (double v : main->Y) nonZero += v != 0.0 ? 1 : 0;
        EXPECT_GT(nonZero, 10);
        EXPECT_LT(nonZero, 120);

        // Below the cutoff at the centre: one point on each side is written.
        const std::vector<double> faint = Gaussian(0.05);
        // The values are written into the existing buffer one by one, because moving a new vector
        // in would replace the buffer and defeat the address check below.
        for (std::size_t i = 0; i < faint.size(); ++i) main->Y[i] = faint[i] * 1e-6;
        term->NumericalConvolution(e, *info, *main, false);
        for (int i = 0; i < N; ++i)
            if (i != M && i != M + 1) {
                // Only the indexes 300 and 301, where the two walks begin, may hold a value. The
                // others had faint input, so an exact 0 shows that the pass cleared them.
                ASSERT_EQ(main->Y[static_cast<std::size_t>(i)], 0.0) << i;
            }
        EXPECT_EQ(main->Y.data(), y);
        EXPECT_EQ(main->YWork.data(), work);
    }
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

}  // namespace
}  // namespace ProfilesTest
