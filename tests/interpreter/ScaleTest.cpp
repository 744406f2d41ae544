// Scripts of thousands of variables through a whole interpreter run (reader,
// builder, uncertainty propagation, writer): a chain of dependent variables,
// a dependence cycle behind a long chain, and many declarations referred to
// in another letter case. Nothing is timed: a script of this size completes,
// without recursing down its chains and without walking every variable for
// every variable, with the values and records a small script has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptRun.h"

namespace {

using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Math::Nodes::VariableList;
using TestSupport::ScriptRun;

constexpr int Chain = 5000;

// v0 = @1, then vi = v(i-1)+1: the last is worth Chain.
std::string ChainScript(int n)
{
    std::string script = "v0 = @1\n";
    for (int i = 1; i < n; ++i) script += "v" + std::to_string(i) + " = v" + std::to_string(i - 1) + "+1\n";
    return script;
}

std::string LastLine(const std::string& text)
{
    const auto end = text.find_last_not_of('\n');
    const auto start = text.rfind('\n', end);
    return text.substr(start + 1, end - start);
}

Variable* Find(const ScriptRun& run, const std::string& identifier)
{
    for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead())
        if (variable && variable->Identifier == identifier) return variable;
    return nullptr;
}

TEST(Scale, AChainOfDependentVariables)
{
    ScriptRun run;
    run.Execute(ChainScript(Chain));
    ASSERT_TRUE(run.Errors().empty()) << run.Errors().front().ErrorToString();
    EXPECT_NE(run.Terminal().find("Explicit variables: " + std::to_string(Chain) + " | " + std::to_string(Chain - 1) +
                                  " are dependent | 1 are refinables"),
              std::string::npos);
    ASSERT_TRUE(run.interpreter->WriterText());
    EXPECT_EQ(LastLine(*run.interpreter->WriterText()),
              "v" + std::to_string(Chain - 1) + "{" + std::to_string(Chain) + "} = v" + std::to_string(Chain - 2) + "+1");
    Variable* last = Find(run, "v" + std::to_string(Chain - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetVariablesFitDependence(), VariableList{Find(run, "v0")});
}

TEST(Scale, AChainOnTheAbscissaDependsOnItAllTheWay)
{
    // Every variable of the chain needs the point context: none is evaluated
    // at the build, and the writer keeps their expressions as written.
    ScriptRun run;
    std::string script = "w0 = X*2\n";
    for (int i = 1; i < Chain; ++i) script += "w" + std::to_string(i) + " = w" + std::to_string(i - 1) + "-1\n";
    run.Execute(script);
    ASSERT_TRUE(run.Errors().empty()) << run.Errors().front().ErrorToString();
    Variable* last = Find(run, "w" + std::to_string(Chain - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->get_IsXDependent());
    EXPECT_FALSE(last->get_IsFwhmDependent());
    EXPECT_EQ(LastLine(*run.interpreter->WriterText()),
              "w" + std::to_string(Chain - 1) + " = w" + std::to_string(Chain - 2) + "-1");
}

TEST(Scale, ACycleBehindALongChainRecordsItsVariablesOnly)
{
    ScriptRun run;
    run.Execute(ChainScript(Chain) + "a = b + v" + std::to_string(Chain - 1) + "\nb = a*2\n");
    std::vector<std::string> errors;
    for (const auto& e : run.Errors()) errors.push_back(e.ErrorToString());
    const std::string a = std::to_string(Chain + 1);
    const std::string b = std::to_string(Chain + 2);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Line " + b + ", Code 3320, Message \"Variable with recursive dependence\", Object Variable, "
                                        "Detail \"Variable \"b\"\"",
                          "Line " + a + ", Code 3320, Message \"Variable with recursive dependence\", Object Variable, "
                                        "Detail \"Variable \"a\"\""}));
}

TEST(Scale, ManyDeclarationsReferredToInAnotherLetterCase)
{
    constexpr int n = 20000;
    std::string script;
    for (int i = 0; i < n; ++i) script += "v" + std::to_string(i) + " = @" + std::to_string(i) + "\n";
    // The first declared of the names that differ only in letter case is found.
    script += "V1 = 5\ntotal = V0 + v" + std::to_string(n - 1) + "*2 + V1\nCALCULATION\n";
    ScriptRun run;
    run.Execute(script);
    ASSERT_TRUE(run.Errors().empty()) << run.Errors().front().ErrorToString();
    Variable* total = Find(run, "total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Value, 0 + 2.0 * (n - 1) + 1);
    EXPECT_NE(run.Terminal().find("Explicit variables: " + std::to_string(n + 2) + " | 1 are dependent | " +
                                  std::to_string(n) + " are refinables"),
              std::string::npos);
}

}  // namespace
