// EXCLUDEREGION on measured data: which points leave, how segments split, and
// the check of the range bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ExcludeRegion.h"
#include "language/CarrierToCalcule.h"
#include "tests/data/backgrounds/BgFixtures.h"

namespace BgFilesTest {
namespace {

using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::Data::ExcludeRegion;

// A kept segment: its first and last abscissa and its number of points.
struct Kept {
    double first;
    double last;
    std::size_t count;
    // Exact comparison of doubles works here because the grid is 10 + i * 0.5, which binary
    // floating point holds without rounding.
    bool operator==(const Kept&) const = default;
};

struct ExclusionCase {
    const char* name;
    const char* ranges;             // the parameters of the block
    bool twoFiles;                  // 10..20 and 30..40 (the second without e), else 10..20
    // Expected segments in order; an empty list means that no point is left.
    std::vector<Kept> kept;
};

void PrintTo(const ExclusionCase& c, std::ostream* os) { *os << c.name; }

class Exclusion : public ::testing::TestWithParam<ExclusionCase> {};

// Ties the arrays together by formulas, y = 10x and e = 1 + (x - 10) / 5, so a value cut at
// another index than its x is noticed. Range(10, 20, 0.5) and Range(1, 3, 0.1) both have 21
// values.
TEST_P(Exclusion, KeepsExactlyThePointsOutsideTheRanges)
{
    const ExclusionCase& c = GetParam();
    auto pools = NewPools();
    Grid x{Range(10, 20, 0.5)};
    Grid e{Range(1, 3, 0.1)};
    std::vector<double> steps{0.5};
    if (c.twoFiles) {
        x.push_back(Range(30, 40, 0.5));
        // The empty entry is still needed: e is indexed by segment, as x, y and steps are.
        e.push_back({});  // a file in the header form has no third column
        steps.push_back(0.5);
    }
    Grid y;
    for (const auto& segment : x) {
        y.emplace_back();
        for (const double v : segment) y.back().push_back(10 * v);
    }
    Dovrakel::Math::CarrierToCalcule data;
    // XMIN[0] in a script reads this first value, so [XMIN[0] 11.2] becomes [10 11.2].
    data.XMin = {10, 100};
    data.XMax = {c.twoFiles ? 40.0 : 20.0, 0};

    auto region = ObjectBase::Create<ExcludeRegion>(ReadOne(*pools, std::string("EXCLUDEREGION ") + c.ranges), true);
    ASSERT_TRUE(Errors(*pools).empty());
    // True means that the ranges were valid, not that points were removed: the case "outside"
    // expects it too.
    EXPECT_TRUE(region->Apply(&data, x, &y, &e, &steps));
    EXPECT_TRUE(Errors(*pools).empty());

    std::vector<Kept> kept;
    // Taking front and back requires that Apply leaves no empty segment behind; when everything is
    // excluded, x itself is empty.
    for (const auto& segment : x) kept.push_back({segment.front(), segment.back(), segment.size()});
    EXPECT_EQ(kept, c.kept);
    // These sizes must match before the loop below indexes all four arrays with the same s.
    ASSERT_EQ(y.size(), x.size());
    ASSERT_EQ(e.size(), x.size());
    ASSERT_EQ(steps.size(), x.size());
    for (std::size_t s = 0; s < x.size(); ++s) {
        ASSERT_EQ(y[s].size(), x[s].size());
        for (std::size_t j = 0; j < x[s].size(); ++j) EXPECT_DOUBLE_EQ(y[s][j], 10 * x[s][j]);
        // Kept segments from the second file start at 30 or later, and their e must still be empty
        // after the cut.
        if (x[s].front() < 30) {
            ASSERT_EQ(e[s].size(), x[s].size());
            // e ran 1, 1.1, ... along x = 10, 10.5, ...: e = 1 + (x - 10) / 5.
            for (std::size_t j = 0; j < x[s].size(); ++j) EXPECT_NEAR(e[s][j], 1 + (x[s][j] - 10) / 5, 1e-12);
        } else {
            EXPECT_TRUE(e[s].empty());
        }
        // Both halves of a split segment keep the step of the whole.
        EXPECT_EQ(steps[s], 0.5);
    }
}

// Bounds are inclusive: [12 13] removes 12, 12.5 and 13, leaving 4 + 14 of 21 points. [12.1 12.4]
// removes none, yet the segment splits into 5 + 16. [15 35] cuts the end of one file and the start
// of the next, leaving 10 points in each.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Exclusion,
    ::testing::Values(
        ExclusionCase{"inside_splits_bounds_removed", "[12 13]", false, {{10, 11.5, 4}, {13.5, 20, 14}}},
        ExclusionCase{"head", "[5 11]", false, {{11.5, 20, 18}}},
        ExclusionCase{"tail", "[19 25]", false, {{10, 18.5, 18}}},
        ExclusionCase{"whole", "[5 25]", false, {}},
        ExclusionCase{"second_range_on_second_half", "[12 13] [15 16]", false,
                      {{10, 11.5, 4}, {13.5, 14.5, 3}, {16.5, 20, 8}}},
        ExclusionCase{"outside", "[30 40]", false, {{10, 20, 21}}},
        ExclusionCase{"no_point_inside_still_splits", "[12.1 12.4]", false, {{10, 12, 5}, {12.5, 20, 16}}},
        ExclusionCase{"starting_at_the_first_point", "[XMIN[0] 11.2]", false, {{11.5, 20, 18}}},
        ExclusionCase{"across_two_files", "[15 35]", true, {{10, 14.5, 10}, {35.5, 40, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExclusionBounds, AFirstValueNotBelowTheSecondIsReportedAndRemovesNothing)
{
    auto pools = NewPools();
    // Equal bounds are refused like reversed ones, and both bad ranges are reported. The valid [15
    // 16] is not applied either, so the data stay whole.
    auto region = ObjectBase::Create<ExcludeRegion>(ReadOne(*pools, "EXCLUDEREGION [13 12] [14 14] [15 16]"), true);
    Grid x{Range(10, 20, 0.5)};
    Grid y = x;
    std::vector<double> steps{0.5};
    Dovrakel::Math::CarrierToCalcule data;
    // A null e stands for data without a third column.
    EXPECT_FALSE(region->Apply(&data, x, &y, nullptr, &steps));
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{
                  {1, 2500, "EXCLUDEREGION", "The second decimal (12) of arrayFloat parameter must be more than first (13)"},
                  {1, 2500, "EXCLUDEREGION", "The second decimal (14) of arrayFloat parameter must be more than first (14)"}}));
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].size(), 21u);
}

TEST(ExclusionBounds, AnArrayOfAnotherLengthThanTwoIsRefused)
{
    auto pools = NewPools();
    // The length is checked at creation, without Apply; [12 13] is accepted, so exactly one error
    // is expected.
    ObjectBase::Create<ExcludeRegion>(ReadOne(*pools, "EXCLUDEREGION [12 13] [14 15 16]"), true);
    ASSERT_EQ(Errors(*pools).size(), 1u);
    EXPECT_EQ(std::get<1>(Errors(*pools)[0]), 2310);
    EXPECT_TRUE(std::get<3>(Errors(*pools)[0]).ends_with(" must be array of length 2"));
}

TEST(ExclusionBounds, ABoundOnTheAbscissaIsADependenceError)
{
    auto pools = NewPools();
    // The bound x would differ from point to point, so it is refused at creation, with the same
    // code as xpeak in a FUNCTION.
    ObjectBase::Create<ExcludeRegion>(ReadOne(*pools, "EXCLUDEREGION [10 x]"), true);
    ASSERT_EQ(Errors(*pools).size(), 1u);
    EXPECT_EQ(std::get<1>(Errors(*pools)[0]), 2100);
}

TEST(ExclusionState, RangesChangedFollowsTheProcessingOfTheBlock)
{
    auto pools = NewPools();
    auto region = ObjectBase::Create<ExcludeRegion>(ReadOne(*pools, "EXCLUDEREGION [12 13]"), true);
    // A new block counts as changed. Each later Process sets the flag afresh: the same text clears
    // it, and moving the end from 13 to 14 sets it again.
    EXPECT_TRUE(region->RangesChanged);
    region->Process(ReadOne(*pools, "EXCLUDEREGION [12 13]"));
    EXPECT_FALSE(region->RangesChanged);
    region->Process(ReadOne(*pools, "EXCLUDEREGION [12 14]"));
    EXPECT_TRUE(region->RangesChanged);
}

}  // namespace
}  // namespace BgFilesTest
