/*
 * Adds up the stolen and wanted ticks of chosen processors from /proc/stat. CurrentProcessorTicks
 * asks the test source first, under sourceLock, and otherwise reads the file for the processors in
 * the affinity mask. The kernel's counts are running totals, so the use over a period is the
 * difference of two readings.
 */
#include "foundation/ProcessorSteal.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "foundation/NumberParse.h"

namespace Plinthos {

namespace {

std::mutex sourceLock;
std::function<ProcessorTicks()> testSource;  // empty while no TestTicks lives

}  // namespace

std::optional<ProcessorTicks> ReadProcessorTicks(const std::vector<int>& processors, const std::filesystem::path& root)
{
    std::ifstream in(root.empty() ? std::filesystem::path("/proc/stat") : root / "proc/stat");
    if (!in) return std::nullopt;
    ProcessorTicks ticks;
    std::size_t found = 0;
    for (std::string line; std::getline(in, line);) {
        // cpuN user nice system idle iowait irq softirq steal guest guest_nice
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        // Only numbered lines get here: the "cpu" line with the machine's totals would count every
        // processor twice.
        std::istringstream words(line);
        std::string name;
        words >> name;
        const std::optional<std::uint64_t> number =
            Numbers::ParseExactInteger<std::uint64_t>(std::string_view(name).substr(3));
        if (!number) continue;
        if (!processors.empty() &&
            std::find(processors.begin(), processors.end(), static_cast<int>(*number)) == processors.end())
            continue;
        // Reading stops at steal, since guest time is already part of user and nice. A line with
        // fewer fields fails the whole reading rather than giving a partial sum.
        std::uint64_t field[8] = {};
        for (std::uint64_t& value : field) {
            std::string word;
            if (!(words >> word)) return std::nullopt;
            const std::optional<std::uint64_t> parsed = Numbers::ParseExactInteger<std::uint64_t>(word);
            if (!parsed) return std::nullopt;
            value = *parsed;
        }
        const std::uint64_t stolen = field[7];
        ticks.stolen += stolen;
        // Fields 3 and 4, idle and iowait, stay out: "100 0 50 800 20 0 5 25" adds 180 wanted, 25
        // of them stolen.
        ticks.wanted += field[0] + field[1] + field[2] + field[5] + field[6] + stolen;
        ++found;
    }
    if (found == 0) return std::nullopt;
    return ticks;
}

std::vector<int> AffinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // An empty list on failure makes ReadProcessorTicks sum all processors.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    return processors;
}

std::optional<ProcessorTicks> CurrentProcessorTicks()
{
    {
        const std::lock_guard guard(sourceLock);
        // The source runs with sourceLock held, so it must not call CurrentProcessorTicks or
        // create or destroy a TestTicks.
        if (testSource) return testSource();
    }
    return ReadProcessorTicks(AffinityProcessors());
}

TestTicks::TestTicks(std::function<ProcessorTicks()> source)
{
    const std::lock_guard guard(sourceLock);
    testSource = std::move(source);
}

TestTicks::~TestTicks()
{
    const std::lock_guard guard(sourceLock);
    testSource = nullptr;
}

}  // namespace Plinthos
