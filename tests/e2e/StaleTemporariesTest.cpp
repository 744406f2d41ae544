// Temporary copies that a killed run left beside the files it was writing
// (the script, its backup, the errors file, the results report, the charts)
// are removed by the next run that reads the script, whether or not that run
// writes those files; other files are left alone.

#include "e2e/DovrakelRun.h"
#include "e2e/LineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Case
{
    const char* name;
    std::string script;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> written; // what the run leaves besides the data, the script and the leftovers kept
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case Cases[] = {
    {"RunThatWritesEveryFile", E2e::LineScript, {"x.dvk", "-W", "-r", "-c"}, 0,
     {"x - Chart.txt", "x - Result.txt", "x.bak"}},
    {"RunThatWritesNothing", E2e::LineScript, {"x.dvk", "-n"}, 0, {}},
    {"RunWithErrors", "a = @1\r\nfoo\r\n", {"x.dvk"}, 1, {"x - Errors.txt"}},
    {"BlankScript", " \r\n", {"x.dvk"}, 1, {}},
};

class StaleTemporaries : public ::testing::TestWithParam<Case>
{
};

TEST_P(StaleTemporaries, ARunThatReadsTheScriptRemovesThem)
{
    const Case& c = GetParam();
    const E2e::DovrakelRun run;
    run.WriteWorkFile("line.xye", E2e::LinePattern());
    run.WriteWorkFile("x.dvk", c.script);
    const std::vector<std::string> stale = {
        "x.dvk.pL2RXn.tmp",         "x.bak.DNog99.tmp",          "x - Errors.txt.k3Jd0Q.tmp",
        "x - Result.txt.8Q2FGg.tmp", "x - Chart.txt.AMLiIn.tmp", "x 12 - Chart.txt.Zz0aa1.tmp",
        "x - Chart.chart.json5.b4Rt6y.tmp", "x 2 - Chart.chart.json5.Qq1Ww2.tmp",
    };
    // Not temporaries of the files the run writes.
    const std::vector<std::string> others = {"line.xye.pL2RXn.tmp", "y.dvk.pL2RXn.tmp", "x.dvk.tmp",
                                            "x 1a - Chart.txt.AMLiIn.tmp", "x - Chart.txt.AMLiIn.tmpx"};
    for (const std::string& name : stale) run.WriteWorkFile(name, "half a file");
    for (const std::string& name : others) run.WriteWorkFile(name, "kept");

    const E2e::RunResult result = run.Run(c.arguments);
    ASSERT_EQ(result.exitCode, c.exitCode) << result.out;
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"line.xye", "x.dvk"});
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(run.WorkFolder()), expected) << result.out;
}

INSTANTIATE_TEST_SUITE_P(E2e, StaleTemporaries, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A script that is a link is rewritten where the link leads, and that is
// where its writer's leftovers are.
TEST(StaleTemporariesOfALinkedScript, AreRemovedBesideTheFileTheLinkLeadsTo)
{
    const E2e::DovrakelRun run;
    run.WriteWorkFile("line.xye", E2e::LinePattern());
    const std::string real = run.WriteRootFile("elsewhere/real.dvk", E2e::LineScript);
    fs::create_symlink(real, fs::path(run.WorkFolder()) / "x.dvk");
    run.WriteRootFile("elsewhere/real.dvk.pL2RXn.tmp", "half a file");
    run.WriteRootFile("elsewhere/other.dvk.pL2RXn.tmp", "kept");

    const E2e::RunResult result = run.Run({"x.dvk", "-n"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(Entries(run.Root() + "/elsewhere"), (std::vector<std::string>{"other.dvk.pL2RXn.tmp", "real.dvk"}));
}

}  // namespace
