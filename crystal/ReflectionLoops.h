#pragma once
// The loops of a pass over its reflections. A loop is cut into chunks of a
// fixed number of indices, chosen for what its body costs and never from the
// thread count, so the same indices always run together on one thread. A
// loop of one chunk runs on the calling thread: for a body of a few
// instructions a parallel loop costs more in scheduling and in records moved
// between the processors' caches than it saves.
//
// The loops of one pass over the same chunks can share an affinity: each
// chunk then goes, as far as the pool can, to the thread that ran it in the
// loop before, whose cache still holds what that loop wrote of it. On a crew
// (foundation/LoopCrew.h) the chunks keep to their members by the crew's own
// blocks instead.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_group.h>

#include "language/CancellableFor.h"
#include "language/CancellationToken.h"
#include "language/IPools.h"

namespace Dovrakel {

// Where the chunks of the last loop that used it ran. One loop at a time uses it.
using LoopAffinity = oneapi::tbb::affinity_partitioner;

// chunk(begin, end) for consecutive ranges of `grain` indices that cover
// [0, n) (the last one shorter). chunk answers whether the loop goes on. As
// the iterations of CancellableFor (language/CancellableFor.h), the chunks
// keep their reports apart and hand them to the run in chunk order, up to
// those of the first chunk that answered false; every chunk runs whatever
// the others report, and a cancelled run token starts no further chunk.
// Answers whether no chunk answered false and the token was not cancelled.
template <class Chunk>
bool ChunkedRanges(IPools& run, std::size_t n, std::size_t grain, const Chunk& chunk,
                   LoopAffinity* affinity = nullptr)
{
    grain = std::max<std::size_t>(grain, 1);
    if (n == 0) return true;
    if (n <= grain) {
        const CancellationToken token = run.get_Token();
        return !token.IsCancellationRequested() && chunk(std::size_t{0}, n) && !token.IsCancellationRequested();
    }
    const std::size_t count = (n + grain - 1) / grain;
    // On a crew, the chunks of a block stay with one member from loop to loop.
    if (const std::optional<bool> crew = CrewCancellableFor(
            run, count, [&](std::size_t k) { return chunk(k * grain, std::min(n, (k + 1) * grain)); }))
        return *crew;
    oneapi::tbb::task_group_context context;
    const CancellationRegistration stop = run.get_Token().Register([&context] { context.cancel_group_execution(); });
    OrderedReports reports(run);
    std::atomic<bool> every = true;
    const auto chunks = [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
        for (std::size_t k = range.begin(); k != range.end(); ++k) {
            if (context.is_group_execution_cancelled()) return;
            if (!reports.Run(k, [&] { return chunk(k * grain, std::min(n, (k + 1) * grain)); }))
                every.store(false, std::memory_order_relaxed);
        }
    };
    const oneapi::tbb::blocked_range<std::size_t> all(0, count, 1);
    if (affinity != nullptr)
        oneapi::tbb::parallel_for(all, chunks, *affinity, context);
    else
        oneapi::tbb::parallel_for(all, chunks, context);
    reports.Publish();
    return every.load() && !context.is_group_execution_cancelled();
}

// body(i) for i in [0, n) in chunks of `grain` indices; body answers whether
// the loop goes on: a chunk stops at the first index that answers false, as
// it would on one thread, and on the calling thread a cancelled token stops
// it before the next index.
template <class Body>
bool ChunkedFor(IPools& run, std::size_t n, std::size_t grain, const Body& body,
                LoopAffinity* affinity = nullptr)
{
    if (n <= std::max<std::size_t>(grain, 1)) {
        const CancellationToken token = run.get_Token();
        for (std::size_t i = 0; i < n; ++i)
            if (token.IsCancellationRequested() || !body(i)) return false;
        return !token.IsCancellationRequested();
    }
    return ChunkedRanges(
        run, n, grain,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (!body(i)) return false;
            return true;
        },
        affinity);
}

}  // namespace Dovrakel
