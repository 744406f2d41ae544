#pragma once
// Runs body(i) for every i in [0, n) on at most `threads` threads (the
// calling one among them), each index once, in no particular order. A body
// that writes only what belongs to its own index gives results that do not
// depend on the number of threads. With one thread, or one index, everything
// runs on the calling thread in index order. A crew the calling thread leads
// (LoopCrew.h) takes the loop when it has no more threads than asked for.

#include <cstddef>
#include <functional>

namespace Plinthos::Threading {

void ParallelFor(int threads, std::size_t n, const std::function<void(std::size_t)>& body);

// Runs body on the calling thread; while it waits in a parallel loop of its
// own, the thread takes no work from outside that loop (no other index of an
// enclosing ParallelFor).
void Isolated(const std::function<void()>& body);

// Runs body on the calling thread with at most `threads` threads for every
// parallel loop inside it, also those that take the threads of the loop they
// are called from (the calling one's when it has no more).
void OnThreads(int threads, const std::function<void()>& body);

// Runs body on the calling thread alone: every parallel loop inside it runs
// serially on this thread, and the thread takes no other work meanwhile (no
// other index of an enclosing ParallelFor).
void Serially(const std::function<void()>& body);

}  // namespace Plinthos::Threading
