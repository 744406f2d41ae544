#pragma once
// The progress line of a long stage of work: once the stage has run for an
// interval (5 s unless set otherwise), a line says what it is doing and how far
// it is, and again after every further interval, until the stage ends. A stage
// that ends within the interval writes nothing. The lines come from a thread
// of the stage's own, so a step that takes long is still seen to be running.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Plinthos {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    using Writer = std::function<void(const std::string&)>;

    // The stage begins: its clock starts and `writer` receives its lines.
    ProgressLine(std::string stage, Writer writer);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // The stage ends: no line is written after this returns.
    ~ProgressLine();

    // What the stage does now and, with a total, how many `unit` it counts (none done yet).
    void Doing(std::string doing, std::size_t total = 0, std::string unit = {});
    // `done` of the total are finished. Cheap enough for every item of a loop.
    void Done(std::size_t done) { done_.store(done, std::memory_order_relaxed); }

    // The line as it reads `elapsed` after the start: "stage, doing: 120 of 203 variables
    // (25 s)", without a total "stage, doing (25 s)", before any Doing "stage (25 s)".
    std::string Text(Clock::duration elapsed) const;

    // The interval of every stage begun after the call; tests shorten it.
    static Clock::duration Interval();
    static void SetInterval(Clock::duration interval);

private:
    void Run();

    const Writer writer_;
    const Clock::time_point start_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool ended_ = false;
    const std::string stage_;
    std::string doing_;
    std::string unit_;
    std::size_t total_ = 0;
    std::atomic<std::size_t> done_{0};
    const Clock::duration interval_;
    std::thread ticker_;
};

}  // namespace Plinthos
