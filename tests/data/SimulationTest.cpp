// Simulated patterns: the abscissae of the intervals of both simulation
// classes, their checks, the noise, the files written while the script is
// built, and a simulation done again only when its block changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/NumberParse.h"
#include "support/ScriptRun.h"

namespace {

using TestSupport::ScriptRun;

// The lines of a written file, the byte-order mark dropped; each must end in CR LF.
std::vector<std::string> FileLines(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes untranslated, which the check for CR LF depends on. A missing or
    // empty file gives no lines and no failure, so a test must make sure there are lines before it
    // takes front() or back().
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Each pass takes the text up to the next CR LF and goes on two characters after its start. A
    // closing CR LF therefore adds no empty line: "a\r\nb\r\n" gives "a" and "b".
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Reads the field at a zero-based index of a line split at white space, so 0 is the abscissa and 1
// the intensity. The line must have more than index fields, and that field must begin with a
// number.
double Field(const std::string& line, int index)
{
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i <= index; ++i) in >> field;
    return std::stod(field);
}

// Turns each error into "code@line detail", as in "1143@1 A interval object must be assigned".
// Comparing the whole list checks the number of errors and their order as well.
std::vector<std::string> ErrorTexts(const ScriptRun& run)
{
    std::vector<std::string> texts;
    for (const auto& error : run.Errors())
        texts.push_back(std::to_string(error.Code) + "@" + std::to_string(error.Line) + " " + error.Detail);
    return texts;
}

TEST(Simulation, WithoutIntervalSimulationWritesTheDefaultFileAndDataSimulationRefuses)
{
    {
        ScriptRun run;
        run.Execute("SIMULATION\n");
        EXPECT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
        const auto lines = FileLines(run.work.Path() / "data.xye");
        // From 4 up to 150 in steps of 0.01 there are 146 / 0.01 = 14600 points with the end left
        // out, so the last is 149.99. The space after each expected number makes it match a whole
        // field: "40" would not pass for "4".
        ASSERT_EQ(lines.size(), 14600u);
        EXPECT_EQ(lines.front().rfind("4 ", 0), 0u) << lines.front();
        EXPECT_EQ(lines.back().rfind("149.99 ", 0), 0u) << lines.back();
    }
    {
        ScriptRun run;
        run.Execute("DATASIMULATION\n    POLYNOMIAL 1\n");
        // DATASIMULATION has no default interval to fall back on: it records the error at its own
        // line and leaves no file behind.
        EXPECT_EQ(ErrorTexts(run), (std::vector<std::string>{"1143@1 A interval object must be assigned"}));
        EXPECT_FALSE(std::filesystem::exists(run.work.Path() / "data.xye"));
    }
}

// One interval and what its file must hold. The ends are kept as text, so the way a number is
// written is tested along with its value.
struct AbscissaCase {
    std::string name;
    std::string word;
    std::string interval;
    std::size_t count;
    std::string first;
    std::string last;  // the first field of the last line as written
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const AbscissaCase& c, std::ostream* os) { *os << c.name; }

class SimulationAbscissae : public ::testing::TestWithParam<AbscissaCase> {};

TEST_P(SimulationAbscissae, CountAndEnds)
{
    const AbscissaCase& c = GetParam();
    ScriptRun run;
    run.Execute(c.word + "\n    INTERVAL " + c.interval + " \"s.xye\"\n    POLYNOMIAL 2\n");
    ASSERT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    const auto lines = FileLines(run.work.Path() / "s.xye");
    ASSERT_EQ(lines.size(), c.count);
    EXPECT_EQ(lines.front().substr(0, lines.front().find(' ')), c.first);
    EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), c.last);
    // A POLYNOMIAL of the single coefficient 2 is constant, so even the last point must have the
    // intensity 2.
    EXPECT_EQ(Field(lines.back(), 1), 2.0);
}

// The first two cases differ only in the keyword: from 10 to 20 by 0.5, DATASIMULATION gives 20
// steps and 21 points, while SIMULATION stops at 19.5 with 20. Over accumulated tenths SIMULATION
// still gets 101 points, because the sum is a little below 10 after 100 steps. In the last case
// the step 0.0123456 becomes 0.012346, and twice that is exactly the end, 0.024692.
INSTANTIATE_TEST_SUITE_P(
    Intervals, SimulationAbscissae,
    ::testing::Values(AbscissaCase{"DataSimulationIncludesTheEnd", "DATASIMULATION", "10 20 0.5", 21, "10", "20"},
                      AbscissaCase{"SimulationStopsBelowTheEnd", "SIMULATION", "10 20 0.5", 20, "10", "19.5"},
                      AbscissaCase{"DataSimulationTenthsExactly", "DATASIMULATION", "0 10 0.1", 101, "0", "10"},
                      // The accumulated 9.99999999999998 is written as 10.
                      AbscissaCase{"SimulationAccumulatedTenths", "SIMULATION", "0 10 0.1", 101, "0", "10"},
                      // The step is taken to five significant digits.
                      AbscissaCase{"StepOfFiveDigits", "DATASIMULATION", "0 0.024692 0.0123456", 3, "0", "0.024692"}),
    [](const auto& info) { return info.param.name; });

TEST(Simulation, DataSimulationSecondAbscissaUsesTheRoundedStep)
{
    ScriptRun run;
    run.Execute("DATASIMULATION\n    INTERVAL 0 1 0.0123456 \"s.xye\"\n    POLYNOMIAL 2\n");
    ASSERT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    const auto lines = FileLines(run.work.Path() / "s.xye");
    ASSERT_GE(lines.size(), 2u);
    // The interval starts at 0, so the second abscissa is the step itself. Unrounded, it would
    // read 0.0123456.
    EXPECT_EQ(lines[1].substr(0, lines[1].find(' ')), "0.012346");
}

// A script and the full list of errors it must record, in the form and order that ErrorTexts
// gives.
struct RefusalCase {
    std::string name;
    std::string script;
    std::vector<std::string> errors;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SimulationRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SimulationRefusals, RecordsItsErrors)
{
    const RefusalCase& c = GetParam();
    ScriptRun run;
    run.Execute(c.script);
    EXPECT_EQ(ErrorTexts(run), c.errors);
}

// The comparisons are strict and each is reported by itself. From 20 to 10 the width is -10, so
// the step 0.5 fails as well and two errors appear; a step of 10 over a width of 10 is refused
// too. An overlap is reported at the first interval's line, but a wrong order at the second's. The
// last case asks for 100 / 0.000001, a hundred million steps.
INSTANTIATE_TEST_SUITE_P(
    Intervals, SimulationRefusals,
    ::testing::Values(
        RefusalCase{"EndBelowStart",
                    "DATASIMULATION\n    INTERVAL 20 10 0.5\n",
                    {"2500@2 Xi (20) must be less than Xf (10)",
                     "2500@2 Step (0.5) must be less than interval between Xf (10) and Xi (20)"}},
        RefusalCase{"StepAsWideAsTheRange",
                    "SIMULATION\n    INTERVAL 10 20 10\n",
                    {"2500@2 Step (10) must be less than interval between Xf (20) and Xi (10)"}},
        RefusalCase{"Overlapping",
                    "SIMULATION\n    INTERVAL 10 20 0.1 \"a.xye\"\n    INTERVAL 15 25 0.1 \"b.xye\"\n",
                    {"2500@2 The Intervals of Simulation can't be overlapping"}},
        RefusalCase{"Descending",
                    "SIMULATION\n    INTERVAL 30 40 0.1 \"a.xye\"\n    INTERVAL 10 20 0.1 \"b.xye\"\n",
                    {"2500@3 The Intervals of Simulation must be in ascending order of Xi"}},
        RefusalCase{"SimulationBeyond180",
                    "SIMULATION\n    INTERVAL 100 181 0.1\n",
                    {"2500@2 X initial (xi = 100), X final (xf = 181) and step (0.1) must be positive and "
                     "xi<xf, step<xf-xi and xf<180"}},
        RefusalCase{"NoExtension",
                    "SIMULATION\n    INTERVAL 10 20 0.1 \"out\"\n",
                    {"2410@2 String file name must be a extension (exemple \".xye\")"}},
        RefusalCase{"BlankName", "SIMULATION\n    INTERVAL 10 20 0.1 \" \"\n", {"2410@2 String file name is empty"}},
        RefusalCase{"TooManyPoints",
                    "DATASIMULATION\n    INTERVAL 0 100 0.000001\n",
                    {"2500@2 Interval (xi = 0, xf = 100, step = 1E-06) gives too many points"}}),
    [](const auto& info) { return info.param.name; });

// Intervals that only touch do not count as overlapping. The shared abscissa 20 belongs to the
// second file, since SIMULATION stops each interval below its end; otherwise the point would occur
// twice.
TEST(Simulation, TouchingIntervalsShareTheirEndOnce)
{
    ScriptRun run;
    run.Execute("SIMULATION\n    INTERVAL 10 20 0.1 \"a.xye\"\n    INTERVAL 20 30 0.1 \"b.xye\"\n");
    ASSERT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    const auto a = FileLines(run.work.Path() / "a.xye");
    const auto b = FileLines(run.work.Path() / "b.xye");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_LT(Field(a.back(), 0), 20.0);
    EXPECT_EQ(Field(b.front(), 0), 20.0);
}

TEST(Simulation, DataSimulationAcceptsAnIntervalBeyond180)
{
    ScriptRun run;
    run.Execute("DATASIMULATION\n    INTERVAL 100 181 0.1\n    POLYNOMIAL 1\n");
    EXPECT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    // The end is included: 81 / 0.1 = 810 steps make 811 points. The same interval under
    // SIMULATION is refused for passing 180. With no file name given, the pattern goes to
    // data.xye.
    EXPECT_EQ(FileLines(run.work.Path() / "data.xye").size(), 811u);
}

TEST(Simulation, NoiseOfTheInterval)
{
    ScriptRun run;
    // The last number of an INTERVAL is the standard deviation of its noise. The three intervals
    // set it to 0, set it to 5 and leave it out; the first and the last must give exactly the
    // constant 100.
    run.Execute("DATASIMULATION\n    INTERVAL 0 9999 1 \"quiet.xye\" 0\n    INTERVAL 10000 19999 1 \"noisy.xye\" 5\n"
                "    INTERVAL 20000 20010 1 \"plain.xye\"\n    POLYNOMIAL 100\n");
    ASSERT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    for (const auto& line : FileLines(run.work.Path() / "quiet.xye")) ASSERT_EQ(Field(line, 1), 100.0) << line;
    for (const auto& line : FileLines(run.work.Path() / "plain.xye")) ASSERT_EQ(Field(line, 1), 100.0) << line;
    const auto noisy = FileLines(run.work.Path() / "noisy.xye");
    ASSERT_EQ(noisy.size(), 10000u);
    // The mean is needed before the squares, hence two passes over the lines. For normal noise the
    // deviation estimated from 10000 points scatters by about 5 / sqrt(20000) = 0.035, so the
    // tolerance of 0.3 leaves a wide margin against chance failures.
    double sum = 0, squares = 0;
    for (const auto& line : noisy) sum += Field(line, 1);
    const double mean = sum / static_cast<double>(noisy.size());
    for (const auto& line : noisy) squares += (Field(line, 1) - mean) * (Field(line, 1) - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(noisy.size() - 1));
    EXPECT_NEAR(deviation, 5.0, 0.3);
}

TEST(Simulation, SimulatedOnlyWhenTheBlockChanged)
{
    ScriptRun run;
    const std::string script = "DATASIMULATION\n    INTERVAL 0 10 1 \"s.xye\"\n    POLYNOMIAL 3\n";
    run.Execute(script);
    ASSERT_TRUE(run.Errors().empty()) << ::testing::PrintToString(ErrorTexts(run));
    const auto file = run.work.Path() / "s.xye";
    // With the file removed, its return is the sign that a simulation ran. remove() gives true
    // only if the file was there, so this also confirms the first run wrote it.
    ASSERT_TRUE(std::filesystem::remove(file));
    // Runs of the same interpreter, without a new work.
    run.interpreter->ExecuteTaskAsync('I', script).get();
    EXPECT_FALSE(std::filesystem::exists(file));
    // Only the coefficient changes, from 3 to 4. That must be enough to simulate again, and the
    // intensity read back shows that the new value was used.
    run.interpreter->ExecuteTaskAsync('I', "DATASIMULATION\n    INTERVAL 0 10 1 \"s.xye\"\n    POLYNOMIAL 4\n").get();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Field(FileLines(file).front(), 1), 4.0);
}

TEST(Simulation, AFailedWriteIsAnError)
{
    ScriptRun run;
    // The work folder has no subfolder "missing", and the run must not create it. The failed write
    // must be recorded as one error whose detail is the full path, not the name as typed in the
    // script.
    run.Execute("DATASIMULATION\n    INTERVAL 0 10 1 \"missing/s.xye\"\n    POLYNOMIAL 3\n");
    const auto errors = run.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 120);
    EXPECT_EQ(errors[0].Detail, (run.work.Path() / "missing/s.xye").string());
}

}  // namespace
