// The functions of a pattern summed over blocks of points in parallel give
// the sum over the whole pattern to the bit: two files of several blocks
// each, pointwise functions of several kinds.

#include <gtest/gtest.h>

#include <cstring>

#include "DataHarness.h"

namespace DataTest {
namespace {

class ParallelPattern : public DataHarness {
protected:
    Segments Background(int threads)
    {
        pools.CountThreadsWrite(threads);
        Calculate();
        return *objects[0]->background;
    }
};

TEST_F(ParallelPattern, BlocksGiveTheWholePatternSum)
{
    std::vector<std::pair<double, double>> first, second;
    for (int i = 0; i < 2500; ++i) first.emplace_back(10 + 0.01 * i, 100);
    for (int i = 0; i < 1100; ++i) second.emplace_back(40 + 0.013 * i, 100);
    Write("a.xye", TwoColumns(first));
    Write("b.xye", TwoColumns(second));
    Load("DATA \"a.xye\" \"b.xye\"\n"
         "    POLYNOMIAL 10 0.3 -0.002 0.00001\n"
         "    FUNCTIONPSVOIGT 20 300 0.5 0.4\n"
         "    FUNCTIONPSVOIGT 41.3 200 0.3 0.6 0.2\n"
         "    INVERSE 7\n"
         "    LOGISTIC 30 5 0.7\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const Segments whole = Background(1);
    const Segments blocks = Background(8);
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(blocks.size(), whole.size());
    for (std::size_t s = 0; s < whole.size(); ++s) {
        ASSERT_EQ(blocks[s].size(), whole[s].size());
        EXPECT_EQ(std::memcmp(blocks[s].data(), whole[s].data(), whole[s].size() * sizeof(double)), 0) << "file " << s;
    }
    EXPECT_NE(whole[1][500], 0.0);
}

}  // namespace
}  // namespace DataTest
