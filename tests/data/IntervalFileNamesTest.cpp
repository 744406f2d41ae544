// Intervals of one simulation that name the same file: the run is refused
// before any of them is written, since the later interval would overwrite
// the earlier one's points.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/ScriptRun.h"

namespace {

using TestSupport::ScriptRun;

struct SameNameCase {
    std::string name;
    std::string word;       // SIMULATION or DATASIMULATION
    std::string intervals;  // the INTERVAL lines of the block
    std::string detail;     // the expected 2500 detail, empty when accepted
};

// A failing case reads as its name.
void PrintTo(const SameNameCase& c, std::ostream* os) { *os << c.name; }

class IntervalFileNames : public ::testing::TestWithParam<SameNameCase> {};

TEST_P(IntervalFileNames, RepeatedNamesAreRefusedBeforeAnyFileIsWritten)
{
    const SameNameCase& c = GetParam();
    ScriptRun run;
    run.Execute(c.word + "\n" + c.intervals + "    RADIATION 1.54 1\n    POLYNOMIAL 10\n");
    std::vector<std::string> errors;
    for (const auto& error : run.Errors())
        errors.push_back(std::to_string(error.Code) + "@" + std::to_string(error.Line) + " " + error.Object + " " +
                         error.Detail);
    if (c.detail.empty()) {
        EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
        return;
    }
    EXPECT_EQ(errors, std::vector<std::string>{"2500@1 " + c.word + " " + c.detail});
    for (const char* file : {"a.xye", "b.xye", "c.xye", "d.xye"})
        EXPECT_FALSE(std::filesystem::exists(run.work.Path() / file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, IntervalFileNames,
    ::testing::Values(
        SameNameCase{"SimulationTwoOfOneName", "SIMULATION",
                     "    INTERVAL 10 20 0.1 \"a.xye\"\n    INTERVAL 20 30 0.1 \"a.xye\"\n",
                     "Intervals with same file names: a.xye"},
        // The default name counts as written.
        SameNameCase{"SimulationDefaultNameTwice", "SIMULATION",
                     "    INTERVAL 10 20 0.1\n    INTERVAL 20 30 0.1 \"data.xye\"\n",
                     "Intervals with same file names: data.xye"},
        // Names in order of first occurrence, each once, " or " before the last.
        SameNameCase{"SimulationThreeRepeatedNames", "SIMULATION",
                     "    INTERVAL 10 20 0.1 \"b.xye\"\n    INTERVAL 20 30 0.1 \"a.xye\"\n"
                     "    INTERVAL 30 40 0.1 \"b.xye\"\n    INTERVAL 40 50 0.1 \"c.xye\"\n"
                     "    INTERVAL 50 60 0.1 \"a.xye\"\n    INTERVAL 60 70 0.1 \"b.xye\"\n"
                     "    INTERVAL 70 80 0.1 \"c.xye\"\n",
                     "Intervals with same file names: b.xye; a.xye or c.xye"},
        // Names are compared as written, letter case included.
        SameNameCase{"SimulationNamesDifferingInCase", "SIMULATION",
                     "    INTERVAL 10 20 0.1 \"a.xye\"\n    INTERVAL 20 30 0.1 \"A.xye\"\n", ""}),
    [](const auto& info) { return info.param.name; });

TEST(IntervalFileNames, DataSimulationIsRefusedAlike)
{
    ScriptRun run;
    run.Execute("DATASIMULATION\n    INTERVAL 10 20 0.1 \"a.xye\"\n    INTERVAL 30 40 0.1 \"b.xye\"\n"
                "    INTERVAL 20 30 0.1 \"a.xye\"\n    POLYNOMIAL 10\n");
    ASSERT_EQ(run.Errors().size(), 1u);
    EXPECT_EQ(run.Errors()[0].Code, 2500);
    EXPECT_EQ(run.Errors()[0].Line, 1);
    EXPECT_EQ(run.Errors()[0].Detail, "Intervals with same file names: a.xye");
    EXPECT_FALSE(std::filesystem::exists(run.work.Path() / "a.xye"));
    EXPECT_FALSE(std::filesystem::exists(run.work.Path() / "b.xye"));
}

}  // namespace
