// The chunked loops of a pass: every index once, in chunks of the grain whatever the thread
// count, a loop of one chunk on the calling thread, and the stops.

#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crystal/ReflectionLoops.h"
#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace CrystalTest {
namespace {

// A run state of its own: the loops read its token.
std::unique_ptr<Dovrakel::Pools> NewRun()
{
    return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                             std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                                             std::make_shared<Plinthos::Numbers::NumberServices>());
}

struct LoopCase {
    // The arena size changes while n and grain stay fixed, as in 17 by 16 on 1 and on 8 threads,
    // so both cases are held to the same expected chunks.
    std::size_t n, grain;
    int threads;
};

std::string Name(const testing::TestParamInfo<LoopCase>& info)
{
    // GoogleTest accepts just letters, digits and underscores in a parameter name and needs each
    // name to be unique, so the three numbers are joined by words: {17, 16, 8} becomes
    // "17_by_16_on_8".
    return std::to_string(info.param.n) + "_by_" + std::to_string(info.param.grain) + "_on_" +
           std::to_string(info.param.threads);
}

class ChunkedLoops : public testing::TestWithParam<LoopCase> {
protected:
    std::unique_ptr<Dovrakel::Pools> run = NewRun();
};

TEST_P(ChunkedLoops, EveryIndexOnceInTheSameChunksWhateverTheThreads)
{
    const auto [n, grain, threads] = GetParam();
    // Atomics can be neither copied nor moved, so the vector gets its full size here and never
    // grows. Its counters start at zero.
    std::vector<std::atomic<int>> runs(n);
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    std::mutex lock;
    bool completed = false, alone = true;
    const std::thread::id caller = std::this_thread::get_id();
    oneapi::tbb::task_arena(threads).execute([&] {
        completed = Dovrakel::ChunkedRanges(*run, n, grain, [&](std::size_t begin, std::size_t end) {
            // The body may run on several threads at once. The lock protects chunks and alone,
            // which are plain objects.
            const std::lock_guard guard(lock);
            chunks.emplace_back(begin, end);
            alone = alone && std::this_thread::get_id() == caller;
            for (std::size_t i = begin; i < end; ++i) ++runs[i];
            return true;
        });
    });
    EXPECT_TRUE(completed);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i], 1) << i;
    // Chunks arrive in whatever order the threads reach the lock, so they are sorted before the
    // comparison.
    std::sort(chunks.begin(), chunks.end());
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    // The expected split is built by hand: n = 0 gives no chunk, n up to the grain gives one, and
    // 17 by 16 gives [0, 16) and [16, 17). For 1000 by 7 the last chunk is the short [994, 1000).
    if (n <= grain && n > 0) expected.emplace_back(0, n);
    for (std::size_t begin = 0; n > grain && begin < n; begin += grain)
        expected.emplace_back(begin, std::min(n, begin + grain));
    EXPECT_EQ(chunks, expected);
    // With n = 0 the body never runs and alone keeps its initial true, so this holds for the empty
    // loop too.
    if (n <= grain) {
        EXPECT_TRUE(alone);
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, ChunkedLoops,
                         testing::Values(LoopCase{0, 16, 8}, LoopCase{1, 16, 8}, LoopCase{16, 16, 8},
                                         LoopCase{17, 16, 1}, LoopCase{17, 16, 8}, LoopCase{384, 16, 1},
                                         LoopCase{384, 16, 8}, LoopCase{1000, 7, 4}),
                         Name);

// A body that answers false: the loop answers false, and on the calling thread no later index runs.
TEST(ChunkedLoopStops, AFalseAnswerStopsTheLoop)
{
    const auto run = NewRun();
    std::vector<std::size_t> ran;
    // Ten indices fit in one chunk of 16, which stays on the calling thread. That is why a plain
    // vector can record the order without a lock.
    EXPECT_FALSE(Dovrakel::ChunkedFor(*run, 10, 16, [&](std::size_t i) {
        ran.push_back(i);
        return i != 4;
    }));
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    oneapi::tbb::task_arena(8).execute([&] {
        // With 100 chunks on up to 8 threads, other chunks may already be running when index 0
        // answers false, so the test checks the answer and not which indices ran.
        EXPECT_FALSE(Dovrakel::ChunkedFor(*run, 1000, 10, [&](std::size_t i) { return i != 0; }));
    });
}

TEST(ChunkedLoopStops, ACancelledTokenStartsNoIndex)
{
    const auto run = NewRun();
    run->CancelAsyncWrite(true, false);
    // The two lengths take both paths: 5 fits in one chunk of 16, while 500 needs 32 chunks.
    for (const std::size_t n : {std::size_t{5}, std::size_t{500}}) {
        std::atomic<int> count = 0;
        oneapi::tbb::task_arena(8).execute([&] {
            EXPECT_FALSE(Dovrakel::ChunkedFor(*run, n, 16, [&](std::size_t) {
                ++count;
                return true;
            })) << n;
        });
        EXPECT_EQ(count.load(), 0) << n;
    }
}

}  // namespace
}  // namespace CrystalTest
