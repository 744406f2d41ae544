#pragma once
// How much of the processors' time the machine's host took back: the steal
// ticks of a virtual machine's processors, against the ticks they were busy
// or stolen (/proc/stat). A host that shares its processors among machines
// runs a virtual processor only part of the time it asks to run; the time it
// waits is stolen. Idle ticks are left out: a processor nobody asks to run
// has nothing stolen.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace Plinthos {

struct ProcessorTicks {
    std::uint64_t stolen = 0;
    std::uint64_t wanted = 0;  // busy (user, nice, system, interrupts) and stolen

    // What was added since `before` (nothing where a count went back).
    ProcessorTicks operator-(const ProcessorTicks& before) const
    {
        return {stolen > before.stolen ? stolen - before.stolen : 0,
                wanted > before.wanted ? wanted - before.wanted : 0};
    }
};

// The ticks of `processors` summed (all the machine's when it is empty), as
// /proc/stat below `root` gives them; none when it cannot be read.
std::optional<ProcessorTicks> ReadProcessorTicks(const std::vector<int>& processors,
                                                 const std::filesystem::path& root = {});

// The processors this process may run on (its affinity mask); none when the
// mask cannot be read.
std::vector<int> AffinityProcessors();

// The ticks of the processors this process may run on, now: what
// ReadProcessorTicks gives for them, or what a TestTicks gives while it lives.
std::optional<ProcessorTicks> CurrentProcessorTicks();

class TestTicks {
public:
    explicit TestTicks(std::function<ProcessorTicks()> source);
    ~TestTicks();
    TestTicks(const TestTicks&) = delete;
    TestTicks& operator=(const TestTicks&) = delete;
};

}  // namespace Plinthos
