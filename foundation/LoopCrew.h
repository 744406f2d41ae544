#pragma once
// A crew for a stretch of short parallel loops that follow each other
// closely, such as those of one calculated pattern.
//
// A loop of the pool wakes the pool's sleeping workers, and the last of them
// starts tens of microseconds after the loop: for a loop of a hundred
// microseconds that is most of the gain of the threads. While a LoopCrew
// lives on a thread (its leader), threads - 1 of the pool's workers stay
// with it as helpers, each a task of the pool that waits for the leader's
// next loop spinning, and sleeps only when none comes for a while; CrewFor
// shares a loop between the leader and them, and the helpers go back to the
// pool when the crew ends. So a crew holds its threads for its whole life:
// keep it to work that is mostly loops.
//
// A crew on a thread that leads one already, or that helps one, is none.
// A loop inside a crew's loop (a body that runs a loop) is no crew loop: it
// runs as it would without the crew.

#include <cstddef>
#include <functional>
#include <memory>

namespace Plinthos::Threading {

class LoopCrew {
public:
    explicit LoopCrew(int threads);
    ~LoopCrew();
    LoopCrew(const LoopCrew&) = delete;
    LoopCrew& operator=(const LoopCrew&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Runs body(i) for every i in [0, n) on the crew the calling thread leads,
// itself among them, each index once, in no particular order, and answers
// true; answers false, running nothing, when the thread leads no crew or its
// crew is in a loop already. What a body throws ends the loop once the
// bodies under way are done (no further index starts) and is thrown here.
bool CrewFor(std::size_t n, const std::function<void(std::size_t)>& body);

// Whether the calling thread leads a crew that takes loops (it is in none of the crew's loops):
// a loop whose bodies run loops of their own is better run one body after another, each body's
// loops on the crew.
bool LeadsCrew();

}  // namespace Plinthos::Threading
