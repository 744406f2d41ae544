// Background blocks and the excluded region reached from script text: the
// factory makes them by keyword and the data object applies the exclusion
// before it prepares its arrays.
#include <gtest/gtest.h>

#include "DataHarness.h"

namespace DataTest {
namespace {

class ScriptBackgrounds : public DataHarness {};

TEST_F(ScriptBackgrounds, ExclusionAndInterpolationFromTheScript)
{
    Write("a.xye", "10 1\r\n11 1\r\n12 1\r\n13 1\r\n14 1\r\n15 1\r\n");
    Load("DATA \"a.xye\"\n    ExcludeRegion [11.5 13.5]\n    INTERPOLATION [10 100] [20 200]\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    DataXYE& object = *objects[0];
    object.ProcessDataFilesBeforeCalcule();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ASSERT_TRUE(object.points.xValues);
    EXPECT_EQ(*object.points.xValues, (Segments{{10, 11}, {14, 15}}));
    object.PreCalculeNode();
    object.PreCalcule();
    object.CalculeYc(false);
    EXPECT_EQ(object.background, (Segments{{100, 110}, {140, 150}}));
}

TEST_F(ScriptBackgrounds, SecondExcludedRegionIsADuplicate)
{
    Write("a.xye", "10 1\r\n11 1\r\n");
    Load("DATA \"a.xye\"\n    ExcludeRegion [10.2 10.4]\n    ExcludeRegion [10.5 10.6]\n");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(std::get<1>(Errors()[0]), 1160);
}

}  // namespace
}  // namespace DataTest
