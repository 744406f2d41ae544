#pragma once
// How many of the run's threads a refinement cycle uses, on a host that takes
// its processors back.
//
// A virtual machine's processors run only while the host lets them; the time
// one waits is stolen (Plinthos::ProcessorTicks). The threads of a parallel
// loop wait for each other at its end, so a loop lasts as long as its most
// delayed thread, and the threads that wait spin on processors the host then
// counts against the machine. Measured on the anglesite example with about
// two fifths of eight processors' time stolen: eight threads took 2.5 to 4
// times as long as one thread, four threads (a quarter stolen) one to two times.
//
// The governor reads the steal of the run's processors over its cycles. When
// more than HighSteal of the time they asked to run was stolen, the cycles
// that follow take half the threads (one at least); when less than LowSteal
// was, twice as many, up to the run's own. A reading counts once its
// processors asked for MinTicks ticks or more (it takes in the cycles since
// the last one counted), so that a short cycle of a few ticks decides nothing.
// On a host that steals nothing, every cycle takes the run's threads. The
// marks are where the example's runs parted: with up to 38 % stolen, eight
// threads were still faster than four (0.52-0.65 s against 0.72-0.75 s);
// with 44 % stolen in the first reading, four took 0.75 s where eight took
// 1.44 s and one thread 1.24 s. Four threads then had 5-22 % stolen.
//
// Which threads compute what never changes a number: the cycles give the
// same values, uncertainties and lines on any count, and so in any sequence
// of counts.

#include <cstdint>

#include "foundation/ProcessorSteal.h"

namespace Dovrakel::Objects::Refinement {

class ThreadGovernor {
public:
    static constexpr double HighSteal = 0.40;
    static constexpr double LowSteal = 0.15;
    static constexpr std::uint64_t MinTicks = 40;

    // Governs a run of `threads` threads (one: nothing to govern).
    explicit ThreadGovernor(int threads = 1) : all_(threads < 1 ? 1 : threads), threads_(all_) {}

    // The threads of the next cycle.
    int Threads() const { return threads_; }
    // What the run's processors had stolen over the last cycle.
    void Observe(const Plinthos::ProcessorTicks& cycle);

private:
    int all_;
    int threads_;
    Plinthos::ProcessorTicks pending_;  // the cycles since the last reading that counted
};

}  // namespace Dovrakel::Objects::Refinement
