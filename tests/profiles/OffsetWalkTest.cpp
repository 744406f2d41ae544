// A profile drawn on the numerical-convolution grid carried onto the data
// points, against the walk as written, one point at a time: the grid index
// moved to the last sample not above each point's offset, the value read on
// the line through it and the next, the walk ended by the cutoff, the reach
// or the grid's ends. Data steps equal to the grid's, a little longer or
// shorter, and ragged, so that the index moves one sample a point, now and
// then two or none; stops on either point of a pair; both the pattern and
// the recorded additions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "language/math/GeneralMethods.h"
#include "profiles/PatternAdditions.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

struct WalkCase {
    const char* name;
    double spacing;  // data step over the grid step
    double ragged;   // each point moved by up to this share of the step
    double offset;   // peak position past a data point, in data steps
    double cutoff;   // in units of the scaled maximum
    double reach;    // ProfileXMax; 0: none
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

struct Walked {
    std::vector<double> y;
    std::int32_t indexMin;
    std::int32_t indexMax;
};

// The walk as written, the index moved either way for every point.
Walked Reference(std::vector<double> y, const std::vector<double>& x, const std::vector<double>& g,
                 const std::vector<double>& v, double x0, std::int32_t indexX, double scale, double cutoff,
                 double reach)
{
    const auto size = static_cast<std::int32_t>(v.size());
    const auto last = static_cast<std::int32_t>(g.size()) - 1;
    const std::int32_t centre = last / 2;
    const double limit = reach == 0.0 ? std::numeric_limits<double>::infinity() : reach;
    const auto at = [](std::int32_t k) { return static_cast<std::size_t>(k); };
    // Adds point i with the index j; false where the walk ends.
    const auto add = [&](std::int32_t i, std::int32_t& j) {
        const double d = x[at(i)] - x0;
        while (j > 0 && g[at(j)] > d) --j;
        while (j < last && g[at(j + 1)] <= d) ++j;
        if (j >= size - 1) return false;
        const double value =
            (v[at(j)] + (v[at(j + 1)] - v[at(j)]) * (d - g[at(j)]) / (g[at(j + 1)] - g[at(j)])) * scale;
        if (j <= 0 || std::fabs(d) > limit || value <= cutoff) return false;
        y[at(i)] += value;
        return true;
    };
    std::int32_t j = centre;
    for (std::int32_t i = indexX - 1; i >= 0 && add(i, j);) --i;
    const std::int32_t indexMin = std::max(j - 1, 0);
    j = centre;
    for (std::int32_t i = indexX; i < static_cast<std::int32_t>(x.size()) && add(i, j);) ++i;
    return {y, indexMin, j + 1 >= size ? size - 1 : j + 1};
}

class OffsetWalks : public ::testing::TestWithParam<WalkCase> {
protected:
    Experiment experiment;
    CarrierExperimental& e = *experiment.carrier;
};

TEST_P(OffsetWalks, EveryPointAsTheWalkAsWrittenGivesIt)
{
    const WalkCase& c = GetParam();
    e.ProfileXMax = c.reach;
    const double step = e.CarrierToCalcule.meanStep * c.spacing;
    std::vector<double> x;
    for (std::int32_t i = 0; i < 1000; ++i) {
        // A fixed ragged pattern, the points still ascending.
        const double shift = c.ragged * std::sin(1.7 * i) * step;
        x.push_back(27.0 + i * step + shift);
    }
    const double x0 = x[500] + c.offset * step;
    auto info = Record(e, x0);
    info->IndexX = Dovrakel::Math::GeneralMethods::GetIndexX(x, x0);
    // A skewed peak, so that each side stops at its own distance.
    for (double dx : e.OffsetGrid) info->Y.push_back(Gauss(dx, dx < 0 ? 0.12 : 0.3));
    info->YGrid = SampleGrid::NumericalConvolution;
    const double scale = 40.0;
    const double cutoff = c.cutoff * scale * Gauss(0.0, 0.12);

    std::vector<double> background(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) background[i] = 3.0 + 1.0 / (1.0 + static_cast<double>(i % 5));
    const Walked expected =
        Reference(background, x, e.OffsetGrid, info->Y, x0, info->IndexX, scale, cutoff, c.reach);
    std::size_t added = 0;
    for (std::size_t i = 0; i < x.size(); ++i) added += expected.y[i] != background[i];
    ASSERT_GT(added, 10u);

    const auto same = [&](const std::vector<double>& y, const char* how) {
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(y[i]), std::bit_cast<std::uint64_t>(expected.y[i]))
                << how << " at point " << i << ": " << y[i] << " for " << expected.y[i];
        EXPECT_EQ(info->IndexMin, expected.indexMin) << how;
        EXPECT_EQ(info->IndexMax, expected.indexMax) << how;
    };
    std::vector<double> y = background;
    ProfileMethods::TransposeXNC2X(y, x, e.OffsetGrid, *info, scale, cutoff, e);
    same(y, "added");

    info->IndexMin = info->IndexMax = -1;
    PatternAdditions additions;
    additions.set_Segment(0);
    ProfileMethods::TransposeXNC2X(additions, x, e.OffsetGrid, *info, scale, cutoff, e);
    y = background;
    additions.Replay(0, 0, x.size(), y.data());
    same(y, "recorded");
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, OffsetWalks,
    ::testing::Values(WalkCase{"GridStepOnAPoint", 1.0, 0.0, 0.0, 1e-3, 0.0},
                      WalkCase{"GridStepBetweenPoints", 1.0, 0.0, 0.37, 1e-3, 0.0},
                      WalkCase{"GridStepStopsHigh", 1.0, 0.0, 0.61, 0.3, 0.0},
                      WalkCase{"GridStepStopsOnTheNextPoint", 1.0, 0.0, 0.61, 0.27, 0.0},
                      WalkCase{"SlightlyLongerSteps", 1.03, 0.0, 0.21, 1e-4, 0.0},
                      WalkCase{"SlightlyShorterSteps", 0.97, 0.0, 0.83, 1e-4, 0.0},
                      WalkCase{"RaggedSteps", 1.0, 0.3, 0.5, 1e-4, 0.0},
                      WalkCase{"WithinAReach", 1.0, 0.0, 0.44, 1e-6, 0.35},
                      // The fixture's grid reaches ±4: a reach as far leaves its end the stop,
                      // one just short of it stops the walk a few points before.
                      WalkCase{"AReachAsFarAsTheGrid", 1.0, 0.0, 0.44, 0.0, 4.0},
                      WalkCase{"AReachJustShortOfTheGridEnd", 1.0, 0.0, 0.44, 0.0, 3.9649},
                      WalkCase{"GridEndsFirst", 1.0, 0.0, 0.12, 0.0, 0.0},
                      WalkCase{"DataEndsFirst", 1.0, 0.0, 450.5, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ProfilesTest
