// End-to-end runs of the results command (-r): a script with a DATA object
// writes "<script> - Result.txt" (byte-order mark, CR LF lines, work name,
// fit figures, variables, the data section and the rewritten script text);
// a script of variables only has no fit and writes no results file.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string Bom = "\xEF\xBB\xBF";
const std::string Dashes(30, '-');

std::string ResultsScript(const std::string& name)
{
    return TestSupport::ReadBytes(fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "scripts" / "results" / name);
}

// Elapsed milliseconds and the headers' dates vary between runs.
std::string Masked(const std::string& out)
{
    std::string text = std::regex_replace(out, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    text = std::regex_replace(text, std::regex("total time [0-9]+ms"), "total time #ms");
    return std::regex_replace(text, std::regex("\\([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"),
                              "(date)");
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text with every line end written as CR LF, and no trailing white space.
std::string CrLfTrimmed(const std::string& text)
{
    std::string result = std::regex_replace(text, std::regex("\r\n|\r|\n"), "\r\n");
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

const std::string RewriteLine = "Rewrite dovrakel file with new values of variables\n";

TEST(ResultsReport, VariablesOnlyHaveNoFitAndWriteNoResultsFile)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", ResultsScript("variables-only.dvk"));
    const E2e::RunResult result = run.Run({"x.dvk", "-r"});
    const std::string out = Masked(result.out);
    EXPECT_TRUE(EndsWith(out, "\r\n===========total time #ms===========\n"
                              "Write results in \"x - Result.txt\" file\nNo results found\n" +
                                  RewriteLine))
        << out;
    EXPECT_EQ(out.find("RESULTS"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / "x - Result.txt"));
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ResultsReport, DataScriptWritesTheResultsFile)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", ResultsScript("data.dvk"));
    run.WriteWorkFile("data/pattern.xye", ResultsScript("data/pattern.xye"));
    const E2e::RunResult result = run.Run({"x.dvk", "-r"});
    const fs::path work = run.WorkFolder();

    const std::string out = Masked(result.out);
    EXPECT_TRUE(EndsWith(out, "\r\nRESULTS (date)\r\n===========total time #ms===========\n"
                              "Write results in \"x - Result.txt\" file\n" +
                                  RewriteLine))
        << out;
    EXPECT_EQ(out.find("No results found"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work / "x - Errors.txt"));
    EXPECT_EQ(result.exitCode, 0);

    ASSERT_TRUE(fs::exists(work / "x - Result.txt"));
    std::string text = TestSupport::ReadBytes(work / "x - Result.txt");
    ASSERT_EQ(text.substr(0, Bom.size()), Bom);
    text.erase(0, Bom.size());

    // The fit figures are the calculation's: χ² a number in "F5", the others
    // in "F7", "F7", "F5" or NaN.
    const std::regex figures("Chi²: -?[0-9]+\\.[0-9]{5}, Rwp: (-?[0-9]+\\.[0-9]{7}|NaN), "
                             "Rexp: (-?[0-9]+\\.[0-9]{7}|NaN), r²: (-?[0-9]+\\.[0-9]{5}|NaN)\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, figures)) << text;
    text.replace(static_cast<std::size_t>(match.position(0)), static_cast<std::size_t>(match.length(0)),
                 "<figures>\r\n");

    std::string rewritten = TestSupport::ReadBytes(work / "x.dvk");
    if (rewritten.compare(0, Bom.size(), Bom) == 0) rewritten.erase(0, Bom.size());
    EXPECT_NE(rewritten.find("b{3} = a*2"), std::string::npos) << rewritten;

    EXPECT_EQ(text, "Work name: x\r\n"
                    "<figures>\r\n"
                    "Total Variables: 3 (2 fitted)\r\n"
                    "Explicites Variables: 2\r\n"
                    "\ta (fitted) line 2: 1.5\r\n"
                    "\tb line 3: 3\r\n"
                    "Implicit Variables: 1\r\n"
                    "\t1 Implicit line 5: 0.5\r\n"
                    "Total experimental points: 4\r\n" +
                        Dashes +
                        "\r\n"
                        "Label: Data 1\r\n"
                        "Experimental data files: pattern.xye\r\n"
                        "Background functions: 1\r\n"
                        "\tPOLYNOMIAL  1.5,  0.5\r\n"
                        "\t\tCentered In Middle: False\r\n"
                        "\r\n" +
                        Dashes + "\r\nDovrakel text:\r\n" + CrLfTrimmed(rewritten));
}

// How the refinement ended: the terminal's last word of the refinement and the report's line after
// the fit figures. Cycles 1 stops before the straight background has settled.
struct EndCase {
    const char* name;
    const char* calculation;
    const char* mode;
    const char* terminal;  // empty: no such line
    const char* report;    // empty: no such line
};

class RefinementEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RefinementEnd, IsSaidOnTheTerminalAndInTheReport)
{
    const EndCase& c = GetParam();
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", std::string(c.calculation) + ResultsScript("data.dvk"));
    run.WriteWorkFile("data/pattern.xye", ResultsScript("data/pattern.xye"));
    const E2e::RunResult result = run.Run({"x.dvk", c.mode, "-r", "-n"});
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const std::string text = TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "x - Result.txt");
    if (*c.terminal != '\0')
        EXPECT_NE(result.out.find(c.terminal), std::string::npos) << result.out;
    else
        EXPECT_EQ(result.out.find("NOT CONVERGED"), std::string::npos) << result.out;
    if (*c.report != '\0')
        EXPECT_TRUE(std::regex_search(text, std::regex("\r\nChi²: [^\r]*\r\n" + std::string(c.report) + "\r\n")))
            << text;
    else
        EXPECT_EQ(text.find("Refinement:"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    ResultsReport, RefinementEnd,
    ::testing::Values(EndCase{"CyclesRunOut", "CALCULATION\n    Cycles 1\n", "-W",
                              "NOT CONVERGED after 1 cycles (the Cycles limit)",
                              "Refinement: NOT CONVERGED after 1 cycles"},
                      EndCase{"NotRefined", "", "-I", "", ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
