// End-to-end runs of real scripts: the terminal lines of a run (timings and
// dates masked), the rewritten script and its backup, the errors file, and
// what a run leaves beside the script.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

const std::string Bom = "\xEF\xBB\xBF";

std::string ScriptFile(const std::string& name)
{
    return TestSupport::ReadBytes(fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "scripts" / name);
}

// Elapsed milliseconds and the header's date and time vary between runs.
std::string Masked(const std::string& out)
{
    std::string text = std::regex_replace(out, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    text = std::regex_replace(text, std::regex("total time [0-9]+ms"), "total time #ms");
    return std::regex_replace(text, std::regex("\\([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"),
                              "(date)");
}

// The lines of a script run that built its variables: header, reading, the
// builder's counts and timings, the footer and the rewrite's line.
std::string RunLines(int variables, int hidden, int declared, int dependent, int refinable)
{
    return "\r\nSet new work \"x\""
           "\r\nINTERPRET (date)"
           "\r\nReading..."
           "\r\nEnd [#ms]"
           "\r\n\tVariables: " + std::to_string(variables) +
           "\r\n\tVariables Processed [#ms]"
           "\r\n\t\tImplicit variables: " + std::to_string(hidden) +
           "\r\n\t\tExplicit variables: " + std::to_string(declared) + " | " + std::to_string(dependent) +
           " are dependent | " + std::to_string(refinable) + " are refinables"
           "\r\n\tComputer Processed [#ms]"
           "\r\n===========total time #ms===========";
}

const std::string RewriteLine = "Rewrite dovrakel file with new values of variables\n";

struct RewriteCase
{
    const char* name;
    std::string script;
    std::string rewritten;
    std::string out;  // masked standard output
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

const RewriteCase RewriteCases[] = {
    {"RefinableAndDependent", "a = @1.5\r\nb = a*2\r\n", "a = @1.5\r\nb{3} = a*2\r\n",
     RunLines(2, 0, 2, 1, 1) + RewriteLine},
    {"PowersAssociateToTheLeft", "p = 2^3^2\r\n", "p{64} = 2^3^2\r\n", RunLines(1, 0, 1, 0, 0) + RewriteLine},
    {"HiddenNumberWithUncertainty", "d = 2*@2.0{±0.1}\n", "d{4±0.2} = 2*@2{±0.1}\n",
     RunLines(2, 1, 1, 1, 0) + RewriteLine},
    {"RestraintsCarriedOver", "a = @1.50 max 2 min 1\nb = a*2 MAX 1E3\n",
     "a = @1.5 max 2 min 1\nb{3} = a*2 max 1E3\n", RunLines(2, 0, 2, 1, 1) + RewriteLine},
    {"ContextDependentKeepsItsExpression", "w{5} = 2*X\n", "w = 2*X\n", RunLines(1, 0, 1, 0, 0) + RewriteLine},
    {"BundledScript", ScriptFile("variables.dvk"), ScriptFile("variables.rewritten.dvk"),
     RunLines(7, 2, 5, 2, 1) + RewriteLine},
};

class ScriptRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(ScriptRewrite, PrintsTheRunAndRewritesTheScript)
{
    const RewriteCase& c = GetParam();
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", c.script);
    run.WriteWorkFile("x - Errors.txt", "stale");

    E2e::RunResult result = run.Run({"x.dvk"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Masked(result.out), c.out);
    const fs::path work = run.WorkFolder();
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), Bom + c.rewritten);
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.bak"), Bom + c.script);
    EXPECT_FALSE(fs::exists(work / "x - Errors.txt"));
}

INSTANTIATE_TEST_SUITE_P(E2e, ScriptRewrite, ::testing::ValuesIn(RewriteCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(ScriptRun, NoRewriteLeavesTheScriptAlone)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", "a = @1.5\r\nb = a*2\r\n");
    E2e::RunResult result = run.Run({"x.dvk", "-n"});
    EXPECT_EQ(Masked(result.out), RunLines(2, 0, 2, 1, 1));
    const fs::path work = run.WorkFolder();
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), "a = @1.5\r\nb = a*2\r\n");
    EXPECT_FALSE(fs::exists(work / "x.bak"));
}

// A sign typed in another encoding cannot survive the text that runs: the
// script keeps the user's bytes, with and without the layout option, and
// the run says which line holds the first of them.
TEST(ScriptRun, ScriptThatIsNotUtf8IsNotRewritten)
{
    const std::string script = "a = @1.5\r\n// \xB1 0.1 typed in Latin-1\r\nb = a*2\r\n";
    const std::string refusal = "The Dovrakel file \"x.dvk\" was not rewritten: line 2 holds a byte that is not "
                                "UTF-8 (save it as UTF-8 and run it again to write the new values)\n";
    struct Case
    {
        std::vector<std::string> arguments;
        bool refused;
    };
    const Case cases[] = {{{"x.dvk"}, true}, {{"x.dvk", "-f"}, true}, {{"x.dvk", "-n"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        E2e::DovrakelRun run;
        run.WriteWorkFile("x.dvk", script);
        E2e::RunResult result = run.Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.refused ? 1 : 0);
        EXPECT_EQ(result.out.find(refusal) != std::string::npos, c.refused) << result.out;
        EXPECT_EQ(result.out.find(RewriteLine), std::string::npos) << result.out;
        const fs::path work = run.WorkFolder();
        EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), script);
        EXPECT_FALSE(fs::exists(work / "x.bak"));
    }
}

TEST(ScriptRun, ResultsWithoutAFitSayNoResultsAndStillRewrite)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", "a = @1.5\r\n");
    E2e::RunResult result = run.Run({"x.dvk", "-r"});
    EXPECT_EQ(Masked(result.out), RunLines(1, 0, 1, 0, 1) + "\r\n===========total time #ms===========\n" +
                                      "Write results in \"x - Result.txt\" file\nNo results found\n" + RewriteLine);
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / "x - Result.txt"));
}

TEST(ScriptRun, ErrorsGoToTheErrorsFileAndNothingElseIsWritten)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", ScriptFile("three-errors.dvk"));
    E2e::RunResult result = run.Run({"x.dvk", "-r", "-c"});
    EXPECT_EQ(result.exitCode, 1);

    const std::string lines[] = {
        "Line 1, Code 1110, Message \"The first word not recognized\", Object foo, "
        "Detail \"Unrecognized object or property: \"foo\"\"",
        "Line 2, Code 1110, Message \"The first word not recognized\", Object bar, "
        "Detail \"Unrecognized object or property: \"bar\"\"",
        "Line 4, Code 1160, Message \"The object/property must be instantiated only once\", Object CALCULATION, "
        "Detail \"\"",
    };
    EXPECT_EQ(Masked(result.out), "\r\nSet new work \"x\"\r\nINTERPRET (date)\r\nReading...\r\nEnd [#ms]"
                                  "\r\n3 ERRORS found\r\n===========total time #ms===========" +
                                      std::string("3 error(s) is (are) found\n") + "\t" + lines[0] + "\n\t" +
                                      lines[1] + "\n\t" + lines[2] + "\n" +
                                      "These errors messages were write in x - Errors.txt file\n");
    const fs::path work = run.WorkFolder();
    EXPECT_EQ(TestSupport::ReadBytes(work / "x - Errors.txt"),
              Bom + lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(work))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"x - Errors.txt", "x.dvk"}));
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), ScriptFile("three-errors.dvk"));
}

TEST(ScriptRun, ReservedIdentifierIsAnError)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", "x = 2^3^2\r\n");
    E2e::RunResult result = run.Run({"x.dvk"});
    EXPECT_NE(result.out.find("\tLine 1, Code 1241, Message \"Reserved internal word\", Object Variable, "
                              "Detail \"Variable identifier can not be the same of the internal identifier \"x\"\"\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "x.dvk"), "x = 2^3^2\r\n");
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / "x.bak"));
}

} // namespace
