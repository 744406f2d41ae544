#include "foundation/ParallelFor.h"

#include "foundation/LoopCrew.h"

#include <map>
#include <memory>
#include <mutex>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

namespace Plinthos::Threading {

namespace {

// One arena per thread count for the whole process: a new arena per call
// would make the workers leave and join again every time. Never destroyed,
// so no arena outlives the scheduler at exit.
oneapi::tbb::task_arena& ArenaOf(int threads)
{
    static std::mutex lock;
    static auto* arenas = new std::map<int, std::unique_ptr<oneapi::tbb::task_arena>>();
    const std::lock_guard guard(lock);
    std::unique_ptr<oneapi::tbb::task_arena>& arena = (*arenas)[threads];
    if (!arena) arena = std::make_unique<oneapi::tbb::task_arena>(threads);
    return *arena;
}

}  // namespace

void ParallelFor(int threads, std::size_t n, const std::function<void(std::size_t)>& body)
{
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) body(i);
        return;
    }
    // A crew the caller leads takes the loop when it has no more threads than asked for.
    if (oneapi::tbb::this_task_arena::max_concurrency() <= threads && CrewFor(n, body)) return;
    const auto loop = [&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, n, 1),
                                  [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
                                      for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
                                  });
    };
    // The calling arena when it has no more threads than asked for: the
    // run's other loops work there, and workers that stay in one arena
    // need not leave it and join another between loops.
    if (oneapi::tbb::this_task_arena::max_concurrency() <= threads)
        loop();
    else
        ArenaOf(threads).execute(loop);
}

void OnThreads(int threads, const std::function<void()>& body)
{
    if (threads < 1 || oneapi::tbb::this_task_arena::max_concurrency() <= threads) {
        body();
        return;
    }
    // An arena of the caller's own, whose slot for an outside thread is free
    // for it: the body runs on the calling thread, never on a worker.
    oneapi::tbb::task_arena arena(threads);
    arena.execute(body);
}

void Isolated(const std::function<void()>& body) { oneapi::tbb::this_task_arena::isolate(body); }

void Serially(const std::function<void()>& body)
{
    // An arena of one slot, the calling thread's: no worker joins it.
    thread_local oneapi::tbb::task_arena alone(1, 1);
    alone.execute(body);
}

}  // namespace Plinthos::Threading
