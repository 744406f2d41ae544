#pragma once
// Runs body(i) for every i in [0, n) on at most `threads` threads (the
// calling one among them), each index once, in no particular order. A body
// that writes only what belongs to its own index gives results that do not
// depend on the number of threads. With one thread, or one index, everything
// runs on the calling thread in index order.

#include <cstddef>
#include <functional>

namespace Plinthos::Threading {

void ParallelFor(int threads, std::size_t n, const std::function<void(std::size_t)>& body);

}  // namespace Plinthos::Threading
