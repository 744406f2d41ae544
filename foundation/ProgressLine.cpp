/*
 * Writes a progress text at a steady interval from a thread of its own for as long as the object
 * lives. Doing sets the current step, Text puts the line together under lock_, and the destructor
 * sets ended_, wakes the thread and joins it, waiting for a write in progress.
 */
#include "foundation/ProgressLine.h"

#include <utility>

namespace Plinthos {

namespace {

std::atomic<std::int64_t> IntervalTicks{
    std::chrono::duration_cast<ProgressLine::Clock::duration>(std::chrono::seconds(5)).count()};

}  // namespace

ProgressLine::ProgressLine(std::string stage, Writer writer)
    : writer_(std::move(writer)), start_(Clock::now()), stage_(std::move(stage)), interval_(Interval())
{
    ticker_ = std::thread([this] { Run(); });
}

ProgressLine::~ProgressLine()
{
    {
        // Set under the lock, so Run cannot miss the wake-up between testing ended_ and going to
        // sleep.
        const std::lock_guard guard(lock_);
        ended_ = true;
    }
    wake_.notify_all();
    ticker_.join();
}

void ProgressLine::Doing(std::string doing, std::size_t total, std::string unit)
{
    const std::lock_guard guard(lock_);
    doing_ = std::move(doing);
    unit_ = std::move(unit);
    total_ = total;
    done_.store(0, std::memory_order_relaxed);
}

std::string ProgressLine::Text(Clock::duration elapsed) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const std::lock_guard guard(lock_);
    std::string text = stage_;
    if (!doing_.empty()) text += ", " + doing_;
    if (total_ > 0) {
        text += ": " + std::to_string(done_.load(std::memory_order_relaxed)) + " of " + std::to_string(total_);
        if (!unit_.empty()) text += " " + unit_;
    }
    return text + " (" + std::to_string(seconds) + " s)";
}

void ProgressLine::Run()
{
    std::unique_lock guard(lock_);
    Clock::time_point next = start_ + interval_;
    while (!wake_.wait_until(guard, next, [this] { return ended_; })) {
        // Text takes lock_ itself and would deadlock if it were still held; a slow writer also
        // does not hold up Doing.
        guard.unlock();
        writer_(Text(Clock::now() - start_));
        guard.lock();
        // Counted from the last due time, not from now, so writing time does not add up to a
        // drift.
        next += interval_;
    }
}

ProgressLine::Clock::duration ProgressLine::Interval()
{
    return Clock::duration(IntervalTicks.load(std::memory_order_relaxed));
}

void ProgressLine::SetInterval(Clock::duration interval)
{
    IntervalTicks.store(interval.count(), std::memory_order_relaxed);
}

}  // namespace Plinthos
