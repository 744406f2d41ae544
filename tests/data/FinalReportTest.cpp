// The results report of a refinement describes the values the script is
// rewritten with: refined in the process, then the rewritten script
// interpreted afresh, the two reports agree, on one thread and on four. The
// first step of the fixture is rejected; what follows it left the objects the
// report reads at a derivative step (a damped retry, then a Jacobian at the
// final values) or at the rejected step (undamped, the values returned to a
// kept pattern's).

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Report.h"
#include "interpreter/Writer.h"
#include "interpreter/text/ResultsTextCreator.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

// Ceria and rutile simulated on one pattern.
const char* const DataScript = R"(SIMULATION
    INTERVAL 15 90 0.02 "two.xye"
    RADIATION 1.5406 1
    RADIATION 1.5444 0.5
    Polynomial 80
    PSVOIGT 0.1 0.4
    PHASE "rutile"
        Scale 0.002
        CELL "P 42/M N M" 4.594 2.959
            TI "Ti" 0 0 0 1 0.005
            O "O" 0.305 0.305 0 1 0.008
    PHASE "ceria"
        Scale 0.001
        CELL "F M -3 M" 5.411
            CE "Ce" 0 0 0 1 0.004
            O "O" 0.25 0.25 0.25 1 0.008
)";

// Its first step drives two variables out of their limits and raises ssr.
const char* const RefineScript = R"(Experimental "two.xye"
    Polarization 0
    Radiation 1.5406 1
    CosineFourier 94.1058 0.827761
    Phase "ceo2"
        Scale 0.000962261
        Gauss (@0.07321*0.8)
        Cell "F M -3 M" 5.40678
            O "O" 0.25 0.25 0.25 1 @0.00971225
    Phase "rut"
        Scale 0.000926834
        Voigt 0.00340379 -0.00171024 0.00266696 0 0.0248674 0.012948
        Cell "P 42/M N M" 4.59496 @2.95404
            TI "Ti" 0 0 0 1 0.0038716
Calculation
    RapidyRecalcule true
)";

struct Outcome {
    std::string report;
    std::string rewritten;
};

// Runs the script with the command on the threads in the run's folder.
void Execute(const std::string& script, char command, int threads, TestSupport::ScriptRun& run)
{
    static const Dovrakel::InterpretBootstrapper services; // the program's services, the atom data among them
    const oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism,
                                            static_cast<std::size_t>(threads));
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    interpreter.SetWorkFolder(run.work.Path().string(), "refine");
    interpreter.ExecuteTaskAsync(command, script).get();
    EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
}

// The same, then the results: the report's text and the rewritten script.
Outcome RunAndReport(const std::string& script, char command, int threads, TestSupport::ScriptRun& run)
{
    Execute(script, command, threads, run);
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.ExecuteTaskAsync('0', script).get();
    Outcome outcome;
    const Dovrakel::Report* report = interpreter.get_Report();
    if (report == nullptr || !report->Results) {
        ADD_FAILURE() << "no results\n" << run.Terminal();
        return outcome;
    }
    outcome.report =
        Dovrakel::Results::Text::ResultsTextCreator::ResultsMainText()->GetResultText(report->Results.get());
    if (interpreter.get_Writer() != nullptr && interpreter.get_Writer()->Text)
        outcome.rewritten = *interpreter.get_Writer()->Text;
    return outcome;
}

// The report's text between its numbers, and its numbers as printed.
struct Figures {
    std::string words;
    std::vector<std::string> numbers;
};

Figures Split(const std::string& report)
{
    static const std::regex number(R"([-+]?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    Figures figures;
    std::string::const_iterator from = report.begin();
    for (std::sregex_iterator it(report.begin(), report.end(), number), end; it != end; ++it) {
        figures.words.append(from, (*it)[0].first).append("#");
        figures.numbers.push_back(it->str());
        from = (*it)[0].second;
    }
    figures.words.append(from, report.end());
    return figures;
}

// One unit of the last digit printed.
double LastDigit(const std::string& number)
{
    const std::size_t point = number.find('.');
    const std::size_t exponent = number.find_first_of("eE");
    const std::size_t mantissaEnd = exponent == std::string::npos ? number.size() : exponent;
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissaEnd - point - 1);
    const int power = exponent == std::string::npos ? 0 : std::atoi(number.c_str() + exponent + 1);
    return std::pow(10.0, power - decimals);
}

// The two lines say the same, their numbers equal to the last digit printed
// and to seven significant digits.
bool SameLine(const std::string& a, const std::string& b)
{
    const Figures x = Split(a);
    const Figures y = Split(b);
    if (x.words != y.words || x.numbers.size() != y.numbers.size())
        return false;
    for (std::size_t i = 0; i < x.numbers.size(); ++i) {
        const double u = std::stod(x.numbers[i]);
        const double v = std::stod(y.numbers[i]);
        const double allowed =
            std::max(LastDigit(x.numbers[i]), LastDigit(y.numbers[i])) + 1e-7 * std::max(std::fabs(u), std::fabs(v));
        if (!(std::fabs(u - v) <= allowed))
            return false;
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Case {
    const char* name;
    const char* settings; // more of the CALCULATION block
    int threads;
};

class FinalReport : public ::testing::TestWithParam<Case> {};

TEST_P(FinalReport, EqualsTheReportOfTheRewrittenScript)
{
    TestSupport::ScriptRun refined;
    Execute(DataScript, 'I', 1, refined);
    const std::string script = std::string(RefineScript) + GetParam().settings;
    const Outcome after = RunAndReport(script, 'W', GetParam().threads, refined);
    ASSERT_NE(after.rewritten, script) << "no script rewritten\n" << refined.Terminal();

    TestSupport::ScriptRun again;
    again.work.Write("two.xye", TestSupport::ReadBytes(refined.work.Path() / "two.xye"));
    const Outcome interpreted = RunAndReport(after.rewritten, 'I', GetParam().threads, again);

    // Only the refinement's end is not the model's; the rewrite keeps nine
    // significant digits, a difference far below the steps of a derivative.
    const std::string refinedReport = std::regex_replace(after.report, std::regex("Refinement: [^\n]*\n"), "");
    const std::vector<std::string> a = Lines(refinedReport);
    const std::vector<std::string> b = Lines(interpreted.report);
    ASSERT_EQ(a.size(), b.size()) << refinedReport << "\n----\n" << interpreted.report;
    std::string differing;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameLine(a[i], b[i]))
            differing += a[i] + "\n" + b[i] + "\n\n";
    EXPECT_EQ(differing, "") << "each pair of lines: after the refinement, then from the rewritten script";
}

// Damped: the retry after the rejected step is taken, then a Jacobian at the
// final values. Undamped: the rejected step ends the refinement and the
// values return to the start, whose pattern is kept.
INSTANTIATE_TEST_SUITE_P(Refinements, FinalReport,
                         ::testing::Values(Case{"DampedOneThread", "", 1}, Case{"DampedFourThreads", "", 4},
                                           Case{"UndampedOneThread", "    Stabilization None\n", 1},
                                           Case{"UndampedFourThreads", "    Stabilization None\n", 4}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
