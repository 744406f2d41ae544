// Temporary copies that a killed run left beside the files it was writing
// (the script, its backup, the results report, the chart) are removed by
// the next run that writes those files; other files are left alone.

#include "e2e/DovrakelRun.h"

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

TEST(StaleTemporaries, ARunRemovesThoseOfTheFilesItWrites)
{
    const E2e::DovrakelRun run;
    std::string pattern;
    // A line with some scatter: a perfect fit would give no report to write.
    for (int i = 0; i <= 20; ++i)
        pattern += std::to_string(10 + i) + " " + std::to_string(5 + 2 * i + i % 3) + " 1\r\n";
    run.WriteWorkFile("line.xye", pattern);
    run.WriteWorkFile("x.dvk", "a = @1\r\nb = @1\r\nDATA \"line.xye\"\r\n    POLYNOMIAL a b\r\n");
    const std::vector<std::string> stale = {"x.dvk.pL2RXn.tmp", "x.bak.DNog99.tmp", "x - Result.txt.8Q2FGg.tmp",
                                            "x - Chart.txt.AMLiIn.tmp"};
    // Not temporaries of the files the run writes.
    const std::vector<std::string> others = {"line.xye.pL2RXn.tmp", "y.dvk.pL2RXn.tmp", "x.dvk.tmp"};
    for (const std::string& name : stale) run.WriteWorkFile(name, "half a file");
    for (const std::string& name : others) run.WriteWorkFile(name, "kept");

    const E2e::RunResult result = run.Run({"x.dvk", "-W", "-r", "-c"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"line.xye", "x - Chart.txt", "x - Result.txt", "x.bak", "x.dvk"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(run.WorkFolder()), expected) << result.out;
}

}  // namespace
