// The whole results report: work name, fit figures, variable lines, the data
// and experiment sections between separators, and the script text block.
#include <gtest/gtest.h>

#include "tests/interpreter/text/ReportFixture.h"

namespace ReportTest {
namespace {

// Separator line expected before the data section, the experiment section and the script text.
const std::string Dashes(30, '-');

// Named and hidden variables are interleaved on purpose: the report has to sort them into two
// groups and keep the order of the list within each.
ResultsMain FittedRun()
{
    ResultsMain main;
    main.WorkName = "silicon";
    // The fit figures have fixed formats: 1.234567 is rounded to 1.23457 and 0.999876 to 0.99988,
    // while Rwp and Rexp are filled up to seven decimals.
    main.Chi2 = 1.234567;
    main.Rwp = 0.1;
    main.Rexp = 0.05;
    main.R2 = 0.999876;
    // The arguments are identifier, value, uncertainty, fitted flag and script line. The flag is
    // set for a, $1 and $2, which gives the "(3 fitted)" of the total line.
    main.Variables.push_back(Variable("a", 5.4, 0.02, true, 3));
    auto b = Variable("b", NaN, NaN, false, 4);
    b.Attribution = "b = a*x";
    main.Variables.push_back(b);
    main.Variables.push_back(Variable("$1", 0.0123, 0.0004, true, 12));
    // An uncertainty of 0 counts as none, so the line reads "2" without parentheses.
    main.Variables.push_back(Variable("c", 2, 0, false, 5));
    main.Variables.push_back(Variable("$2", 7, NaN, true, 14));

    ResultsData data;
    data.Label = "Data 1";
    data.DataFiles = {"si.xye"};
    main.Datas = std::vector<ResultsData>{data};
    ResultsExperimental experimental;
    experimental.Label = "Experimental 2";
    experimental.Points = 1500;
    // Both areas are set to 0 because areas left unset would add their empty lines to the section.
    experimental.PeaksArea = N(0);
    experimental.BackgroundArea = N(0);
    ResultsPhase phase;
    phase.Label = "Si";
    phase.Z = 8;
    experimental.Phases = {phase};
    main.Experimentals = std::vector<ResultsExperimental>{experimental};
    // The text mixes bare line feeds with a carriage return pair and ends in a line feed. The
    // report gives its lines one kind of break and adds no blank line at the end.
    main.ScriptText = "a = @5.40{±0.02}\nDATA \"si.xye\"\r\n\tEXPERIMENTAL\n";
    return main;
}

TEST(MainText, GoldenReport)
{
    Writers w;
    const ResultsMain main = FittedRun();
    EXPECT_EQ(w.main->GetResultText(&main),
              Lines({"Work name: silicon",
                     "Chi²: 1.23457, Rwp: 0.1000000, Rexp: 0.0500000, r²: 0.99988",
                     "Total Variables: 5 (3 fitted)",
                     "Explicites Variables: 3",
                     "\ta (fitted) line 3: 5.40(2)",
                     "\tb line 4:  = b = a*x",
                     "\tc line 5: 2",
                     "Implicit Variables: 2",
                     "\t1 Implicit line 12: 0.0123(4)",
                     "\t2 Implicit line 14: 7",
                     "Total experimental points: 1500",
                     Dashes,
                     "Label: Data 1",
                     "Experimental data files: si.xye",
                     Dashes,
                     "Label: Experimental 2",
                     "Total phases: 1",
                     "\tLabel Phase: Si",
                     "\tZ: 8",
                     "",
                     Dashes,
                     "Dovrakel text:",
                     "a = @5.40{±0.02}",
                     "DATA \"si.xye\"",
                     "\tEXPERIMENTAL"}));
}

TEST(MainText, EmptyRunWritesTheCountsOneAfterTheOther)
{
    Writers w;
    ResultsMain main;
    main.WorkName = "empty";
    main.ScriptText = "";  // an empty text writes no block
    // Without variables the total line has no "(n fitted)" part, and with no data or experiment
    // records there are no separators either.
    EXPECT_EQ(w.main->GetResultText(&main),
              Lines({"Work name: empty", "Chi²: NaN, Rwp: NaN, Rexp: NaN, r²: NaN", "Total Variables: 0",
                     "Explicites Variables: 0", "Implicit Variables: 0", "Total experimental points: 0"}));
}

// How the refinement ended follows the fit figures; a run that did not refine has no such line
// (the empty run above).
TEST(MainText, TheEndOfTheRefinementFollowsTheFitFigures)
{
    Writers w;
    const std::pair<const char*, std::int32_t> ends[] = {{"CONVERGED", 7}, {"NOT CONVERGED", 3}, {"LAMBDA OUT", 1}};
    for (const auto& [word, cycles] : ends) {
        ResultsMain main;
        main.WorkName = "w";
        main.RefinementEnd = word;
        main.RefinementCycles = cycles;
        const std::string text = w.main->GetResultText(&main);
        // The block has to be found at the very position of the first "Chi²", which ties the
        // refinement line between the fit figures and the variable count with nothing in between.
        EXPECT_EQ(text.find("Chi²: NaN, Rwp: NaN, Rexp: NaN, r²: NaN\r\nRefinement: " + std::string(word) + " after " +
                            std::to_string(cycles) + " cycles\r\nTotal Variables: 0"),
                  text.find("Chi²"))
            << text;
    }
}

TEST(MainText, HiddenFittedVariablesCountOnTheTotalLine)
{
    Writers w;
    ResultsMain main;
    main.Chi2 = 2;
    // The number in front of a hidden variable is its place in the group, not the digits of its
    // identifier: $7 is listed as 1.
    main.Variables.push_back(Variable("$7", 1, 0.5, true, 2));
    const std::string text = w.main->GetResultText(&main);
    EXPECT_NE(text.find("Total Variables: 1 (1 fitted)\r\nExplicites Variables: 0\r\nImplicit Variables: 1\r\n"
                        "\t1 Implicit line 2: 1.0(5)\r\n"),
              std::string::npos)
        << text;
}

// These are single lines without the report's indentation. The running number of a hidden variable
// is missing too, since it is not part of the text this writer returns.
TEST(VariableText, LineForms)
{
    ResultsVariableText writer;
    struct Case {
        Dovrakel::Math::Nodes::ResultsVariable record;
        std::string expected;
    };
    auto expression = Variable("y", NaN, NaN, false, 9);
    expression.Attribution = "y = sqrt(-1)";
    auto named = Variable("implicit", 3, NaN, true, 1);  // a variable named like the hidden ones keeps no mark
    // With an uncertainty the value is cut to its digit and may go to scientific form: 123456.7 ±
    // 10 gives 1.2346(1)E+5. Without one, 1234567.891 keeps all its digits.
    const Case cases[] = {
        {Variable("a", 5.4, 0.02, true, 3), "a (fitted) line 3: 5.40(2)"},
        {Variable("big", 123456.7, 10, true, 4), "big (fitted) line 4: 1.2346(1)E+5"},
        {Variable("n", 1234567.891, NaN, false, 5), "n line 5: 1234567.891"},
        {Variable("$3", 0.0123, 0.0004, true, 12), "Implicit line 12: 0.0123(4)"},
        {expression, "y line 9:  = y = sqrt(-1)"},
        {named, "implicit line 1: 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(writer.GetResultText(&c.record), c.expected);
}

}  // namespace
}  // namespace ReportTest
