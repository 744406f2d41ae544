// A body run on a given number of threads: on the calling thread, with every
// parallel loop inside it (also one that takes the threads of the loop it is
// called from) on no more threads than that.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>

#include "foundation/ParallelFor.h"

namespace {

// The threads a loop of many slow iterations ran its iterations on.
std::set<std::thread::id> LoopThreads()
{
    std::mutex lock;
    std::set<std::thread::id> seen;
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, 64, 1), [&](const oneapi::tbb::blocked_range<int>&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard guard(lock);
        seen.insert(std::this_thread::get_id());
    });
    return seen;
}

TEST(OnThreads, LoopsInsideTakeNoMoreThreadsThanGiven)
{
    if (oneapi::tbb::info::default_concurrency() < 3) GTEST_SKIP() << "needs three processors";
    for (const int threads : {1, 2}) {
        std::thread::id ranOn;
        std::set<std::thread::id> seen;
        Plinthos::Threading::OnThreads(threads, [&] {
            ranOn = std::this_thread::get_id();
            seen = LoopThreads();
        });
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << threads;
        EXPECT_LE(seen.size(), static_cast<std::size_t>(threads)) << threads;
        if (threads == 1) {
            EXPECT_EQ(seen, std::set<std::thread::id>{ranOn});
        }
    }
    // More threads than the process has: the loops keep what they had.
    std::set<std::thread::id> seen;
    Plinthos::Threading::OnThreads(1 << 12, [&] { seen = LoopThreads(); });
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
