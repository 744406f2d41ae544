// End-to-end runs of real scripts: the terminal lines of a run (timings and
// dates masked), the rewritten script and its backup, the errors file, and
// what a run leaves beside the script.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Scripts are written to the work folder without this mark, while the files a run writes itself
// (rewritten script, backup, errors file) are expected to start with it. A comparison without the
// mark therefore also proves that a run left the script alone.
const std::string Bom = "\xEF\xBB\xBF";

// Line ends are part of what the tests compare, so the script's bytes go into the work folder and
// into the expected text unchanged.
std::string ScriptFile(const std::string& name)
{
    return TestSupport::ReadBytes(fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "scripts" / name);
}

// Elapsed milliseconds and the header's date and time vary between runs.
std::string Masked(const std::string& out)
{
    // The brackets are part of the pattern, so "[12ms]" becomes "[#ms]" but the footer's "total
    // time 34ms" stays as it is and needs the next step.
    std::string text = std::regex_replace(out, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    text = std::regex_replace(text, std::regex("total time [0-9]+ms"), "total time #ms");
    // Each field needs its full count of digits: "(01/02/2030 03:04:05)" becomes "(date)", while a
    // header in another layout stays unmasked and fails the exact comparison.
    return std::regex_replace(text, std::regex("\\([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"),
                              "(date)");
}

// The lines of a script run that built its variables: header, reading, the
// builder's counts and timings, the footer and the rewrite's line.
std::string RunLines(int variables, int hidden, int declared, int dependent, int refinable)
{
    // The text ends without a line break after the footer, because the next message, RewriteLine
    // for instance, follows on the same line. Every caller passes `variables` as the sum of
    // `hidden` and `declared`; the dependent and refinable counts are shares of the declared ones,
    // so 7, 2, 5, 2, 1 means 2 + 5 = 7.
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

// It has to be defined above RewriteCases: objects at namespace scope are initialised from top to
// bottom within a file, and that table adds this string to its expected output.
const std::string RewriteLine = "Rewrite dovrakel file with new values of variables\n";

// One script with all that a plain run must make of it. The script and its rewritten form are both
// given without the byte-order mark, which the test adds.
struct RewriteCase
{
    // It becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string script;
    std::string rewritten;
    std::string out;  // masked standard output
};

// GoogleTest finds this overload through the argument's type and prints the short name for a
// parameter instead of dumping the object's bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// The value in braces is what the run calculated. For a = 1.5, a*2 gives b{3}; 2^3^2 is (2^3)^2 =
// 64 and not 2^9 = 512; doubling 2 ± 0.1 gives 4 ± 0.2. In that last script the number inside the
// expression counts as an implicit variable, so there are 2 variables but 1 declared and 0
// refinable. An expression in X has no single value, so w loses its old {5}. Numbers after @ are
// written anew (1.50 becomes 1.5), yet the limit 1E3 keeps its form.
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

// Runs one row without options, so the default interpretation and the rewrite are both in play,
// and then compares the terminal text and the files as a whole rather than in parts.
TEST_P(ScriptRewrite, PrintsTheRunAndRewritesTheScript)
{
    const RewriteCase& c = GetParam();
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", c.script);
    // An errors file left by an earlier run is planted here, since a run without errors has to
    // remove it; without this line the last check would pass trivially.
    run.WriteWorkFile("x - Errors.txt", "stale");

    E2e::RunResult result = run.Run({"x.dvk"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Masked(result.out), c.out);
    const fs::path work = run.WorkFolder();
    // The rewritten script gets the mark although the user's script had none.
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), Bom + c.rewritten);
    // The backup holds the old text behind a mark, so it is not a byte for byte copy of what the
    // user had.
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.bak"), Bom + c.script);
    EXPECT_FALSE(fs::exists(work / "x - Errors.txt"));
}

// Without the name generator the tests would be numbered, and inserting a row would rename those
// after it.
INSTANTIATE_TEST_SUITE_P(E2e, ScriptRewrite, ::testing::ValuesIn(RewriteCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// The calculation is the same as in the first row of RewriteCases, so the expected output is
// RunLines with the same counts; only the rewrite's line is gone.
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
        // Also decides the exit code: a refused rewrite makes the run fail with 1, while a run
        // that was told not to rewrite has nothing to refuse and ends with 0.
        bool refused;
    };
    const Case cases[] = {{{"x.dvk"}, true}, {{"x.dvk", "-f"}, true}, {{"x.dvk", "-n"}, false}};
    for (const Case& c : cases) {
        // The last argument differs in all three cases ("x.dvk", "-f", "-n"), so it is enough to
        // tell which one failed.
        SCOPED_TRACE(c.arguments.back());
        // A new run object for each case keeps files of one case from being taken for those of the
        // next.
        E2e::DovrakelRun run;
        run.WriteWorkFile("x.dvk", script);
        E2e::RunResult result = run.Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.refused ? 1 : 0);
        // Both sides are booleans, so this checks that the refusal is printed when expected and
        // also that it is missing otherwise.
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
    // The results step prints a second footer of its own, which follows the one that ends
    // RunLines, and the rewrite comes after it.
    EXPECT_EQ(Masked(result.out), RunLines(1, 0, 1, 0, 1) + "\r\n===========total time #ms===========\n" +
                                      "Write results in \"x - Result.txt\" file\nNo results found\n" + RewriteLine);
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / "x - Result.txt"));
}

// Results and charts are asked for on purpose: with errors in the script neither may be written,
// and the script is neither rewritten nor backed up.
TEST(ScriptRun, ErrorsGoToTheErrorsFileAndNothingElseIsWritten)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", ScriptFile("three-errors.dvk"));
    E2e::RunResult result = run.Run({"x.dvk", "-r", "-c"});
    EXPECT_EQ(result.exitCode, 1);

    // The same texts serve the terminal and the errors file, which differ only in framing: a tab
    // and LF on the terminal, a leading mark and CR LF in the file.
    const std::string lines[] = {
        "Line 1, Code 1110, Message \"The first word not recognized\", Object foo, "
        "Detail \"Unrecognized object or property: \"foo\"\"",
        "Line 2, Code 1110, Message \"The first word not recognized\", Object bar, "
        "Detail \"Unrecognized object or property: \"bar\"\"",
        "Line 4, Code 1160, Message \"The object/property must be instantiated only once\", Object CALCULATION, "
        "Detail \"\"",
    };
    // One operand has to be a std::string before the first plus sign, as two string literals
    // cannot be added. No line break separates the footer from the count of errors.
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
    // A directory iterator gives its entries in no fixed order, so the list is sorted before it is
    // compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"x - Errors.txt", "x.dvk"}));
    EXPECT_EQ(TestSupport::ReadBytes(work / "x.dvk"), ScriptFile("three-errors.dvk"));
}

// The expression is the one that runs well under the name p in RewriteCases, so only the
// identifier x can be the cause of the error.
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

// ---- failures that are said ----

// A peak on a flat background, x = 20, 20.05, …; line `at` (from 1) gets the count `count`.
std::string Pattern(int points, bool errors, int at = 0, const std::string& count = "")
{
    std::string text;
    for (int i = 0; i < points; ++i) {
        // Computed from the index instead of summed up, so rounding errors do not pile up over
        // thousands of points.
        const double x = 20.0 + 0.05 * i;
        const double y = 100.0 + 1000.0 * std::exp(-std::pow((x - 25.0) / 0.2, 2));
        text += std::to_string(x) + " " + (i + 1 == at ? count : std::to_string(y));
        // The error is the square root of the calculated count even on the line whose count was
        // replaced, so that line has just one odd value.
        if (errors) text += " " + std::to_string(std::sqrt(y));
        text += "\r\n";
    }
    return text;
}

// The abscissae 1e-300, 2e-300, …: a pattern whose step is 1e-300 degrees.
std::string FinePattern()
{
    std::string text;
    // The exponent is appended as text because std::to_string writes a double with six decimals
    // and would turn 1e-300 into 0.000000.
    for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "e-300 " + std::to_string(100 + i % 7) + "\r\n";
    return text;
}

// A sodium chloride phase under EXPERIMENTAL, with the profile `profile`.
std::string PhaseScript(const std::string& data, const std::string& profile)
{
    return "b0 = @100\r\nEXPERIMENTAL \"" + data +
           "\"\r\n    RADIATION 1.540562 1\r\n    POLYNOMIAL b0\r\n    PHASE \"NaCl\"\r\n        Scale 0.002\r\n"
           "        " + profile + "\r\n        CELL \"F M -3 M\" 5.64\r\n"
           "            NA \"Na\" 0 0 0 1 0.01\r\n            CL \"Cl\" 0.5 0.5 0.5 1 0.01\r\n";
}

std::string FunctionScript(const std::string& weights)
{
    // `weights` is either empty or a complete line with its indentation and CR LF, since the next
    // property follows it directly.
    return "b0 = @100\r\nDATA \"d.xye\"\r\n" + weights + "    POLYNOMIAL b0\r\n    FUNCTIONPSVOIGT @25 @500 @0.3 @0.5\r\n";
}

// A script that reads its data from d.xye and has to fail, with the words that lead the user to
// the cause.
struct SaidCase
{
    const char* name;
    std::string script;
    std::string data;                 // d.xye beside the script
    std::vector<std::string> said;    // parts of the errors file
};

void PrintTo(const SaidCase& c, std::ostream* os) { *os << c.name; }

// 1e309 lies above the largest double (about 1.8e308). 1e-320 is still above zero, but its inverse
// overflows to infinity, so it is reported like a zero count. In the two-column case the message
// lists ten abscissae and counts the rest: 10 + 4991 = 5001 points.
const SaidCase SaidCases[] = {
    {"InfiniteCountNamesFileAndLine", FunctionScript(""), Pattern(201, true, 58, "1e309"),
     {"Detail \"Line 58 of the file \"d.xye\": \"1e309\" is not a finite number\""}},
    {"MinusInfinityNamesFileAndLine", FunctionScript(""), Pattern(201, true, 58, "-Infinity"),
     {"Detail \"Line 58 of the file \"d.xye\": \"-Infinity\" is not a finite number\""}},
    {"SubnormalCountIsAZeroCountForInverseY", FunctionScript("    WeightPoint InverseY\r\n"),
     Pattern(201, false, 58, "1e-320"),
     {"Detail \"Some weight of experimental data is Infinity at x = 22.85.\r\nThis can happen when y data is zero."}},
    {"InverseEOnTwoColumnsListsTenAbscissae", FunctionScript("    WeightPoint InverseE\r\n"), Pattern(5001, false),
     {"Object WeightPoint, Detail \"Experimental data file don't have errors data\"",
      "Infinity at x = 20, 20.05, 20.1, 20.15, 20.2, 20.25, 20.3, 20.35, 20.4, 20.45 and 4991 more.\r\n"}},
    {"HugeGaussWidthNamesTheGauss", PhaseScript("d.xye", "GAUSS 1e300"), Pattern(201, false),
     {"Line 7, Code 2220, Message \"Data value outside allowed limits\", Object GAUSS, "
      "Detail \"FWHM must be between 1E-61 and 1E+61 degrees. For "}},
    {"TinyLorentzWidthNamesTheLorentz", PhaseScript("d.xye", "LORENTZ 1e-300"), Pattern(201, false),
     {"Object LORENTZ, Detail \"FWHM must be between 1E-61 and 1E+61 degrees. For "}},
    {"FineDataStepNamesTheStep", PhaseScript("d.xye", "GAUSS 0.1"), FinePattern(),
     {"Line 2, Code 2220, Message \"Data value outside allowed limits\", Object EXPERIMENTAL, Detail \"The data "
      "step of 1E-300° (the mean spacing of the data points) is too fine for the profile grids"}},
};

class FailureSaid : public ::testing::TestWithParam<SaidCase>
{
};

TEST_P(FailureSaid, TheErrorsFileNamesItsSource)
{
    const SaidCase& c = GetParam();
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", c.script);
    run.WriteWorkFile("d.xye", c.data);
    const E2e::RunResult result = run.Run({"x.dvk", "-W", "-n"});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    const fs::path errors = fs::path(run.WorkFolder()) / "x - Errors.txt";
    // This must stop the test, because the text read next comes from this file.
    ASSERT_TRUE(fs::exists(errors)) << result.out;
    const std::string text = TestSupport::ReadBytes(errors);
    // Each part is searched from the start of the text, so their order in the table carries no
    // meaning.
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // A NaN in the calculated pattern would be a mere consequence; the run has to name the source
    // instead.
    EXPECT_EQ(text.find("Point(s) in Yc is NaN"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(E2e, FailureSaid, ::testing::ValuesIn(SaidCases),
                         [](const ::testing::TestParamInfo<SaidCase>& info) { return std::string(info.param.name); });

// A wild first step (a background coefficient of 1e9 and a Voigt width of 2) drives the
// corundum cell's c negative and its a to some 5e4 Å: the lattice is a problem of its
// refined edges, damped as a negative width is, and no list of such a cell is made.
TEST(ScriptRun, ALatticeAStepMadeInvalidIsDampedNotEnumerated)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("make-data.dvk",
                      "SIMULATION\r\n    INTERVAL 20 120 0.02 \"cor.xye\"\r\n    MonochromatorTwoTheta 26.57\r\n"
                      "    Polarization 0\r\n    RADIATION 1.540562 1\r\n    RADIATION 1.54439 0.5\r\n"
                      "    Polynomial 50\r\n    PsVoigt 0.004 -0.002 0.003 0 0.02 0.01\r\n    PHASE \"Corundum\"\r\n"
                      "        Scale 0.002\r\n        CELL \"R -3 C:H\" 4.7589 12.991\r\n"
                      "            AL \"Al1\" 0 0 0.35216 1 0.003\r\n            O \"O1\" 0.30624 0 0.25 1 0.0035\r\n");
    // The first run produces the cor.xye that the second one fits, so nothing below makes sense if
    // it fails.
    ASSERT_EQ(run.Run({"make-data.dvk", "-I", "-n"}).exitCode, 0);
    run.WriteWorkFile("x.dvk", "Experimental \"cor.xye\"\r\n    Radiation 1.54439 0.5\r\n"
                               "    Polynomial 52.6763 0 0 1e9\r\n"
                               "    Voigt 0.00400887 -0.00190263 2 -0 0.0216997 0.0083117\r\n"
                               "    Phase \"cor\"\r\n        Scale 0.00168923\r\n"
                               "        Cell \"R -3 C:H\" @4.76787 @13.004\r\n"
                               "            AL \"Al1\" 0 0 0.35216 1 @0.0021102\r\n");
    const E2e::RunResult result = run.Run({"x.dvk", "-W", "-n"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / "x - Errors.txt"));
    // The problem is reported as one of updating the variables, and yet the run ends with exit
    // code 0 and without an errors file.
    EXPECT_NE(result.out.find("There were problems updating the variables:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Object Hexagonal"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("PROBLEM FOUND"), std::string::npos) << result.out;
}

} // namespace
