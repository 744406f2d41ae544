// A tabulated background matched to the data: point by point or by x, with
// its lines between points and across the gap between two files, and the
// ordering and trimming of overlapping files.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/backgrounds/BackgroundCurve.h"
#include "tests/data/backgrounds/BgFixtures.h"

namespace BgFilesTest {
namespace {

using namespace Dovrakel::Objects::Functions;

// The background y of a file point: a line of its own so interpolation errors show.
double Tabulated(double x) { return 3 * x + 7; }

Grid Ys(const Grid& fileX)
{
    Grid y;
    for (const auto& file : fileX) {
        y.emplace_back();
        for (const double x : file) y.back().push_back(Tabulated(x));
    }
    return y;
}

struct MatchCase {
    const char* name;
    Grid data;                    // x of the data segments
    std::optional<Grid> fileX;    // none: a background without x
    Grid fileY;
    BackgroundMatch mode;
    Grid added;                   // what lands in a zero target
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Match : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Match, AddsTheBackgroundByTheModeItsPointsAllow)
{
    const MatchCase& c = GetParam();
    const Grid* fileX = c.fileX ? &*c.fileX : nullptr;
    EXPECT_EQ(ChooseBackgroundMatch(fileX, c.fileY, c.data), c.mode);
    Grid target;
    for (const auto& segment : c.data) target.emplace_back(segment.size(), 0.0);
    AddBackground(fileX, c.fileY, c.data, target);
    ASSERT_EQ(target.size(), c.added.size());
    for (std::size_t s = 0; s < target.size(); ++s) {
        ASSERT_EQ(target[s].size(), c.added[s].size()) << s;
        for (std::size_t j = 0; j < target[s].size(); ++j)
            EXPECT_NEAR(target[s][j], c.added[s][j], 1e-9) << "segment " << s << " x " << c.data[s][j];
    }
}

const Grid coarse{Range(10, 20, 2)};
const Grid twoFiles{Range(10, 30, 10), Range(40, 60, 10)};

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, Match,
    ::testing::Values(
        // The file's x are the data's: its y, point by point.
        MatchCase{"same_x_by_position", {{10, 10.5, 11}, {12}}, Grid{{10, 10.5, 11, 12}}, {{1, 2, 3, 4}},
                  BackgroundMatch::ByPosition, {{1, 2, 3}, {4}}},
        // Same count, other x: matched by x (the line between 10 and 10.5 at 10.25).
        MatchCase{"same_count_other_x", {{10.25, 10.5}}, Grid{{10, 10.5}}, Ys({{10, 10.5}}), BackgroundMatch::ByX,
                  {{Tabulated(10.25), Tabulated(10.5)}}},
        // A coarser grid: nothing before 10, the line between file points, nothing from 21 on,
        // also in a later segment.
        MatchCase{"coarser_grid", {{9, 10, 11, 12.5, 20, 21}, {22}}, coarse, Ys(coarse), BackgroundMatch::ByX,
                  {{0, Tabulated(10), Tabulated(11), Tabulated(12.5), Tabulated(20), 0}, {0}}},
        // Two files 10..30 and 40..60: the points between 30 and 40 on the line joining them;
        // the data split in segments that do not follow the files.
        MatchCase{"gap_between_files", {{10, 25, 30, 35}, {38, 40, 55, 60}}, twoFiles, Ys(twoFiles),
                  BackgroundMatch::ByX,
                  {{Tabulated(10), Tabulated(25), Tabulated(30), Tabulated(35)},
                   {Tabulated(38), Tabulated(40), Tabulated(55), Tabulated(60)}}},
        // No x at all, or x of another shape: by position; a shorter background adds nothing
        // to the points it lacks.
        MatchCase{"no_x_shorter_background", {{1, 2, 3}, {4, 5}}, std::nullopt, {{5, 6}, {7}},
                  BackgroundMatch::ByPosition, {{5, 6, 7}, {0, 0}}},
        MatchCase{"x_with_nan_by_position", {{1, 2}}, Grid{{1, NAN}}, {{5, 6}}, BackgroundMatch::ByPosition,
                  {{5, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderAndTrim, FilesAreOrderedAndTheOverlapCutFromTheEarlierFile)
{
    // Given out of order: 20..30 first, then 10..22 (overlaps 20..22), then 40..50.
    Grid x{Range(20, 30, 1), Range(10, 22, 1), Range(40, 50, 1)};
    Grid y = Ys(x);
    EXPECT_EQ(OrderAndTrimFiles(x, y), 3u);  // 20, 21 and 22 leave the file 10..22
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[0], Range(10, 19, 1));
    EXPECT_EQ(x[1], Range(20, 30, 1));
    EXPECT_EQ(x[2], Range(40, 50, 1));
    EXPECT_EQ(y, Ys(x));
}

TEST(OrderAndTrim, AFileInsideTheNextIsDroppedAndSeparateFilesStay)
{
    // 10..12 starts with 10 like 10..20 and ends first, so it goes first and is cut to nothing.
    Grid x{Range(10, 20, 1), Range(10, 12, 1)};
    Grid y = Ys(x);
    EXPECT_EQ(OrderAndTrimFiles(x, y), 3u);
    EXPECT_EQ(x, (Grid{Range(10, 20, 1)}));
    EXPECT_EQ(y, Ys(x));

    Grid apart{Range(10, 20, 1), Range(30, 40, 1)};
    Grid apartY = Ys(apart);
    EXPECT_EQ(OrderAndTrimFiles(apart, apartY), 0u);
    EXPECT_EQ(apart.size(), 2u);
}

}  // namespace
}  // namespace BgFilesTest
