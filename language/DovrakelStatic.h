#pragma once
// The one process-wide stopwatch that every timing line reads.

#include <chrono>
#include <cstdint>

namespace Dovrakel::Basic
{

// A monotonic stopwatch started at construction and never stopped or reset; read-only, so any
// thread may read it at any time.
class RunningStopwatch
{
public:
    using Clock = std::chrono::steady_clock;

    RunningStopwatch() : start_(Clock::now()) {}

    Clock::duration Elapsed() const { return Clock::now() - start_; }
    // Whole milliseconds since the start (truncated).
    std::int64_t ElapsedMilliseconds() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count();
    }

private:
    Clock::time_point start_;
};

class DovrakelStatic
{
public:
    // Started on the first call; a duration is the difference of two readings.
    static const RunningStopwatch& Stopwatch();
};

}  // namespace Dovrakel::Basic
