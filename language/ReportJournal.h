#pragma once
// The reports of one iteration of a parallel loop, kept apart from the run
// until the loop is over and then handed to it in the loop's index order, so
// that what a loop reports does not depend on the number of threads or on
// the order in which they took the iterations.
//
// While a JournalScope is open on a thread, every report that thread makes
// to the scope's run (an error, a node error, a problem variable or node
// problem, a cancelled optimisation, a terminal line) is recorded in the
// scope's journal instead of changing the run, and the thread sees the run as
// it stood plus those reports: the cancellation tests, the error count and
// the problem-variable list answer as they would have had the reports been
// made. IPools::PublishJournal later makes the recorded calls again, in the
// order they were made, as calls to the run (or into the journal that the
// publishing thread has open on it, when loops nest), so every rule of the
// run (duplicates dropped, an error charged to the first report that blames a
// variable) acts in the order of the indices, as it would in a loop run on
// one thread.
//
// A journal belongs to one iteration and is written by the one thread that
// runs it; it needs no lock. OrderedReports (CancellableFor.h) opens one per
// iteration. A parallel loop of another kind must report nothing: a thread
// waiting inside an iteration may take one of its tasks, whose reports would
// then go to that iteration's journal.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "language/Error.h"

namespace Dovrakel {

class IPools;
class Pools;

namespace Math::Nodes {
class Variable;
}

class ReportJournal {
public:
    ReportJournal() = default;
    ReportJournal(ReportJournal&&) noexcept = default;
    ReportJournal& operator=(ReportJournal&&) noexcept = default;
    ReportJournal(const ReportJournal&) = delete;
    ReportJournal& operator=(const ReportJournal&) = delete;

    // No report was recorded.
    bool Empty() const { return calls_.empty(); }

    // The journal the calling thread has open on `run`; null when none.
    static ReportJournal* Of(const IPools* run);

    // What the journal open on the calling thread makes of the run's
    // cancellation, for the cancellation tests of every inner loop: 0 when
    // it changes nothing (no journal, or one without an error or a
    // cancellation), else ViewError and the ViewOptimization bits.
    static constexpr std::uint32_t ViewError = 1, ViewOptimizationSet = 2, ViewOptimizationCancelled = 4;
    static std::uint32_t View(const IPools* run);

private:
    friend class Pools;
    friend class JournalScope;

    // The calls recorded, in the order they were made: each is made again on
    // the run at publication.
    std::vector<std::function<void(IPools&)>> calls_;
    // What the calls did, as the iteration itself sees the run.
    std::vector<Error> errors_;
    std::vector<Math::Nodes::Variable*> problems_;
    std::optional<bool> cancelOptimization_;
    // Inside a recorded call: what it does besides is part of that call.
    std::int32_t depth_ = 0;

    // Changes the view bits of the journal open on the calling thread.
    static void SetView(std::uint32_t set, std::uint32_t clear);
    // The view bits of what the journal holds.
    std::uint32_t ViewOfContents() const;

    // Marks the journal busy with a recorded call for as long as it lives;
    // nothing without a journal.
    class Busy {
    public:
        explicit Busy(ReportJournal* journal) : journal_(journal)
        {
            if (journal_ != nullptr) ++journal_->depth_;
        }
        ~Busy()
        {
            if (journal_ != nullptr) --journal_->depth_;
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        ReportJournal* journal_;
    };

};

namespace Detail {
// The journal a thread has open, the run it is open on, and the view bits
// of its reports (ReportJournal::View), kept beside it so that the tests
// read one word when they change nothing.
struct JournalSlot {
    const IPools* run = nullptr;
    ReportJournal* journal = nullptr;
    std::uint32_t view = 0;
};
inline thread_local JournalSlot openJournal;
}  // namespace Detail

inline ReportJournal* ReportJournal::Of(const IPools* run)
{
    const Detail::JournalSlot& open = Detail::openJournal;
    return open.run == run && run != nullptr ? open.journal : nullptr;
}

inline std::uint32_t ReportJournal::View(const IPools* run)
{
    const Detail::JournalSlot& open = Detail::openJournal;
    return open.view != 0 && open.run == run ? open.view : 0;
}

inline void ReportJournal::SetView(std::uint32_t set, std::uint32_t clear)
{
    Detail::openJournal.view = (Detail::openJournal.view & ~clear) | set;
}

inline std::uint32_t ReportJournal::ViewOfContents() const
{
    std::uint32_t view = errors_.empty() ? 0 : ViewError;
    if (cancelOptimization_) view |= ViewOptimizationSet | (*cancelOptimization_ ? ViewOptimizationCancelled : 0);
    return view;
}

// Opens `journal` on `run` for the calling thread for as long as it lives,
// and gives back the journal that was open before (loops nest, and a thread
// waiting in a nested loop may take an iteration of another).
class JournalScope {
public:
    JournalScope(const IPools& run, ReportJournal& journal) : previous_(Detail::openJournal)
    {
        Detail::openJournal = {&run, &journal, journal.ViewOfContents()};
    }
    ~JournalScope() { Detail::openJournal = previous_; }
    JournalScope(const JournalScope&) = delete;
    JournalScope& operator=(const JournalScope&) = delete;

private:
    Detail::JournalSlot previous_;
};

}  // namespace Dovrakel
