// A crew of threads for the short loops of one stretch of work: every index
// of every loop once, the loops that must not go to it (outside a crew,
// inside one of its loops, in a serial stretch), and a body that throws.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <oneapi/tbb/info.h>

#include "foundation/LoopCrew.h"
#include "foundation/ParallelFor.h"

namespace {

using Plinthos::Threading::CrewFor;
using Plinthos::Threading::LoopCrew;

int Processors() { return oneapi::tbb::info::default_concurrency(); }

// Loop after loop of few indices, as a pattern's are: each index of each loop
// runs once, and every loop is over when CrewFor returns (its counts are
// read right after it, and the next loop reuses them).
TEST(LoopCrew, EveryIndexOfEveryLoopRunsOnce)
{
    if (Processors() < 2) GTEST_SKIP() << "needs two processors";
    const LoopCrew crew(Processors());
    std::vector<std::atomic<int>> runs(97);
    for (int loop = 0; loop < 2000; ++loop) {
        const std::size_t n = 1 + static_cast<std::size_t>(loop) % runs.size();
        for (std::size_t i = 0; i < n; ++i) runs[i].store(0, std::memory_order_relaxed);
        ASSERT_TRUE(CrewFor(n, [&](std::size_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); }));
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(std::memory_order_relaxed), 1) << loop << " " << i;
    }
}

// The helpers take part: a loop of slow indices runs on more than the
// leader, also after the helpers have waited long enough to fall asleep
// (and the crew ends with its helpers asleep).
TEST(LoopCrew, HelpersShareTheLoop)
{
    if (Processors() < 2) GTEST_SKIP() << "needs two processors";
    const LoopCrew crew(2);
    for (int round = 0; round < 2; ++round) {
        std::mutex lock;
        std::set<std::thread::id> seen;
        ASSERT_TRUE(CrewFor(200, [&](std::size_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::lock_guard guard(lock);
            seen.insert(std::this_thread::get_id());
        }));
        EXPECT_EQ(seen.size(), 2u) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Where no crew takes a loop, CrewFor runs nothing and answers false; the
// parallel loops then run as they would without one, every index once.
TEST(LoopCrew, LoopsItDoesNotTake)
{
    std::atomic<int> runs = 0;
    const auto count = [&](std::size_t) { runs.fetch_add(1); };
    EXPECT_FALSE(CrewFor(5, count));  // no crew
    {
        const LoopCrew one(1);  // a crew of one thread is none
        EXPECT_FALSE(CrewFor(5, count));
    }
    EXPECT_EQ(runs.load(), 0);
    if (Processors() < 2) GTEST_SKIP() << "needs two processors";

    EXPECT_FALSE(Plinthos::Threading::LeadsCrew());
    const LoopCrew crew(Processors());
    EXPECT_TRUE(Plinthos::Threading::LeadsCrew());
    bool nested = true;
    bool leadsInside = true;
    std::atomic<int> inner = 0;
    ASSERT_TRUE(CrewFor(8, [&](std::size_t i) {
        if (i != 0) return;
        // A loop inside a crew loop, and the parallel loop that falls back.
        leadsInside = Plinthos::Threading::LeadsCrew();
        nested = CrewFor(3, count);
        Plinthos::Threading::ParallelFor(Processors(), 50, [&](std::size_t) { inner.fetch_add(1); });
    }));
    EXPECT_FALSE(nested);
    EXPECT_FALSE(leadsInside);
    EXPECT_EQ(inner.load(), 50);
    bool serial = true;
    Plinthos::Threading::Serially([&] { serial = CrewFor(3, count) || Plinthos::Threading::LeadsCrew(); });
    EXPECT_FALSE(serial);
    {
        const LoopCrew inside(Processors());  // the thread leads a crew already: this one is none
        EXPECT_TRUE(CrewFor(7, count));
    }
    EXPECT_TRUE(CrewFor(7, count));  // the outer crew still takes loops
    EXPECT_EQ(runs.load(), 14);
    // A parallel loop on the threads of the crew goes to it.
    std::vector<std::atomic<int>> each(300);
    Plinthos::Threading::ParallelFor(Processors(), each.size(), [&](std::size_t i) { each[i].fetch_add(1); });
    for (const auto& e : each) EXPECT_EQ(e.load(), 1);
}

// What a body throws reaches the leader once the loop is over, and no
// further index starts; the crew takes the next loop as usual.
TEST(LoopCrew, ABodyThatThrows)
{
    if (Processors() < 2) GTEST_SKIP() << "needs two processors";
    const LoopCrew crew(Processors());
    std::atomic<int> after = 0;
    EXPECT_THROW(CrewFor(1000,
                         [&](std::size_t i) {
                             if (i == 0) throw std::runtime_error("body");
                             std::this_thread::sleep_for(std::chrono::microseconds(20));
                             after.fetch_add(1);
                         }),
                 std::runtime_error);
    EXPECT_LT(after.load(), 999);
    std::atomic<int> runs = 0;
    EXPECT_TRUE(CrewFor(10, [&](std::size_t) { runs.fetch_add(1); }));
    EXPECT_EQ(runs.load(), 10);
}

}  // namespace
