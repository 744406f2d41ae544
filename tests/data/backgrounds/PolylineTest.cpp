// The broken line through points: inside, before the first and after the
// last point, points closer together than the data, and a point that takes
// its ordinate from the measured data.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/backgrounds/Polyline.h"
#include "tests/data/backgrounds/BgFixtures.h"

namespace BgFilesTest {
namespace {

using namespace Dovrakel::Objects::Functions;

struct PolylineCase {
    const char* name;
    std::vector<PointXY> points;
    Grid data;
    Grid added;
};

void PrintTo(const PolylineCase& c, std::ostream* os) { *os << c.name; }

class Polyline : public ::testing::TestWithParam<PolylineCase> {};

TEST_P(Polyline, AddsTheLineBetweenTheBracketingPoints)
{
    const PolylineCase& c = GetParam();
    Grid target;
    for (const auto& segment : c.data) target.emplace_back(segment.size(), 1.0);
    AddPolyline(c.points, c.data, target);
    for (std::size_t s = 0; s < target.size(); ++s)
        for (std::size_t j = 0; j < target[s].size(); ++j)
            EXPECT_NEAR(target[s][j], 1.0 + c.added[s][j], 1e-9) << "x " << c.data[s][j];
}

INSTANTIATE_TEST_SUITE_P(
    Points, Polyline,
    ::testing::Values(
        // The first line extended before the first point, nothing after the last.
        PolylineCase{"two_points", {{10, 100}, {20, 200}}, {{5, 15}, {20, 25}}, {{50, 150}, {200, 0}}},
        // Points closer together than the data step: each data point on the line of the
        // points that bracket it (11.2 lies between 11 and 11.5).
        PolylineCase{"points_closer_than_data",
                     {{10, 0}, {10.2, 10}, {10.4, 0}, {11, 30}, {11.5, 0}, {13, 0}},
                     {{10, 10.3, 11.2, 12}},
                     {{0, 5, 18, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolylinePoints, APointWithoutOrdinateTakesItFromTheMeasuredData)
{
    const Grid x{{8, 9, 10.5}, {12, 13}};
    const Grid y{{80, 90, 120}, {130, 160}};
    const std::vector<double> steps{NAN, 1};
    struct Case {
        std::vector<double> values;
        double x, y;
    };
    const std::vector<Case> cases{
        {{10, 7}, 10, 7},         // written
        {{10}, 10, 110},          // between 9 and 10.5
        {{12.5}, 12.5, 145},      // in the second segment
        {{11}, 10.5, 120},        // after the last point of its segment: that point itself
        {{9}, 9, 90},             // on a data point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const PointXY p = PointFromData(c.values, x, &y, steps);
        EXPECT_DOUBLE_EQ(p.X, c.x);
        EXPECT_DOUBLE_EQ(p.Y, c.y);
    }
    EXPECT_TRUE(std::isnan(PointFromData(std::vector<double>{10}, x, nullptr, steps).Y));
}

TEST(PolylinePoints, TheFirstPointNotBeyondThePreviousIsFound)
{
    EXPECT_EQ(FirstPointNotIncreasing(std::vector<PointXY>{{10, 1}, {20, 2}, {30, 3}}), std::nullopt);
    EXPECT_EQ(FirstPointNotIncreasing(std::vector<PointXY>{{10, 1}, {20, 2}, {20, 3}}), 2u);
    EXPECT_EQ(FirstPointNotIncreasing(std::vector<PointXY>{{13, 1}, {12, 2}}), 1u);
    EXPECT_EQ(FirstPointNotIncreasing(std::vector<PointXY>{{10, 1}, {NAN, 2}}), 1u);
}

}  // namespace
}  // namespace BgFilesTest
