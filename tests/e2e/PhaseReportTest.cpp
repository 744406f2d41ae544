// End-to-end run of the results command (-r) over a pattern with a silicon
// phase: the report lists the phase and its reflection rows from the largest
// d down, with the relative intensities of an independent structure-factor
// reference.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// 2θ from 10° to 80° in steps of 0.01°, every count 100.
std::string Pattern()
{
    std::string text;
    char line[32];
    for (int i = 0; i <= 7000; ++i) {
        std::snprintf(line, sizeof line, "%.2f 100\r\n", 10.0 + i * 0.01);
        text += line;
    }
    return text;
}

// The tab-separated cells of the report's reflection rows.
std::vector<std::vector<std::string>> ReflectionRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("\t\t", 0) != 0 || line.size() < 3 || line[2] < '0' || line[2] > '9') continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::istringstream split(line.substr(2));
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(PhaseReport, SiliconRowsAreWrittenInOrderOfSpacing)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", TestSupport::ReadBytes(fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "scripts" /
                                                      "results" / "silicon.dvk"));
    run.WriteWorkFile("a.xye", Pattern());
    const E2e::RunResult result = run.Run({"x.dvk", "-r"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const fs::path report = fs::path(run.WorkFolder()) / "x - Result.txt";
    ASSERT_TRUE(fs::exists(report)) << result.out;
    const std::string text = TestSupport::ReadBytes(report);
    EXPECT_NE(text.find("\tLabel Phase: Phase 1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tTotal reflections: 5\r\n"), std::string::npos) << text;

    // Index, user mark, h, k, l, … IRelative in column 15.
    const struct {
        const char* index;
        const char* hkl;
        double relative;
    } expected[] = {{"1", "111", 100.0}, {"2", "220", 67.07}, {"3", "311", 39.93}, {"4", "400", 10.70},
                    {"5", "331", 16.19}};
    const auto rows = ReflectionRows(text);
    ASSERT_EQ(rows.size(), 5u) << text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_GE(rows[i].size(), 16u) << i;
        EXPECT_EQ(rows[i][0], expected[i].index);
        EXPECT_EQ(rows[i][1], " ");
        EXPECT_EQ(rows[i][2] + rows[i][3] + rows[i][4], expected[i].hkl);
        EXPECT_NEAR(std::stod(rows[i][15]), expected[i].relative, 0.01) << i;
    }
}

}  // namespace
