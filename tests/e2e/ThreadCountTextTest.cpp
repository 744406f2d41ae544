// What a run writes does not depend on the processors it is given: the
// terminal text, the errors file and the results report of a refinement are
// the same, byte for byte apart from clock figures, on one processor, on
// four and on eight, and from one run to the next. The process is held to
// the processors by its CPU set (as `taskset` would), so the program sizes
// its thread pool as it does for a user; a machine with fewer processors
// gives the larger sets what it has.
//
// The cases: the bundled anglesite refinement, whose damped steps report
// from the parallel reflection loop; a refinement whose orientation model
// goes negative at a reflection the message names with its position
// (tests/scripts/threads/position.dvk, the pattern made by position-data.dvk);
// and a two-phase refinement whose report lists every reflection's profile
// figures (varies.dvk, on the anglesite pattern).

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Source = DOVRAKEL_SOURCE_DIR;
const fs::path Bin = fs::path(DOVRAKEL_BINARY_DIR) / "bin";

struct Case {
    const char* name;
    std::vector<std::pair<fs::path, std::string>> files;  // source, name in the work folder
    std::vector<std::string> prepare;                      // a run that writes the data, or none
    std::vector<std::string> arguments;
    std::string work;  // the script's name without ".dvk"
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Elapsed milliseconds and dates vary between runs.
std::string Masked(const std::string& text)
{
    // A stage that outlasts the progress interval writes lines whose number
    // depends on the machine's speed (a one-thread sanitizer run writes some
    // where the others write none): they go, as the clock figures do.
    std::string masked = std::regex_replace(text, std::regex("[^\\r\\n]* \\([0-9]+ s\\)\\r\\n"), "");
    masked = std::regex_replace(masked, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    masked = std::regex_replace(masked, std::regex("total time [0-9]+ms"), "total time #ms");
    return std::regex_replace(masked, std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"), "(date)");
}

std::string FileOrNone(const fs::path& path)
{
    return fs::exists(path) ? Masked(TestSupport::ReadBytes(path)) : std::string("(none)");
}

// The processors of this process, in order.
std::vector<int> Processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    return processors;
}

struct Outputs {
    std::string terminal, errors, report;
};

// The case run in a fresh folder by a process held to the first `count` processors.
Outputs RunOn(const Case& c, std::size_t count)
{
    const std::vector<int> all = Processors();
    cpu_set_t saved, held;
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof saved, &saved);
    CPU_ZERO(&held);
    for (std::size_t i = 0; i < count && i < all.size(); ++i) CPU_SET(all[i], &held);
    if (sched_setaffinity(0, sizeof held, &held) != 0) ADD_FAILURE() << "cannot hold the process to " << count;

    E2e::DovrakelRun run;
    for (const char* folder : {"HenkeASF", "Abs"})
        fs::copy(Bin / folder, fs::path(run.ProgramFolder()) / folder, fs::copy_options::recursive);
    for (const auto& [from, name] : c.files) run.WriteWorkFile(name, TestSupport::ReadBytes(from));
    if (!c.prepare.empty()) {
        const E2e::RunResult prepared = run.Run(c.prepare);
        EXPECT_EQ(prepared.exitCode, 0) << prepared.out;
    }
    const E2e::RunResult result = run.Run(c.arguments);
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const fs::path work = run.WorkFolder();
    return {Masked(result.out), FileOrNone(work / (c.work + " - Errors.txt")),
            FileOrNone(work / (c.work + " - Result.txt"))};
}

class ThreadCountText : public testing::TestWithParam<Case> {};

TEST_P(ThreadCountText, OneFourAndEightProcessorsWriteTheSameText)
{
    const Case& c = GetParam();
    const Outputs one = RunOn(c, 1);
    ASSERT_NE(one.terminal.find("Statistical factors"), std::string::npos) << one.terminal;
    for (const std::size_t count : {std::size_t{4}, std::size_t{8}, std::size_t{8}}) {
        const Outputs many = RunOn(c, count);
        EXPECT_EQ(one.terminal, many.terminal) << count << " processors";
        EXPECT_EQ(one.errors, many.errors) << count << " processors";
        EXPECT_EQ(one.report, many.report) << count << " processors";
    }
}

const fs::path Threads = Source / "tests" / "scripts" / "threads";
const fs::path Anglesite = Source / "examples" / "anglesite";

INSTANTIATE_TEST_SUITE_P(
    Refinements, ThreadCountText,
    testing::Values(Case{"Anglesite",
                         {{Anglesite / "anglesite.dvk", "anglesite.dvk"}, {Anglesite / "pbso4.xye", "pbso4.xye"}},
                         {},
                         {"anglesite.dvk", "-W", "-r", "-n"},
                         "anglesite"},
                    Case{"OrientationMessage",
                         {{Threads / "position-data.dvk", "make-data.dvk"}, {Threads / "position.dvk", "position.dvk"}},
                         {"make-data.dvk", "-I", "-n"},
                         {"position.dvk", "-W", "-n"},
                         "position"},
                    Case{"ReflectionRows",
                         {{Threads / "varies.dvk", "varies.dvk"}, {Anglesite / "pbso4.xye", "pbso4.xye"}},
                         {},
                         {"varies.dvk", "-W", "-r", "-n"},
                         "varies"}),
    CaseName);

}  // namespace
