#pragma once
// The parallel loop of a run: body(i) for i in [0, n) on the pool of the
// calling arena, bound to the run's cancellation token. body answers whether
// the loop goes on; once one answers false, or the token is cancelled, no
// further iteration starts (those running finish). Answers whether every
// iteration ran.

#include <cstddef>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include "language/CancellationToken.h"
#include "language/IPools.h"

namespace Dovrakel {

template <class Body>
bool CancellableFor(const IPools& run, std::size_t n, const Body& body)
{
    if (n == 0) return true;
    oneapi::tbb::task_group_context context;
    const CancellationRegistration stop = run.get_Token().Register([&context] { context.cancel_group_execution(); });
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<std::size_t>(0, n),
        [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                if (context.is_group_execution_cancelled()) return;
                if (!body(i)) {
                    context.cancel_group_execution();
                    return;
                }
            }
        },
        context);
    return !context.is_group_execution_cancelled();
}

// The stop test of the calculation loops: a cancelled optimisation, or an
// error recorded in the run while its token is not cancelled (a cancelled
// token ends the loop by itself, without a word).
inline bool RunGoesOn(const IPools& run, const CancellationToken& token)
{
    return !(run.get_isCancelOptimiation() || (run.get_IsCancel() && !token.IsCancellationRequested()));
}

}  // namespace Dovrakel
