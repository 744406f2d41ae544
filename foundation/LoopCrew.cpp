#include "foundation/LoopCrew.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

namespace Plinthos::Threading {

namespace {

// One loop of a crew: its indices in one block per member, each member
// taking its own block first and then what is left of the others', so that
// a loop of as many indices as the one before gives each member the same
// indices again (and what it wrote of them is still in its caches).
struct Job {
    Job(const std::function<void(std::size_t)>& body, std::size_t n, std::size_t members)
        : body(body), n(n), blocks(members)
    {
        for (std::size_t m = 0; m < members; ++m) {
            blocks[m].next.store(n * m / members, std::memory_order_relaxed);
            blocks[m].end = n * (m + 1) / members;
        }
    }

    struct alignas(64) Block {
        std::atomic<std::size_t> next{0};
        std::size_t end = 0;
    };

    const std::function<void(std::size_t)>& body;
    const std::size_t n;
    std::vector<Block> blocks;
    alignas(64) std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
};

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Runs the indices member m takes: its block, then the others'. After a
// body threw, the indices left are taken without running them.
void Work(Job& job, std::size_t m)
{
    const std::size_t members = job.blocks.size();
    for (std::size_t k = 0; k < members; ++k) {
        Job::Block& block = job.blocks[(m + k) % members];
        for (std::size_t i; (i = block.next.fetch_add(1, std::memory_order_relaxed)) < block.end;) {
            if (!job.failed.load(std::memory_order_relaxed)) {
                try {
                    job.body(i);
                } catch (...) {
                    const std::lock_guard guard(job.errorLock);
                    if (!job.error) job.error = std::current_exception();
                    job.failed.store(true, std::memory_order_relaxed);
                }
            }
        }
    }
}

}  // namespace

struct LoopCrew::State {
    explicit State(std::size_t members) : members(members) {}
    const std::size_t members;  // the leader and its helpers
    // The loop under way, none between loops; `posted` counts the loops.
    std::atomic<Job*> current{nullptr};
    std::atomic<std::uint64_t> posted{0};
    std::atomic<int> inJob{0};  // helpers between taking `current` and leaving it
    std::vector<std::atomic<bool>> taken = std::vector<std::atomic<bool>>(members);  // member indices in use
    std::atomic<bool> stop{false};
    std::atomic<int> sleepers{0};  // helpers asleep until `posted` moves
    bool inLoop = false;  // the leader's
    oneapi::tbb::task_group helpers;
};

namespace {

// How long a helper with no loop to take spins before it sleeps: longer than
// the leader's stretches between the loops of one pattern, and than most
// between one try of a step and the next.
constexpr std::chrono::microseconds SpinTime{200};

// Posts a loop, or the end, to the helpers.
void Post(LoopCrew::State& crew)
{
    crew.posted.fetch_add(1, std::memory_order_seq_cst);
    if (crew.sleepers.load(std::memory_order_seq_cst) > 0) crew.posted.notify_all();
}

thread_local LoopCrew::State* led = nullptr;
thread_local bool helping = false;

// A helper's life: it takes part in every loop the leader posts until the
// crew ends. A helper task run by the leader (while it waits on the pool) or
// by a helper (inside a body) has nothing to do.
void Help(LoopCrew::State& crew)
{
    if (helping || led != nullptr) return;
    // The worker's slot in the arena when it is free, as loop to loop and
    // crew to crew a worker tends to keep its slot: a block of indices then
    // stays with the thread whose caches hold what it wrote of them.
    const auto claim = [&](std::size_t m) { return m >= 1 && m < crew.members && !crew.taken[m].exchange(true); };
    std::size_t m = static_cast<std::size_t>(std::max(0, oneapi::tbb::this_task_arena::current_thread_index()));
    if (!claim(m)) {
        m = 1;
        while (m < crew.members && !claim(m)) ++m;
        if (m >= crew.members) return;
    }
    helping = true;
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = 0;
    Clock::time_point idle = Clock::now();
    unsigned spins = 0;
    while (!crew.stop.load(std::memory_order_acquire)) {
        const std::uint64_t posted = crew.posted.load(std::memory_order_acquire);
        if (posted == seen) {
            // A while spinning, then asleep until the next loop: a leader in
            // a long serial stretch leaves the processors to whoever needs them.
            if (++spins % 64 != 0 || Clock::now() - idle < SpinTime) {
                Pause();
                continue;
            }
            crew.sleepers.fetch_add(1, std::memory_order_seq_cst);
            crew.posted.wait(seen, std::memory_order_seq_cst);
            crew.sleepers.fetch_sub(1, std::memory_order_seq_cst);
            continue;
        }
        crew.inJob.fetch_add(1, std::memory_order_seq_cst);
        if (Job* job = crew.current.load(std::memory_order_seq_cst)) Work(*job, m);
        crew.inJob.fetch_sub(1, std::memory_order_seq_cst);
        seen = posted;
        idle = Clock::now();
        spins = 0;
    }
    helping = false;
}

}  // namespace

LoopCrew::LoopCrew(int threads)
{
    if (led != nullptr || helping) return;
    const int members = std::min(threads, oneapi::tbb::this_task_arena::max_concurrency());
    if (members < 2) return;
    state_ = std::make_unique<State>(static_cast<std::size_t>(members));
    led = state_.get();
    State* crew = state_.get();
    try {
        for (int k = 1; k < members; ++k) crew->helpers.run([crew] { Help(*crew); });
    } catch (...) {
        // A crew short of helpers works as well: the others take their blocks.
    }
}

LoopCrew::~LoopCrew()
{
    if (!state_) return;
    state_->stop.store(true, std::memory_order_seq_cst);
    Post(*state_);
    // The helper tasks no worker took run here, and return at once.
    state_->helpers.wait();
    led = nullptr;
}

namespace {

// The crew the calling thread leads when it takes a loop, else none. An arena
// of fewer threads than the crew (a serial stretch) runs its loops itself.
LoopCrew::State* FreeCrew()
{
    if (led == nullptr || led->inLoop) return nullptr;
    if (static_cast<std::size_t>(oneapi::tbb::this_task_arena::max_concurrency()) < led->members) return nullptr;
    return led;
}

}  // namespace

bool LeadsCrew() { return FreeCrew() != nullptr; }

bool CrewFor(std::size_t n, const std::function<void(std::size_t)>& body)
{
    LoopCrew::State* crew = FreeCrew();
    if (crew == nullptr) return false;
    if (n == 0) return true;
    Job job(body, n, crew->members);
    crew->inLoop = true;
    crew->current.store(&job, std::memory_order_seq_cst);
    Post(*crew);
    Work(job, 0);
    // Every index is taken. No helper takes the loop from here on; once those
    // that took it have left it, its bodies are done.
    crew->current.store(nullptr, std::memory_order_seq_cst);
    while (crew->inJob.load(std::memory_order_seq_cst) != 0) Pause();
    crew->inLoop = false;
    if (job.error) std::rethrow_exception(job.error);
    return true;
}

}  // namespace Plinthos::Threading
