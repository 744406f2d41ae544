// Areas and half-maximum widths on the three grids, the walk along the FFT
// grid, the transfers onto the data grid and the product of transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Constants.h"
#include "language/math/GeneralMethods.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

using Complex = std::complex<double>;
using Plinthos::NaN;

TEST(ProfileMethods, SampledAreaTakesItsIntervalsFromX)
{
    const std::vector<double> x{0.0, 1.0, 3.0};
    const std::vector<double> y{1.0, 1.0, 1.0, 5.0};  // longer than x: the extra value is not read
    EXPECT_EQ(ProfileMethods::CalculeNumericArea(y, x, NaN), 3.0);
    EXPECT_EQ(ProfileMethods::CalculeNumericArea(y, x, 0.5), 1.0);
}

// A unit-area Gaussian of FWHM h (degrees) sampled on the FFT grid of a peak
// at x0, centred at s = shift (1/Å); real parts only.
std::vector<Complex> SampledOnFftGrid(const CarrierExperimental& e, const ProfileInfo& info, double h,
                                      double shift = 0.0)
{
    std::vector<Complex> f;
    for (double s : e.SGrid) f.emplace_back(Gauss((s - shift) * info.DS2X, h), 0.0);
    return f;
}

TEST(ProfileMethods, FftGridAreaOfASampledUnitGaussianIsOneDegree)
{
    Experiment experiment;
    const CarrierExperimental& e = *experiment.carrier;
    for (double h : {0.05, 0.1, 0.5}) {
        const auto info = Record(e, 40.0);
        const std::vector<Complex> f = SampledOnFftGrid(e, *info, h);
        EXPECT_NEAR(ProfileMethods::CalculeNumericArea(f, e.SGrid) * info->DS2X, 1.0, 1e-9) << h;
    }
}

TEST(ProfileMethods, FwhmOfSampledGaussiansOnAllThreeGridsIsHWithinHalfAStep)
{
    Experiment experiment;
    const CarrierExperimental& e = *experiment.carrier;
    const std::vector<double>& x = experiment.X();
    for (double h : {0.05, 0.13, 0.6}) {
        SCOPED_TRACE(h);
        // Data grid: a peak between two points, the window where the values exceed 1e-3 of the top.
        auto info = Record(e, 35.0037);
        ProfileBase::getCenter(e, *info);
        info->Y.assign(x.size(), 0.0);
        info->Height = Gauss(0.0, h);
        info->YGrid = SampleGrid::Data;
        info->IndexMin = info->IndexX;
        info->IndexMax = info->IndexX;
        for (std::size_t i = 0; i < x.size(); ++i) {
            info->Y[i] = Gauss(x[i] - info->X, h);
            if (info->Y[i] > 1e-3 * info->Height) {
                info->IndexMin = std::min(info->IndexMin, static_cast<std::int32_t>(i));
                info->IndexMax = std::max(info->IndexMax, static_cast<std::int32_t>(i));
            }
        }
        EXPECT_NEAR(ProfileMethods::CalculeNumericFwhm(*info, e), h, 0.01 / 2);

        // Numerical-convolution grid, through the record's grid.
        info->YGrid = SampleGrid::NumericalConvolution;
        info->Y.clear();
        for (double dx : e.OffsetGrid) info->Y.push_back(Gauss(dx, h));
        EXPECT_NEAR(ProfileMethods::CalculeNumericFwhm(*info, e), h, 0.01 / 2);

        // FFT grid, wrapped at s = 0 and shifted away from it, in degrees.
        const double ds = (e.SGrid[1] - e.SGrid[0]) * info->DS2X;
        const std::vector<Complex> wrapped = SampledOnFftGrid(e, *info, h);
        EXPECT_NEAR(ProfileMethods::CalculeNumericFwhm(wrapped, e.SGrid, false, info->Height) * info->DS2X, h,
                    ds / 2);
        EXPECT_NEAR(ProfileMethods::CalculeNumericFwhm(wrapped, e.SGrid, true, info->Height) * info->DS2X, h,
                    ds / 2);
        const std::vector<Complex> shifted = SampledOnFftGrid(e, *info, h, 1.5 * h / info->DS2X + 0.3 * e.SGrid[1]);
        EXPECT_NEAR(ProfileMethods::CalculeNumericFwhm(shifted, e.SGrid, true, info->Height) * info->DS2X, h,
                    ds / 2);
    }
}

struct WalkCase {
    const char* name;
    double v;
    std::int32_t from;
    bool ascending;
    std::int32_t to;
};

TEST(ProfileMethods, GetIndexXRefWalksInTransformOrderAndStopsAtTheHalf)
{
    const std::vector<double> g{0, 1, 2, 3, -4, -3, -2, -1};  // N = 8, Δs = 1
    const WalkCase cases[] = {
        {"DescendingDownToLowerNeighbour", -2.5, 7, false, 5},
        {"DescendingDownStopsAtHalfMinusOne", -10.0, 7, false, 3},
        {"DescendingUpToLowerNeighbour", 2.5, 0, false, 2},
        {"DescendingUpStopsAtHalfMinusOne", 10.0, 0, false, 3},
        {"DescendingUpAcrossTheWrap", -0.5, 6, false, 7},
        {"AscendingUpToFirstAtOrAbove", 2.5, 0, true, 3},
        {"AscendingUpStopsAtHalf", 10.0, 1, true, 4},
        {"AscendingDownStopsAtHalf", -10.0, 7, true, 4},
        {"NothingDownFromZero", -0.5, 0, true, 0},
        {"NothingUpFromLast", 5.0, 7, false, 7},
        {"IndexPastTheEndIsReduced", 1.5, 9, true, 2},
    };
    for (const WalkCase& c : cases) {
        std::int32_t j = c.from;
        ProfileMethods::GetIndexXRef(c.v, g, j, c.ascending);
        EXPECT_EQ(j, c.to) << c.name;
    }
}

// A peak at a data point, Gaussian of FWHM 0.1° on the FFT grid, added into
// a zero pattern with each transfer.
class Transfers : public ::testing::Test {
protected:
    Experiment experiment;
    const CarrierExperimental& e = *experiment.carrier;
    const std::vector<double>& x = experiment.X();
    static constexpr double H = 0.1;
    static constexpr std::size_t Centre = 2000;  // x = 30

    std::unique_ptr<ProfileInfo> OnFftGrid(double x0)
    {
        auto info = Record(e, x0);
        ProfileBase::getCenter(e, *info);
        const std::vector<Complex> f = SampledOnFftGrid(e, *info, H);
        info->YFT.Resize(f.size());
        std::copy(f.begin(), f.end(), info->YFT.begin());
        return info;
    }
    std::unique_ptr<ProfileInfo> OnOffsetGrid(double x0)
    {
        auto info = Record(e, x0);
        ProfileBase::getCenter(e, *info);
        for (double dx : e.OffsetGrid) info->Y.push_back(Gauss(dx, H));
        info->YGrid = SampleGrid::NumericalConvolution;
        return info;
    }
    // Adds the peak at x0 with the named transfer; the pattern afterwards.
    std::vector<double> Add(bool fromFft, double x0, double scale, double cutoff)
    {
        std::vector<double> yc(x.size(), 0.0);
        auto info = fromFft ? OnFftGrid(x0) : OnOffsetGrid(x0);
        if (fromFft)
            ProfileMethods::TransposeFT2X(yc, x, e.SGrid, *info, e, scale, cutoff);
        else
            ProfileMethods::TransposeXNC2X(yc, x, e.OffsetGrid, *info, scale, cutoff, e);
        return yc;
    }
};

TEST_F(Transfers, SymmetricProfileCentredOnAPointGivesEqualValuesBothSides)
{
    const double top = Gauss(0.0, H);
    for (const bool fromFft : {true, false}) {
        SCOPED_TRACE(fromFft ? "FFT grid" : "offset grid");
        const std::vector<double> yc = Add(fromFft, x[Centre], 1.0, 0.0);
        EXPECT_NEAR(yc[Centre], top, 1e-3 * top);
        for (std::size_t m = 1; m < 40; ++m) EXPECT_NEAR(yc[Centre - m], yc[Centre + m], 1e-12 * top) << m;
    }

    // Onto the offset grid from its centre.
    auto info = OnFftGrid(30.0);
    std::vector<double> target(e.OffsetGrid.size(), 0.0);
    ProfileMethods::TransposeFT2XCN(target, e.OffsetGrid, e.SGrid, *info, 1.0, e);
    const std::size_t c = (target.size() - 1) / 2;
    EXPECT_NEAR(target[c], top, 1e-3 * top);
    for (std::size_t m = 1; m < 40; ++m) EXPECT_NEAR(target[c - m], target[c + m], 1e-12 * top) << m;
    EXPECT_NEAR(target[c + 7], Gauss(0.07, H), 1e-3 * top);
}

// Every point of the pattern is the Lagrange polynomial through the six FFT
// samples around its offset (two below the pair that brackets it, two
// above), the points beside the peak included, whether the peak sits on a
// data point or between two.
TEST_F(Transfers, EveryPointIsReadThroughTheSixFftSamplesAroundIt)
{
    for (const double x0 : {x[Centre], x[Centre] + 0.0073}) {
        SCOPED_TRACE(x0);
        const std::vector<double> yc = Add(true, x0, 1.0, 0.0);
        const auto info = OnFftGrid(x0);
        const std::vector<double>& s = e.SGrid;
        const auto n = static_cast<std::int64_t>(s.size());
        // The samples in ascending order, found by position rather than by walking.
        const auto index = [n](std::int64_t m) { return static_cast<std::size_t>(m < 0 ? m + n : m); };
        const double k = 1.0 / info->DS2X;
        for (std::size_t i = Centre - 30; i <= Centre + 30; ++i) {
            const double ds = (x[i] - x0) * k;
            auto m = static_cast<std::int64_t>(std::floor(ds / s[1]));
            while (s[index(m + 1)] < ds) ++m;
            while (s[index(m)] > ds) --m;
            double expected = 0.0;
            for (std::int64_t a = m - 2; a <= m + 3; ++a) {
                double weight = 1.0;
                for (std::int64_t b = m - 2; b <= m + 3; ++b)
                    if (b != a) weight *= (ds - static_cast<double>(b) * s[1]) / (static_cast<double>(a - b) * s[1]);
                expected += weight * info->YFT[index(a)].real();
            }
            EXPECT_NEAR(yc[i], expected, 1e-11 * Gauss(0.0, H)) << x[i];
        }
    }
}

// From the numerical-convolution grid each point is read, to the last bit, on
// the line through the two samples around its offset, found by search: with
// the data step equal to the grid's (one sample per point), and with data
// points two and a half and a third of a grid step apart, so that the walks
// move several samples, or none, from one point to the next.
TEST_F(Transfers, EveryPointIsReadBetweenTheOffsetSamplesAroundIt)
{
    const std::vector<double>& g = e.OffsetGrid;
    for (const double spacing : {1.0, 2.5, 1.0 / 3.0}) {
        std::vector<double> points;
        for (double t = 25.0; t <= 35.0; t += spacing * 0.01) points.push_back(t);
        const double middle = points[points.size() / 2];
        for (const double x0 : {middle, middle + 0.0073}) {
            SCOPED_TRACE(std::to_string(spacing) + " steps, peak at " + std::to_string(x0));
            auto info = OnOffsetGrid(x0);
            info->IndexX = Dovrakel::Math::GeneralMethods::GetIndexX(points, x0);
            std::vector<double> yc(points.size(), 0.0);
            ProfileMethods::TransposeXNC2X(yc, points, g, *info, 3.0, 0.0, e);
            std::size_t drawn = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double dx = points[i] - x0;
                const auto above = std::upper_bound(g.begin(), g.end(), dx) - g.begin();
                if (above <= 1 || static_cast<std::size_t>(above) >= g.size()) continue;
                const auto m = static_cast<std::size_t>(above - 1);
                const double expected =
                    (info->Y[m] + (info->Y[m + 1] - info->Y[m]) * (dx - g[m]) / (g[m + 1] - g[m])) * 3.0;
                if (!(expected > 0.0)) continue;
                EXPECT_EQ(yc[i], expected) << points[i];
                ++drawn;
            }
            EXPECT_GT(drawn, 40u / spacing);
        }
    }
}

// A profile that crosses zero into a negative lobe: the walk goes on
// through the lobe, so the pattern keeps the profile's area, and the
// mirrored profile draws the mirrored curve.
TEST_F(Transfers, AWalkGoesOnThroughANegativeLobe)
{
    const double x0 = x[Centre];
    const double scale = 100.0;
    const double top = scale * Gauss(0.0, H);
    std::vector<double> drawn[2];
    for (const int side : {1, -1}) {
        auto info = Record(e, x0);
        ProfileBase::getCenter(e, *info);
        info->YFT.Resize(e.SGrid.size());
        for (std::size_t m = 0; m < e.SGrid.size(); ++m) {
            const double u = e.SGrid[m] * info->DS2X * side;
            info->YFT[m] = {Gauss(u, H) - 0.3 * Gauss(u + 0.25, H), 0.0};
        }
        std::vector<double> yc(x.size(), 0.0);
        ProfileMethods::TransposeFT2X(yc, x, e.SGrid, *info, e, scale, 1e-3 * top, true);
        double area = 0.0;
        for (double v : yc) area += v * 0.01;
        EXPECT_NEAR(area, 0.7 * scale, 1e-3 * 0.7 * scale) << side;
        EXPECT_LT(*std::min_element(yc.begin(), yc.end()), -0.25 * top) << side;
        drawn[side > 0 ? 0 : 1] = yc;
    }
    for (std::size_t m = 0; m < 60; ++m) EXPECT_NEAR(drawn[0][Centre - m], drawn[1][Centre + m], 1e-12 * top) << m;
}

// A peak narrower than the data step, drawn from the FFT grid, keeps the
// area that its samples there hold.
TEST_F(Transfers, APeakNarrowerThanTheStepKeepsItsFftArea)
{
    const double x0 = x[Centre] + 0.0043;
    for (const double h : {0.004, 0.0004}) {
        SCOPED_TRACE(h);
        auto info = Record(e, x0);
        ProfileBase::getCenter(e, *info);
        const std::vector<Complex> f = SampledOnFftGrid(e, *info, h);
        info->YFT.Resize(f.size());
        std::copy(f.begin(), f.end(), info->YFT.begin());
        std::vector<double> yc(x.size(), 0.0);
        ProfileMethods::TransposeFT2X(yc, x, e.SGrid, *info, e, 1.0, 0.0);
        double area = 0.0;
        for (double v : yc) area += v * 0.01;
        const double expected = ProfileMethods::CalculeNumericArea(f, e.SGrid) * info->DS2X;
        EXPECT_NEAR(area, expected, 1.001e-3 * expected);
    }
}

enum class Route { FftToData, OffsetsToData, FftToOffsets };

struct StopCase {
    const char* name;
    Route route;
    double cutoff;       // in units of the scaled maximum
    double profileXMax;  // 0: no distance limit
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TransferStops : public Transfers, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TransferStops, WindowEndsAtTheCutoffOrTheDistanceLimit)
{
    const StopCase& c = GetParam();
    experiment.carrier->ProfileXMax = c.profileXMax;
    const double scale = 250.0;
    const double top = scale * Gauss(0.0, H);
    const double x0 = 30.0043;
    // The pattern with its abscissae and the peak's place on them.
    std::vector<double> yc;
    std::span<const double> at = x;
    double centre = x0;
    if (c.route == Route::FftToOffsets) {
        experiment.carrier->Cutoff = c.cutoff * top;  // this transfer's cutoff value
        auto info = OnFftGrid(x0);
        yc.assign(e.OffsetGrid.size(), 0.0);
        ProfileMethods::TransposeFT2XCN(yc, e.OffsetGrid, e.SGrid, *info, scale, e);
        at = e.OffsetGrid;
        centre = 0.0;
    } else {
        yc = Add(c.route == Route::FftToData, x0, scale, c.cutoff * top);
    }
    const double floor = std::isnan(c.cutoff) ? 0.0 : c.cutoff * top;  // a NaN cutoff acts as 0

    const auto first = std::find_if(yc.begin(), yc.end(), [](double v) { return v != 0.0; }) - yc.begin();
    const auto last = std::find_if(yc.rbegin(), yc.rend(), [](double v) { return v != 0.0; }).base() - yc.begin() - 1;
    ASSERT_LT(first, last);
    for (auto i = first; i <= last; ++i) {
        EXPECT_GT(yc[static_cast<std::size_t>(i)], floor) << i;
        if (c.profileXMax > 0.0) {
            EXPECT_LE(std::fabs(at[static_cast<std::size_t>(i)] - centre), c.profileXMax) << i;
        }
    }
    // The first point left out on each side fails one of the two tests.
    for (const auto out : {first - 1, last + 1}) {
        const double dx = at[static_cast<std::size_t>(out)] - centre;
        const bool beyond = c.profileXMax > 0.0 && std::fabs(dx) > c.profileXMax;
        EXPECT_TRUE(beyond || scale * Gauss(dx, H) <= floor * 1.05) << out;
    }
    // The limit, when it binds, cuts the window short of where the cutoff alone ends it.
    if (c.profileXMax > 0.0) {
        EXPECT_NEAR(at[static_cast<std::size_t>(last)] - centre, c.profileXMax, 0.01);
        EXPECT_NEAR(centre - at[static_cast<std::size_t>(first)], c.profileXMax, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, TransferStops,
                         ::testing::Values(StopCase{"FftCutoff", Route::FftToData, 1e-3, 0.0},
                                           StopCase{"FftDistance", Route::FftToData, 1e-9, 0.08},
                                           StopCase{"OffsetCutoff", Route::OffsetsToData, 1e-3, 0.0},
                                           StopCase{"OffsetDistance", Route::OffsetsToData, 1e-9, 0.08},
                                           StopCase{"OffsetNaNCutoffIsZero", Route::OffsetsToData, NaN, 0.08},
                                           StopCase{"FftToOffsetsCutoff", Route::FftToOffsets, 1e-3, 0.0},
                                           StopCase{"FftToOffsetsDistance", Route::FftToOffsets, 1e-9, 0.08}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileMethods, DataGridAreaSkipsIndexZeroAndStopsAtTheFirstNonPositiveValue)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        double step;
        double area;
    };
    const Case cases[] = {
        // 4 + 2 + 1 down to index 1, then 3 up to the 0.
        {"UniformStep", {0, 1, 2, 3, 4, 5, 6, 7}, 1.0, 10.0},
        // Each sample times the interval to the next point: 4·1 + 2·2 + 1·1, then 3·2.
        {"OwnIntervals", {0, 1, 2, 4, 5, 7, 8, 9}, NaN, 15.0},
    };
    for (const Case& c : cases) {
        CarrierExperimental e;
        e.CarrierToCalcule.XGrids = {c.x};
        e.CarrierToCalcule.Steps = {c.step};
        ProfileInfo info;
        info.Y = {9, 1, 2, 4, 3, 0, 7, 7};
        info.IndexX = 3;
        info.YGrid = SampleGrid::Data;
        EXPECT_EQ(ProfileMethods::CalculeNumericArea(e, info), c.area) << c.name;
    }
}

TEST_F(Transfers, APeakOutsideTheDataAddsNothing)
{
    for (const bool fromFft : {true, false})
        for (const double x0 : {x.front() - 0.001, x.back() + 0.001}) {
            const std::vector<double> yc = Add(fromFft, x0, 1.0, 0.0);
            EXPECT_TRUE(std::all_of(yc.begin(), yc.end(), [](double v) { return v == 0.0; })) << x0;
        }
}

TEST(ProfileMethods, ConvolutionFFTMultipliesTheTransformsElementWise)
{
    std::vector<std::shared_ptr<ProfileInfo>> infos;
    const std::vector<std::vector<Complex>> values{{{1, 2}, {0, 1}}, {{3, -1}, {0, 1}}, {{0.5, 0}, {2, 0}}};
    for (const auto& v : values) {
        infos.push_back(std::make_shared<ProfileInfo>());
        infos.back()->YFT.Resize(v.size());
        std::copy(v.begin(), v.end(), infos.back()->YFT.begin());
    }
    std::vector<Complex> product(3, Complex{9, 9});
    ProfileMethods::ConvolutionFFT(infos, product);
    EXPECT_EQ(product[0], Complex(2.5, 2.5));  // (1+2i)(3−i) = 5+5i, times 0.5
    EXPECT_EQ(product[1], Complex(-2, 0));     // i · i · 2
    EXPECT_EQ(product[2], Complex(9, 9));      // beyond the first record's length: untouched
}

}  // namespace
}  // namespace ProfilesTest
