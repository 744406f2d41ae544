// A term sampled on the data grid, on the numerical-convolution grid and on
// the FFT grid: windows, cutoffs, mirrored halves, transforms, reuse of the
// record's arrays.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <new>

#include "tests/profiles/CountingNew.h"
#include "tests/profiles/ProfileFixtures.h"


namespace ProfilesTest {
namespace {

using Complex = std::complex<double>;

// Fixture for sampling one term on the three grids. A test makes a Bell from script, creates a
// record for a peak position, calls Prepare on that record and then one of CalculeYc, CalculeYNC
// or CalculeYFT, which leaves samples and window in the record. Renew changes the script of a
// living term, after which its records need Prepare again before the next pass.
class Sampling : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;
    // A read-only alias of the fixture's carrier. Tests change settings through experiment.carrier
    // and see them here at once. It must be declared after experiment, since members are
    // initialised in order of declaration.
    const CarrierExperimental& e = *experiment.carrier;

    std::shared_ptr<Bell> Make(const std::string& text)
    {
        auto bell = std::make_shared<Bell>();
        bell->IsErrorParameters = false;
        bell->InitializeProperties(pools.get());
        Renew(*bell, text);
        return bell;
    }
    // Keeps the same Bell object and gives it new text. PreCalcule follows Update so that the
    // parameter values belong to the new script before a record is prepared from them.
    void Renew(Bell& bell, const std::string& text)
    {
        bell.Update(ReadOne(*pools, text));
        bell.PreCalcule(&e.CarrierToCalcule, nullptr);
    }
    // The term's preparation for the record's peak.
    void Prepare(const Bell& bell, ProfileInfo& info)
    {
        // Only the position is taken from the record, so a record without indices or other peak
        // data is enough here.
        const CarrierReflection reflection = Peak(info.X);
        bell.PreCalculeConv(e, nullptr, &reflection, info);
    }
};

// With width 0.1 and cutoff 0.001 the Gaussian falls to the threshold about 0.158 from the peak,
// since 0.05·√(log2 1000) ≈ 0.158. The window therefore covers some sixteen steps of 0.01 on
// either side, the first point at or below the threshold included.
TEST_F(Sampling, DataGridWindowEndsOnTheFirstPointAtOrBelowTheCutoff)
{
    experiment.carrier->Cutoff = 0.001;
    const auto bell = Make("Bell 0.1\n");
    auto info = Record(e, 30.0043);
    Prepare(*bell, *info);
    bell->CalculeYc(e, nullptr, nullptr, *info);

    const std::vector<double>& y = info->Y;
    // The cutoff is relative to the peak's height, so the threshold is scaled by the height the
    // record holds.
    const double t = 0.001 * info->Height;
    ASSERT_EQ(y.size(), experiment.X().size());
    EXPECT_EQ(info->YGrid, SampleGrid::Data);
    // The peak at 30.0043 lies between two points, and the centre index is that of the point below
    // it.
    EXPECT_EQ(experiment.X()[static_cast<std::size_t>(info->IndexX)], 30.0);
    const auto lo = static_cast<std::size_t>(info->IndexMin);
    const auto hi = static_cast<std::size_t>(info->IndexMax);
    EXPECT_LE(y[lo], t);
    EXPECT_GT(y[lo + 1], t);
    EXPECT_LE(y[hi], t);
    EXPECT_GT(y[hi - 1], t);
    // Outside the window the samples must be exactly zero and not merely small.
    for (std::size_t i = 0; i < y.size(); ++i)
        if (i < lo || i > hi) {
            ASSERT_EQ(y[i], 0.0) << i;
        }
    EXPECT_NEAR(info->Area, 1.0, 1e-3);
    EXPECT_NEAR(info->Fwhm, 0.1, 0.01 / 2);
    EXPECT_DOUBLE_EQ(info->Beta, info->Area / info->Height);

    // ProfileXMax bounds the window when it is the nearer stop.
    experiment.carrier->ProfileXMax = 0.05;
    // The same prepared record is sampled again. At 0.05 from the peak the profile is still at
    // half its height, far above the cutoff, so the distance limit is what stops the window.
    bell->CalculeYc(e, nullptr, nullptr, *info);
    EXPECT_NEAR(experiment.X()[static_cast<std::size_t>(info->IndexMax)] - info->X, 0.05, 0.01);
    EXPECT_NEAR(info->X - experiment.X()[static_cast<std::size_t>(info->IndexMin)], 0.05, 0.01);
}

TEST_F(Sampling, APeakOnTheLastPointKeepsItsLeftHalf)
{
    const auto bell = Make("Bell 0.1\n");
    auto info = Record(e, experiment.X().back());
    Prepare(*bell, *info);
    bell->CalculeYc(e, nullptr, nullptr, *info);
    const auto last = static_cast<std::int32_t>(experiment.X().size()) - 1;
    EXPECT_EQ(info->IndexX, last);
    EXPECT_EQ(info->IndexMax, last);
    EXPECT_LT(info->IndexMin, last - 10);
    // Starts one past IndexMin, because the window's end point is where the walk stopped and need
    // not be above zero.
    for (std::int32_t i = info->IndexMin + 1; i <= last; ++i) EXPECT_GT(info->Y[static_cast<std::size_t>(i)], 0.0) << i;
    // The rectangle sum counts the top sample whole: half a step of it above the half area.
    EXPECT_NEAR(info->Area, 0.5 + info->Height * 0.01 / 2, 1e-3);
}

TEST_F(Sampling, ANarrowerPassLeavesNoValuesOfTheWiderOne)
{
    const auto bell = Make("Bell 0.6\n");
    auto onData = Record(e, 41.2);
    // A record holds the samples of one grid at a time, as YGrid tells, so each grid gets its own.
    auto onGrid = Record(e, 41.2);
    Prepare(*bell, *onData);
    Prepare(*bell, *onGrid);
    bell->CalculeYc(e, nullptr, nullptr, *onData);
    CarrierReflection reflection = Peak(41.2);
    bell->CalculeYNC(e, nullptr, &reflection, *onGrid);

    // The records are deliberately kept from the wide pass; only the term and the preparation
    // change.
    Renew(*bell, "Bell 0.1\n");
    Prepare(*bell, *onData);
    Prepare(*bell, *onGrid);
    bell->CalculeYc(e, nullptr, nullptr, *onData);
    bell->CalculeYNC(e, nullptr, &reflection, *onGrid);
    EXPECT_FALSE(reflection.IsNumericalEvaluation);

    // Every value is 0 or the narrow profile's own.
    const std::vector<double>& x = experiment.X();
    // Zeros are skipped so that the window's width is left open. A leftover would stand out: at
    // 0.3 from the peak the wide profile is about 0.78, the narrow one about 1e-10.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (onData->Y[i] != 0.0) {
            ASSERT_NEAR(onData->Y[i], Gauss(x[i] - 41.2, 0.1), 1e-12) << i;
        }
    for (std::size_t i = 0; i < e.OffsetGrid.size(); ++i)
        if (onGrid->Y[i] != 0.0) {
            ASSERT_NEAR(onGrid->Y[i], Gauss(e.OffsetGrid[i], 0.1), 1e-12) << i;
        }
    EXPECT_NEAR(onGrid->Area, 1.0, 1e-3);
    EXPECT_NEAR(onGrid->Fwhm, 0.1, 0.01 / 2);
}

TEST_F(Sampling, OffsetGridHalvesMirrorOnlyForASymmetricTerm)
{
    // The grid has an odd number of points, with offset zero in the middle, so c − k and c + k are
    // mirror partners.
    const std::size_t c = (e.OffsetGrid.size() - 1) / 2;
    for (const char* text : {"Bell 0.2\n", "Bell 0.2\n    SPLIT 0.25\n"}) {
        SCOPED_TRACE(text);
        const auto bell = Make(text);
        auto info = Record(e, 33.3);
        Prepare(*bell, *info);
        bell->CalculeYNC(e, nullptr, nullptr, *info);
        EXPECT_EQ(info->YGrid, SampleGrid::NumericalConvolution);
        const bool symmetric = info->Asymmetry == 0.0;
        // Begins at 1, since at k = 0 both sides are the same sample and the strict comparison of
        // the split term would fail.
        for (std::size_t k = 1; k <= 30; ++k) {
            // Exact equality is asked for, which holds when one half is a copy of the other.
            if (symmetric)
                ASSERT_EQ(info->Y[c - k], info->Y[c + k]) << k;
            else
                ASSERT_LT(info->Y[c - k], info->Y[c + k]) << k;  // the right half is the wider
        }
        EXPECT_NEAR(info->Area, 1.0, 1e-3);
    }
}

TEST_F(Sampling, AnAsymmetricTransformHasConjugateHalves)
{
    const auto bell = Make("Bell 0.2\n    SPLIT 0.25\n");
    auto info = Record(e, 33.3);
    Prepare(*bell, *info);
    bell->CalculeYFT(e, nullptr, nullptr, *info);
    const std::size_t n = info->YFT.size();
    ASSERT_EQ(n, e.SGrid.size());
    bool imaginary = false;
    // The transform of a real profile satisfies T(−s) = conj(T(s)), with −s stored at n − i.
    // Entries 0 and n/2 are their own partners and are left out.
    for (std::size_t i = 1; i < n / 2; ++i) {
        ASSERT_EQ(info->YFT[n - i], std::conj(info->YFT[i])) << i;
        imaginary = imaginary || info->YFT[i].imag() != 0.0;
    }
    // A purely real transform would pass the loop above as well, so at least one imaginary part
    // must be nonzero to show that the asymmetry took effect.
    EXPECT_TRUE(imaginary);
}

// The analytic transform against the sampled profile's FFT, both scaled to T(0) = 1.
double LargestDifference(const Experiment& experiment, Bell& analytic, Bell& sampled, double x0)
{
    const CarrierExperimental& e = *experiment.carrier;
    auto a = Record(e, x0);
    auto b = Record(e, x0);
    // One term prepares both records. That works because the callers pass two terms of equal width
    // that differ only in the space they calculate in.
    for (ProfileInfo* info : {a.get(), b.get()}) {
        const CarrierReflection reflection = Peak(x0);
        analytic.PreCalculeConv(e, nullptr, &reflection, *info);
    }
    analytic.CalculeYFT(e, nullptr, nullptr, *a);
    sampled.CalculeYFT(e, nullptr, nullptr, *b);
    const double t0 = b->YFT[0].real();
    double largest = 0.0;
    // Only the sampled transform is divided by its value at zero; the analytic one must have T(0)
    // = 1 by itself, or the difference shows it. The modulus of the complex difference also
    // catches phase errors.
    for (std::size_t i = 0; i < a->YFT.size(); ++i) largest = std::max(largest, std::abs(a->YFT[i] - b->YFT[i] / t0));
    return largest;
}

TEST_F(Sampling, AnalyticAndSampledTransformsOfAGaussianAgree)
{
    Experiment exact;  // L = k/(2·SMax), the conjugate of the s grid
    const std::int32_t n = exact.carrier->GridSize;
    // Fills the grid in FFT order: the first half runs upward from zero, the second holds the
    // negative values. With n = 2048, k = 1024 gives −1024/(2·SMax) and k = 2047 gives
    // −1/(2·SMax).
    for (std::int32_t k = 0; k < n; ++k)
        exact.carrier->FourierGrid[static_cast<std::size_t>(k)] = (k < n / 2 ? k : k - n) / (2.0 * exact.carrier->SMax);
    // Pins the grid size, on which the tolerance 1/n below, about 4.9e-4, depends.
    ASSERT_EQ(n, 2048);

    for (const char* width : {"0.05", "0.2", "1"}) {
        SCOPED_TRACE(width);
        const auto analytic = Make(std::string("Bell ") + width + "\n");
        // Same width, but the ConvolutionType line sends CalculeYFT through samples and an FFT
        // instead of the closed form.
        const auto sampled = Make(std::string("Bell ") + width + "\n    ConvolutionType Numerical\n");
        EXPECT_LE(LargestDifference(experiment, *analytic, *sampled, 40.0), 1.0 / n);
        // On the conjugate grid the agreement must be far closer than on the fixture's own grid.
        // The terms were precalculated with the fixture's carrier, which does not matter for a
        // constant width.
        EXPECT_LE(LargestDifference(exact, *analytic, *sampled, 40.0), 1e-5);
    }
}

// The data start at 10 with a step of 0.01, so index 2000 is the point at 30. Walking up goes on
// only while the next point lies below X, and walking down only while the current one lies above
// it. A peak exactly on point 2100 therefore ends at 2099 when reached from 2000, but stays at
// 2100 when it started there. Positions outside the data end on the first or last point.
TEST_F(Sampling, GetCenterSearchesOnceThenWalks)
{
    const std::vector<double>& x = experiment.X();
    struct Case {
        const char* name;
        std::int32_t from;
        double X;
        std::int32_t to;
    };
    const Case cases[] = {
        {"NeverLocatedIsSearched", ProfileInfo::NotLocated, 30.005, 2000},
        {"WalksUp", 2000, 30.505, 2050},
        {"WalksDown", 2050, 30.005, 2000},
        {"StopsShortOfAPointAtX", 2000, x[2100], 2099},
        {"StaysOnAPointAtX", 2100, x[2100], 2100},
        {"BeyondTheEnd", 10, 70.0, static_cast<std::int32_t>(x.size()) - 1},
        {"BeforeTheStart", 10, 5.0, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that only the starting index given here influences the
        // result.
        ProfileInfo info;
        info.IndexX = c.from;
        info.X = c.X;
        ProfileBase::getCenter(e, info);
        EXPECT_EQ(info.IndexSegment, 0) << c.name;
        EXPECT_EQ(info.IndexX, c.to) << c.name;
    }
}

// Everything the pass writes to is created beforehand. The first pass may let the records grow
// their arrays; the second, with the same sizes, must find all storage in place.
TEST_F(Sampling, ASecondPassOverTheSameRecordsAllocatesNothing)
{
    const auto bell = Make("Bell 0.15\n    SPLIT 0.1\n");
    const auto sampled = Make("Bell 0.15\n    ConvolutionType Numerical\n");
    auto onData = Record(e, 25.0);
    auto onGrid = Record(e, 25.0);
    auto analytic = Record(e, 25.0);
    auto fromSamples = Record(e, 25.0);
    auto stretch = Record(e, 25.0);
    // This record may keep just a stretch of its samples, so the windowed storage is covered by
    // the allocation count too.
    stretch->MayWindowY = true;
    std::vector<Complex> scratch(e.SGrid.size());
    // From here on the transform is written into scratch. The vector must outlive its use by the
    // record and already has the full length of the s grid.
    analytic->YFT.Lend(scratch);
    ProfileBase::getCenter(e, *analytic);
    std::vector<std::shared_ptr<ProfileInfo>> product{std::make_shared<ProfileInfo>(),
                                                      std::make_shared<ProfileInfo>()};
    std::vector<Complex> result(e.SGrid.size());
    std::vector<double> yc(experiment.X().size());
    std::vector<double> target(e.OffsetGrid.size());
    CarrierReflection reflection = Peak(25.0);

    const auto pass = [&] {
        for (ProfileInfo* info : {onData.get(), onGrid.get(), analytic.get(), fromSamples.get(), stretch.get()})
            bell->PreCalculeConv(e, nullptr, &reflection, *info);
        bell->CalculeYc(e, nullptr, &reflection, *onData);
        bell->CalculeYNC(e, nullptr, &reflection, *onGrid);
        bell->CalculeYNC(e, nullptr, &reflection, *stretch);
        bell->CalculeYFT(e, nullptr, &reflection, *analytic);
        sampled->CalculeYFT(e, nullptr, &reflection, *fromSamples);
        for (std::size_t k = 0; k < 2; ++k) {
            product[k]->YFT.Resize(e.SGrid.size());
            // Both factors get 1 + 2i at index 3, so their product there is (1 + 2i)² = −3 + 4i,
            // the value checked at the end.
            product[k]->YFT.span()[3] = {1.0, 2.0};
        }
        ProfileMethods::ConvolutionFFT(product, result);
        ProfileMethods::TransposeFT2X(yc, experiment.X(), e.SGrid, *analytic, e, 1.0, 0.0);
        ProfileMethods::TransposeFT2XCN(target, e.OffsetGrid, e.SGrid, *analytic, 1.0, e);
        ProfileMethods::TransposeXNC2X(yc, experiment.X(), e.OffsetGrid, *onGrid, 1.0, 0.0, e);
        ProfileMethods::TransposeXNC2X(yc, experiment.X(), e.OffsetGrid, *stretch, 1.0, 0.0, e);
    };
    pass();
    // Reset after the warm-up pass. Counting is on only around the second pass, so allocations
    // made by the assertions themselves do not enter.
    allocations = 0;
    counting = true;
    pass();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    // The lent storage holds the transform.
    EXPECT_TRUE(analytic->YFT.IsLent());
    // The same address shows that no step replaced the lent storage with an array of the record's
    // own.
    EXPECT_EQ(analytic->YFT.data(), scratch.data());
    EXPECT_NEAR(scratch[0].real(), 1.0, 1e-12);
    EXPECT_EQ(result[3], Complex(-3.0, 4.0));
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

// A record that keeps only the stretch of its samples on the
// numerical-convolution grid stands for the whole grid to the last bit: the
// same samples (the far end's lone value included), the same points drawn
// and the same windows, pass after pass, whatever an earlier pass left.
struct StretchCase {
    const char* name;
    std::vector<const char*> passes;  // the term's text in each pass
    double cutoff;                    // the experimental's
    double scale;                     // of the transfer; its cutoff is cutoff × scale
};

// Names the case in failure output, where the default printer has only the struct's bytes.
void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }

class Stretch : public Sampling, public ::testing::WithParamInterface<StretchCase> {};

// Runs two records of the same peak side by side, one holding the whole grid and one allowed to
// keep a stretch. After every pass it compares the samples, the area and width derived from them,
// and what each draws onto the data grid.
TEST_P(Stretch, StandsForTheWholeGrid)
{
    const StretchCase& c = GetParam();
    experiment.carrier->Cutoff = c.cutoff;
    const auto bell = Make(c.passes.front());
    auto whole = Record(e, 37.2037);
    auto stretch = Record(e, 37.2037);
    stretch->MayWindowY = true;
    CarrierReflection reflection = Peak(37.2037);
    const std::size_t n = e.OffsetGrid.size();
    for (const char* text : c.passes) {
        SCOPED_TRACE(text);
        // On the first round this repeats the text Make was given; later rounds change the width
        // or split while both records keep their arrays.
        Renew(*bell, text);
        for (ProfileInfo* info : {whole.get(), stretch.get()}) {
            Prepare(*bell, *info);
            ProfileBase::getCenter(e, *info);
            bell->CalculeYNC(e, nullptr, &reflection, *info);
        }
        // Makes sure the two records really are stored differently; otherwise the comparisons
        // below would hold trivially.
        ASSERT_FALSE(whole->IsWindowed());
        ASSERT_TRUE(stretch->IsWindowed());
        // Without a cutoff the window may reach the ends of the grid, so a shorter or halved
        // storage is expected only when there is one.
        if (c.cutoff > 0.0) {
            EXPECT_LT(stretch->Y.size(), n / 2);
            // A symmetric term keeps one half.
            EXPECT_EQ(stretch->YMirrored, whole->Asymmetry == 0.0);
        }
        std::vector<double> scratch;
        // Expands the stretch to the full grid length. The scratch vector is declared outside the
        // call because the returned span may point into it.
        const std::span<const double> y = stretch->WholeY(scratch);
        ASSERT_EQ(y.size(), n);
        for (std::size_t k = 0; k < n; ++k) {
            // Comparing bit patterns is stricter than ==, which would accept −0.0 for 0.0, and it
            // treats identical NaNs as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(y[k]), std::bit_cast<std::uint64_t>(whole->Y[k])) << k;
            // GridValue takes an index of the whole grid, so it must answer for points outside the
            // kept stretch and for the mirrored half as well.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(stretch->GridValue(static_cast<std::ptrdiff_t>(k))),
                      std::bit_cast<std::uint64_t>(whole->Y[k]))
                << k;
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(stretch->Area), std::bit_cast<std::uint64_t>(whole->Area));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(stretch->Fwhm), std::bit_cast<std::uint64_t>(whole->Fwhm));

        std::vector<double> drawn[2];
        std::int32_t windows[2][2];
        for (int k = 0; k < 2; ++k) {
            ProfileInfo& info = k == 0 ? *whole : *stretch;
            // Each draw starts from zeros, so the two results can differ only through the record
            // that was drawn.
            drawn[k].assign(experiment.X().size(), 0.0);
            ProfileMethods::TransposeXNC2X(drawn[k], experiment.X(), e.OffsetGrid, info, c.scale, c.cutoff * c.scale, e);
            // The window is read back right after the transfer, because the records must agree on
            // the range of data points as well as on the values drawn.
            windows[k][0] = info.IndexMin;
            windows[k][1] = info.IndexMax;
        }
        for (std::size_t i = 0; i < drawn[0].size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(drawn[1][i]), std::bit_cast<std::uint64_t>(drawn[0][i])) << i;
        EXPECT_EQ(windows[1][0], windows[0][0]);
        EXPECT_EQ(windows[1][1], windows[0][1]);
    }
}

// The third pass of WideThenNarrow repeats the second, to show that a settled record stays right.
// The Asymmetric case turns the sign of the split, which moves the wider half from right to left.
// With scale −2.0 the transfer gets a cutoff of −0.002, which lies below the zero samples.
INSTANTIATE_TEST_SUITE_P(
    Sampling, Stretch,
    ::testing::Values(StretchCase{"Narrow", {"Bell 0.1\n"}, 0.001, 2.0},
                      StretchCase{"WideThenNarrow", {"Bell 0.9\n", "Bell 0.1\n", "Bell 0.1\n"}, 0.001, 2.0},
                      StretchCase{"NarrowThenWide", {"Bell 0.1\n", "Bell 0.9\n"}, 0.001, 2.0},
                      StretchCase{"Asymmetric", {"Bell 0.2\n    SPLIT 0.4\n", "Bell 0.2\n    SPLIT -0.3\n"}, 0.001, 2.0},
                      StretchCase{"NoCutoffReachesTheGridsEnds", {"Bell 2.5\n", "Bell 0.1\n"}, 0.0, 2.0},
                      StretchCase{"NegativeScaleWalksOnThroughTheZeros", {"Bell 0.1\n"}, 0.001, -2.0}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ProfilesTest
