#pragma once
// The parallel loops of a run.
//
// CancellableFor runs body(i) for every i in [0, n) on the pool of the
// calling arena, or on the crew the calling thread leads (foundation/
// LoopCrew.h), bound to the run's cancellation token; body answers whether
// the loop goes on. Each iteration keeps its reports apart (ReportJournal.h)
// and sees the run as it stood when the loop began, with its own reports
// added; once the loop is over the reports are handed to the run in index
// order, up to and including those of the first iteration that answered
// false. The reports of a later iteration are dropped: a loop run in index
// order on one thread would have stopped before it. Every iteration runs
// whatever the others report, so what the loop leaves behind (its reports
// and the objects its iterations wrote) does not depend on the number of
// threads or on the order in which they took the iterations. A cancelled
// token starts no further iteration and ends the loop without a word.
//
// SearchFor is the loop of a search: no further iteration starts once one
// answers true. Its bodies report nothing.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include "foundation/LoopCrew.h"
#include "language/CancellationToken.h"
#include "language/IPools.h"
#include "language/ReportJournal.h"

namespace Dovrakel {

// The reports of the iterations of one loop, each kept in a journal of its
// own while it runs (Run, on any thread) and handed to the run in index order
// once the loop is over (Publish, on the thread that runs the loop).
class OrderedReports {
public:
    explicit OrderedReports(IPools& run) : run_(run) {}
    OrderedReports(const OrderedReports&) = delete;
    OrderedReports& operator=(const OrderedReports&) = delete;
    // A loop left by an exception still hands over what its iterations reported.
    ~OrderedReports()
    {
        try {
            Publish();
        } catch (...) {
        }
    }

    // body() as iteration `index`; answers what body answers.
    template <class Body>
    bool Run(std::size_t index, const Body& body)
    {
        ReportJournal journal;
        bool goesOn = true;
        {
            const JournalScope scope(run_, journal);
            goesOn = body();
        }
        if (!goesOn) {
            std::size_t first = firstStop_.load(std::memory_order_relaxed);
            while (index < first && !firstStop_.compare_exchange_weak(first, index, std::memory_order_relaxed)) {
            }
        }
        if (!journal.Empty()) {
            const std::lock_guard guard(lock_);
            kept_.emplace_back(index, std::move(journal));
        }
        return goesOn;
    }

    // Hands the kept reports to the run, iteration by iteration in index
    // order, up to the first iteration whose body answered false.
    void Publish()
    {
        std::vector<std::pair<std::size_t, ReportJournal>> kept;
        {
            const std::lock_guard guard(lock_);
            kept.swap(kept_);
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t last = firstStop_.load(std::memory_order_relaxed);
        for (auto& [index, journal] : kept) {
            if (index > last) break;
            run_.PublishJournal(journal);
        }
    }

private:
    IPools& run_;
    std::mutex lock_;
    std::vector<std::pair<std::size_t, ReportJournal>> kept_;
    std::atomic<std::size_t> firstStop_{std::numeric_limits<std::size_t>::max()};
};

// The loop of CancellableFor on the crew the calling thread leads, answering
// as CancellableFor; nothing, running nothing, when it leads none that takes loops.
template <class Body>
std::optional<bool> CrewCancellableFor(IPools& run, std::size_t n, const Body& body)
{
    if (!Plinthos::Threading::LeadsCrew()) return std::nullopt;
    const CancellationToken token = run.get_Token();
    OrderedReports reports(run);
    std::atomic<bool> all = true;
    Plinthos::Threading::CrewFor(n, [&](std::size_t i) {
        if (token.IsCancellationRequested()) return;
        if (!reports.Run(i, [&] { return body(i); })) all.store(false, std::memory_order_relaxed);
    });
    reports.Publish();
    return all.load() && !token.IsCancellationRequested();
}

// Answers whether no iteration answered false and the token was not cancelled.
template <class Body>
bool CancellableFor(IPools& run, std::size_t n, const Body& body)
{
    if (n == 0) return true;
    if (n > 1)
        if (const std::optional<bool> crew = CrewCancellableFor(run, n, body)) return *crew;
    oneapi::tbb::task_group_context context;
    const CancellationRegistration stop = run.get_Token().Register([&context] { context.cancel_group_execution(); });
    OrderedReports reports(run);
    std::atomic<bool> all = true;
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<std::size_t>(0, n),
        [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                if (context.is_group_execution_cancelled()) return;
                if (!reports.Run(i, [&] { return body(i); })) all.store(false, std::memory_order_relaxed);
            }
        },
        context);
    reports.Publish();
    return all.load() && !context.is_group_execution_cancelled();
}

// found(i) for i in [0, n) until one answers true or the run's token is
// cancelled; answers whether one answered true.
template <class Found>
bool SearchFor(const IPools& run, std::size_t n, const Found& found)
{
    if (n == 0) return false;
    oneapi::tbb::task_group_context context;
    const CancellationRegistration stop = run.get_Token().Register([&context] { context.cancel_group_execution(); });
    std::atomic<bool> answer = false;
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<std::size_t>(0, n),
        [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                if (context.is_group_execution_cancelled()) return;
                if (found(i)) {
                    answer.store(true, std::memory_order_relaxed);
                    context.cancel_group_execution();
                    return;
                }
            }
        },
        context);
    return answer.load();
}

// The stop test of the calculation loops: a cancelled optimisation, or an
// error recorded in the run while its token is not cancelled (a cancelled
// token ends the loop by itself, without a word).
inline bool RunGoesOn(const IPools& run, const CancellationToken& token)
{
    return !(run.get_isCancelOptimiation() || (run.get_IsCancel() && !token.IsCancellationRequested()));
}

}  // namespace Dovrakel
