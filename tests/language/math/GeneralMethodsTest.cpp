#include "foundation/Constants.h"
#include "language/math/GeneralMethods.h"
#include "language/math/ThreadRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using Dovrakel::Math::GeneralMethods;
using Dovrakel::Math::ThreadRandom;

namespace {
using Plinthos::NaN;
const std::vector<double> Grid = {0.0, 1.0, 2.0, 3.0};
} // namespace

TEST(GeneralMethods_GetIndexX, BisectionWithSnap)
{
    const std::vector<std::pair<double, int>> cases = {
        {1.5, 1}, {2.0, 2}, {2.0 - 1e-13, 2}, {2.0 - 1e-11, 1}, {-5.0, 0}, {0.0, 0},
        {0.5, 0}, {3.0, 3}, {7.0, 2},         {2.9, 2},         {NaN, 0}};
    for (const auto& [x, expected] : cases) EXPECT_EQ(GeneralMethods::GetIndexX(Grid, x), expected) << "x = " << x;
    const std::vector<double> single = {4.0};
    EXPECT_EQ(GeneralMethods::GetIndexX(single, 9.0), 0);
    EXPECT_THROW(GeneralMethods::GetIndexX(std::vector<double>{}, 1.0), std::invalid_argument);
}

TEST(GeneralMethods_GetIndexX, WalkingFromAStartIndex)
{
    struct Case {
        int start;
        double x;
        int expected;
    };
    const std::vector<Case> cases = {{0, 2.5, 2}, {3, 0.5, 0}, {1, 1.0, 1}, {1, 2.0, 2},  {2, 1.0, 1},
                                     {0, 9.0, 3}, {3, -1.0, 0}, {2, 2.0 - 1e-13, 1}}; // no snap
    for (const auto& c : cases) {
        int i = c.start;
        GeneralMethods::GetIndexX(Grid, c.x, i);
        EXPECT_EQ(i, c.expected) << "start " << c.start << ", x = " << c.x;
    }
    int outside = 4;
    EXPECT_THROW(GeneralMethods::GetIndexX(Grid, 1.0, outside), std::out_of_range);
}

// On an evenly spaced grid (the convolution grid: offsets k·δ about 0) the one-division form
// gives the walk's index from every start, on the points, between them, beyond both ends.
TEST(GeneralMethods_GetIndexX, DivisionOnAnEvenGridEqualsTheWalk)
{
    const int m = 50;
    const double delta = 0.025;
    std::vector<double> offsets;
    for (int k = -m; k <= m; ++k) offsets.push_back(k * delta);
    std::vector<double> xs = {-5.0, 5.0, offsets.front() - 1e-15, offsets.back() + 1e-15};
    for (const double o : offsets) {
        xs.push_back(o);
        xs.push_back(std::nextafter(o, -1.0));
        xs.push_back(std::nextafter(o, 1.0));
        xs.push_back(o + 0.3 * delta);
    }
    for (const int start : {0, m, 2 * m, 17})
        for (const double x : xs) {
            int walked = start, divided = start;
            GeneralMethods::GetIndexX(offsets, x, walked);
            GeneralMethods::GetIndexX(offsets, delta, x, divided);
            ASSERT_EQ(divided, walked) << "start " << start << ", x = " << x;
        }
    int kept = 7;
    GeneralMethods::GetIndexX(offsets, delta, NaN, kept);
    EXPECT_EQ(kept, 7);
}

// With a step the search starts from a guess and walks; on an evenly spaced grid it must agree
// with the bisection everywhere inside the grid, on points and within the snap distance of them.
TEST(GeneralMethods_GetIndexX, StepGuessAgreesWithBisectionInsideTheGrid)
{
    std::vector<double> even;
    for (int i = 0; i <= 40; ++i) even.push_back(10.0 + 0.25 * i);
    const std::vector<std::vector<double>> grids = {Grid, even};
    const std::vector<double> steps = {NaN, 0.25};
    for (double x = 10.0; x <= 20.0; x += 0.0625) {
        for (double offset : {0.0, 1e-13, -1e-13, 1e-9}) {
            const double xo = x + offset;
            if (xo > 20.0) continue;
            const int expected = GeneralMethods::GetIndexX(even, xo);
            EXPECT_EQ(GeneralMethods::GetIndexX(grids, 1, steps, xo), expected) << "x = " << xo;
            if (xo > 10.0) { // the segment form picks the grid whose first point is below x
                EXPECT_EQ(GeneralMethods::GetIndexX(grids, xo, steps), std::make_pair(1, expected)) << "x = " << xo;
            }
        }
    }
    // At the ends: below the grid 0; beyond it the stepped search stays on the last point while
    // the bisection answers the start of the last interval.
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 1, steps, 5.0), 0);
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 1, steps, 25.0), 40);
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 0, steps, 25.0), 2); // NaN step: bisection
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 1, {}, 25.0), 39);   // no steps: bisection
}

TEST(GeneralMethods_GetIndexX, SegmentAndIndex)
{
    const std::vector<std::vector<double>> grids = {{0.0, 1.0, 2.0, 3.0}, {2.5, 3.5, 4.5}};
    struct Case {
        double x;
        std::pair<int, int> expected;
    };
    const std::vector<Case> cases = {{1.5, {0, 1}}, {-1.0, {0, 0}}, {2.5, {0, 2}},         {3.0, {1, 0}},
                                     {4.0, {1, 1}}, {4.5, {1, 2}},  {4.5 - 1e-13, {1, 2}}, {3.5, {1, 1}}};
    for (const auto& steps : {std::vector<double>{1.0, 1.0}, std::vector<double>{}, std::vector<double>{0.0, NaN}})
        for (const auto& c : cases)
            EXPECT_EQ(GeneralMethods::GetIndexX(grids, c.x, steps), c.expected)
                << "x = " << c.x << " with " << steps.size() << " steps";

    // Beyond the last segment: the stepped walk stops on the last point, the bisection answers
    // the start of the last interval.
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 9.0, std::vector<double>{1.0, 1.0}), std::make_pair(1, 2));
    EXPECT_EQ(GeneralMethods::GetIndexX(grids, 9.0, {}), std::make_pair(1, 1));

    // A step that does not describe the grid: the guess is clamped, corrected and walked, and
    // never reads outside the grid.
    const std::vector<std::vector<double>> uneven = {{0.0, 10.0, 20.0, 100.0}};
    const std::vector<double> wrongStep = {1.0};
    EXPECT_EQ(GeneralMethods::GetIndexX(uneven, 50.0, wrongStep), std::make_pair(0, 2));
    EXPECT_EQ(GeneralMethods::GetIndexX(uneven, 0, wrongStep, 50.0), 2);

    EXPECT_THROW(GeneralMethods::GetIndexX(std::vector<std::vector<double>>{{1.0}, {}}, 2.0, {}),
                 std::invalid_argument);
}

TEST(GeneralMethods, InterpolationCopyAndConversion)
{
    EXPECT_DOUBLE_EQ(GeneralMethods::Interpolation(1.0, 10.0, 3.0, 20.0, 2.5), 17.5);
    EXPECT_DOUBLE_EQ(GeneralMethods::Interpolation(1.0, 10.0, 3.0, 20.0, 5.0), 30.0); // extrapolates
    EXPECT_TRUE(std::isnan(GeneralMethods::Interpolation(1.0, 10.0, 1.0, 20.0, 1.0)));

    const std::vector<double> source = {1, 2, 3, 4, 5};
    std::vector<double> destination(3, -1.0);
    GeneralMethods::CopyArray(source, destination, 1, 2);
    EXPECT_EQ(destination, (std::vector<double>{2, 3, -1}));
    EXPECT_THROW(GeneralMethods::CopyArray(source, destination, 0, 4), std::invalid_argument);
    EXPECT_THROW(GeneralMethods::CopyArray(source, destination, 3, 3), std::out_of_range);

    const std::vector<std::int32_t> integers = {-3, 0, 2147483647};
    EXPECT_EQ(GeneralMethods::ToDouble(integers), (std::vector<double>{-3.0, 0.0, 2147483647.0}));
}

TEST(GeneralMethods_Random, FixedMasterSeedReproducesTheSequence)
{
    auto draw = [] {
        std::vector<double> values;
        for (int i = 0; i < 5; ++i) values.push_back(GeneralMethods::NextDouble());
        values.push_back(GeneralMethods::RandonGaussian(2.0));
        return values;
    };
    ThreadRandom::SetMasterSeed(12345);
    EXPECT_EQ(ThreadRandom::MasterSeed(), 12345u);
    const auto first = draw();
    ThreadRandom::SetMasterSeed(12345);
    EXPECT_EQ(draw(), first);
    ThreadRandom::SetMasterSeed(54321);
    EXPECT_NE(draw(), first);
}

TEST(GeneralMethods_Random, ThreadsDrawFromTheirOwnStreams)
{
    ThreadRandom::SetMasterSeed(7);
    constexpr int Threads = 4;
    std::vector<std::vector<double>> drawn(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < 1000; ++i) drawn[static_cast<std::size_t>(t)].push_back(GeneralMethods::NextDouble());
        });
    for (auto& w : workers) w.join();
    std::set<double> all;
    for (const auto& values : drawn) {
        for (double v : values) {
            ASSERT_GE(v, 0.0);
            ASSERT_LT(v, 1.0);
        }
        all.insert(values.begin(), values.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(Threads * 1000)); // no stream repeats another
}

TEST(GeneralMethods_Random, GaussianDeviatesHaveTheRequestedSpread)
{
    ThreadRandom::SetMasterSeed(2024);
    constexpr int N = 200000;
    const double sigma = 3.0;
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int i = 0; i < N; ++i) {
        const double g = GeneralMethods::RandonGaussian(sigma);
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        sumSquares += g * g;
    }
    const double mean = sum / N;
    const double variance = sumSquares / N - mean * mean;
    EXPECT_NEAR(mean, 0.0, 5.0 * sigma / std::sqrt(N));
    EXPECT_NEAR(std::sqrt(variance), sigma, 5.0 * sigma / std::sqrt(2.0 * N));
}
