// The threads a refinement's cycles take as the host steals more or less of
// the run's processors: halved above the high mark, doubled below the low
// one, readings of a few ticks added up until they are worth a decision.

#include <gtest/gtest.h>

#include <vector>

#include "data/refinement/ThreadGovernor.h"

namespace {

using Dovrakel::Objects::Refinement::ThreadGovernor;

TEST(ThreadGovernor, HalvesAndDoublesTheThreadsWithTheSteal)
{
    const struct {
        const char* name;
        int threads;
        std::vector<Plinthos::ProcessorTicks> cycles;  // stolen, wanted
        std::vector<int> counts;                       // the threads after each cycle
    } cases[] = {
        {"nothing stolen", 8, {{0, 100}, {2, 100}}, {8, 8}},
        {"half stolen, down to one", 8, {{50, 100}, {50, 100}, {50, 100}, {50, 100}}, {4, 2, 1, 1}},
        {"between the marks, as it was", 8, {{50, 100}, {20, 100}, {20, 100}}, {4, 4, 4}},
        {"stolen no more, back up to the run's",
         8,
         {{60, 100}, {60, 100}, {0, 100}, {0, 100}, {0, 100}},
         {4, 2, 4, 8, 8}},
        {"a count that does not halve evenly",
         6,
         {{90, 100}, {90, 100}, {0, 100}, {0, 100}, {0, 100}},
         {3, 1, 2, 4, 6}},
        {"short cycles add up before a decision", 8, {{10, 20}, {10, 15}, {5, 10}}, {8, 8, 4}},
        {"one thread: nothing to govern", 1, {{100, 100}}, {1}},
    };
    for (const auto& c : cases) {
        ThreadGovernor governor(c.threads);
        ASSERT_EQ(c.cycles.size(), c.counts.size()) << c.name;
        for (std::size_t i = 0; i < c.cycles.size(); ++i) {
            governor.Observe(c.cycles[i]);
            EXPECT_EQ(governor.Threads(), c.counts[i]) << c.name << ", cycle " << i;
        }
    }
}

}  // namespace
