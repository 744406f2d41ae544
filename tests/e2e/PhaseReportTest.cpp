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

// Three phases whose volumes add: the mixture's density is 1 / sum(w_i / rho_i) over the weight
// fractions, not their weighted mean of the densities (3.4106 here). Without Polarization and
// MonochromatorTwoTheta each phase is named once as drawn without a Lorentz-polarisation factor.
const char* MixtureScript(const char* instrument)
{
    static std::string text;
    text = std::string("EXPERIMENTAL \"a.xye\"\n") + instrument +
           "    RADIATION 1.5406 1\n"
           "    GAUSS 0.1\n"
           "    PHASE \"Si\"\n"
           "        Scale 0.001\n"
           "        CELL \"F D -3 M:2\" 5.431\n"
           "            SI 0.125 0.125 0.125 1 0.005\n"
           "    PHASE \"MgO\"\n"
           "        Scale 0.003\n"
           "        CELL \"F M -3 M\" 4.212\n"
           "            MG 0 0 0 1 0.005\n"
           "            O 0.5 0.5 0.5 1 0.005\n"
           "    PHASE \"ZnO\"\n"
           "        Scale 0.002\n"
           "        CELL \"P 63 M C\" 3.25 5.207\n"
           "            ZN 0.3333 0.6667 0 1 0.005\n"
           "            O 0.3333 0.6667 0.382 0.9 0.005\n";
    return text.c_str();
}

std::string LorentzPolarisationLine(const char* phase)
{
    return std::string("Phase \"") + phase +
           "\": no Lorentz-polarisation factor (give Polarization or MonochromatorTwoTheta to apply one)";
}

std::size_t Count(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(PhaseReport, MixtureDensityAddsThePhaseVolumes)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", MixtureScript(""));
    run.WriteWorkFile("a.xye", Pattern());
    const E2e::RunResult result = run.Run({"x.dvk", "-I", "-r", "-n"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string text = TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "x - Result.txt");
    // 3.0888 from the weights of the element table (3.0889 with others); the mean of the densities is 3.4106.
    EXPECT_NE(text.find("Theoretical Density: 3.0888(1) g/cm³\r\n"), std::string::npos) << text;
    for (const char* phase : {"Si", "MgO", "ZnO"})
        EXPECT_EQ(Count(result.out, LorentzPolarisationLine(phase)), 1u) << result.out;
}

TEST(PhaseReport, APolarisationFactorNamesNoPhase)
{
    for (const char* instrument : {"    Polarization 0\n", "    MonochromatorTwoTheta 26.6\n"}) {
        E2e::DovrakelRun run;
        run.WriteWorkFile("x.dvk", MixtureScript(instrument));
        run.WriteWorkFile("a.xye", Pattern());
        const E2e::RunResult result = run.Run({"x.dvk", "-I", "-n"});
        ASSERT_EQ(result.exitCode, 0) << result.out;
        EXPECT_EQ(result.out.find("no Lorentz-polarisation factor"), std::string::npos) << instrument << result.out;
    }
}

}  // namespace
