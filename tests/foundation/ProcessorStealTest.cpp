// The steal of a machine's processors read from a copy of /proc/stat: the
// processors asked for only, idle and waiting ticks left out, and what reads
// as nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/ProcessorSteal.h"
#include "support/TempFolder.h"

namespace {

constexpr const char* Stat = "cpu  400 10 200 9000 50 5 5 90 0 0\n"
                             "cpu0 100 5 50 3000 20 2 3 40 0 0\n"
                             "cpu1 200 0 100 3000 10 1 1 10 0 0\n"
                             "cpu2 100 5 50 3000 20 2 1 40 0 0\n"
                             "intr 12345 0 0\n"
                             "ctxt 999\n";

TEST(ProcessorSteal, SumsTheStolenAndWantedTicksOfTheProcessorsAsked)
{
    const TestSupport::TempFolder root;
    root.Write("proc/stat", Stat);
    const struct {
        std::vector<int> processors;
        std::optional<Plinthos::ProcessorTicks> ticks;
    } cases[] = {
        // wanted = user + nice + system + irq + softirq + steal
        {{0}, Plinthos::ProcessorTicks{40, 200}},
        {{0, 2}, Plinthos::ProcessorTicks{80, 398}},
        {{}, Plinthos::ProcessorTicks{90, 710}},
        {{7}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Plinthos::ProcessorTicks> ticks = Plinthos::ReadProcessorTicks(c.processors, root.Path());
        ASSERT_EQ(ticks.has_value(), c.ticks.has_value()) << c.processors.size();
        if (!ticks) continue;
        EXPECT_EQ(ticks->stolen, c.ticks->stolen) << c.processors.size();
        EXPECT_EQ(ticks->wanted, c.ticks->wanted) << c.processors.size();
    }
    const TestSupport::TempFolder empty;
    EXPECT_FALSE(Plinthos::ReadProcessorTicks({}, empty.Path()));
}

TEST(ProcessorSteal, ACountThatWentBackAddsNothing)
{
    const Plinthos::ProcessorTicks before{50, 100}, after{40, 150};
    const Plinthos::ProcessorTicks added = after - before;
    EXPECT_EQ(added.stolen, 0u);
    EXPECT_EQ(added.wanted, 50u);
}

}  // namespace
