// The script writer over variables whose values and uncertainties a run has
// changed: statement forms, number formats, restraints, the shifts of later
// statements and hidden tokens, and values that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "interpreter/Builder.h"
#include "interpreter/Reader.h"
#include "interpreter/Writer.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"

namespace {

using Plinthos::NaN;

struct Change {
  double value;  // NaN keeps the value (an expression is evaluated again)
  double esd;
};

struct Case {
  const char* name;
  std::string script;
  std::map<std::string, Change> changes;  // identifier -> new value and uncertainty
  std::string rewritten;
  std::string terminal;  // lines the writer adds
};

const Case Cases[] = {
    {"RefinedWithUncertainty", "a = @1.5\n", {{"a", {1.53214, 0.00213}}}, "a = @1.53214{±0.0021}\n", ""},
    {"RefinedWithoutUncertainty", "a = @1.5{±0.1}\n", {{"a", {1.53214, 0.0}}}, "a = @1.53214\n", ""},
    {"DependentWithUncertainty", "a = @1.5\nb = a*2\n", {{"a", {1.53214, 0}}, {"b", {NaN, 0.0043}}},
     "a = @1.53214\nb{3.06428±0.0043} = a*2\n", ""},
    {"DependentOldValueReplaced", "a = @1.5\nb{7±1} = a*2\n", {{"a", {1.53214, 0}}, {"b", {NaN, 0}}},
     "a = @1.53214\nb{3.06428} = a*2\n", ""},
    {"HiddenNumber", "c = 2*@2.0 // scale\nd = 1\n", {{"$1", {2.01, 0.03}}, {"c", {NaN, 0}}},
     "c{4.02} = 2*@2.01{±0.03} // scale\nd = 1\n", ""},
    {"ShiftsMoveLaterStatementsAndTokens", "a = @1.5 min 1 max 2\nq = a + @2 + @3\nr = @10\n",
     {{"a", {1.123456789, 0.00012}}, {"$1", {22.5, 0}}, {"$2", {0.5, 0.25}}, {"q", {NaN, 0}}, {"r", {9.5, 0}}},
     "a = @1.12345679{±0.00012} min 1 max 2\nq{24.1234568} = a + @22.5 + @0.5{±0.25}\nr = @9.5\n", ""},
    {"NegativeZeroKeepsItsSign", "a = 0*-1\nb = @1\n", {{"a", {NaN, 0}}, {"b", {-0.0, 0}}},
     "a{-0} = 0*-1\nb = @-0\n", ""},
    // An unclosed brace of an uncertainty reaches over the hidden token of @3,
    // which the rewritten statement no longer holds; @5 still gets its value.
    {"SwallowedHiddenTokenIsLeftOut", "x1 = @2.0{±  2*x1 @3\nc = 2*@5\n", {{"$2", {5.5, 0}}, {"c", {NaN, 0}}},
     "x1 = @2\nc{11} = 2*@5.5\n", ""},
    // The same brace reaches over the whole statement of b, gone with x1's.
    {"StatementInsideAnUnclosedUncertainty", "x1 = @2.0{± 5 b = 2*x1 + @3\nd = 2*@4\n",
     {{"b", {NaN, 0}}, {"d", {NaN, 0}}}, "x1 = @2\nd{8} = 2*@4\n", ""},
    {"ScientificNotation", "a = @1\nb = @1\n", {{"a", {1.2345e10, 15.3}}, {"b", {1e-5, 0.000012}}},
     "a = @1.2345E+10{±15}\nb = @1E-05{±1.2E-05}\n", ""},
    {"NotFiniteKeepsTheScriptText", "a = @1.5\nb = a*2 max 10\n", {{"a", {NaN, 0}}, {"b", {NaN, 0}}},
     "a = @1.5\nb = a*2 max 10\n",
     "\r\n\tVariable \"a\" (line 1) could not be written: its value is not finite"
     "\r\n\tVariable \"b\" (line 2) could not be written: its value is not finite"},
    {"NotFiniteHiddenKeepsItsNumber", "c = 1*@2.0{±0.1}\n", {{"$1", {INFINITY, 0}}, {"c", {NaN, 0}}},
     "c = 1*@2.0{±0.1}\n",
     "\r\n\tVariable \"c\" = Infinity (line 1) could not be written: its value is not finite"
     "\r\n\tVariable implicit = Infinity (line 1) could not be written: its value is not finite"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ScriptWriter : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptWriter, RewritesTheStatements) {
  const Case& c = GetParam();
  Dovrakel::Pools pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                        std::make_shared<Plinthos::Numbers::NumberServices>());
  Dovrakel::Reader reader(pools);
  reader.Read(c.script);
  Dovrakel::Builder builder(pools);
  builder.Build(reader.Tokens);
  ASSERT_EQ(pools.ErrorsCount(), 0) << c.name << ": " << pools.ErrorsRead()[0].ErrorToString();

  // What a refinement and the uncertainty propagation would have left.
  for (const auto& [key, variable] : pools.VariablesRead()) {
    auto change = c.changes.find(variable->Identifier);
    if (change == c.changes.end()) continue;
    if (!variable->Child) variable->Value = change->second.value;
    variable->ESD = change->second.esd;
  }
  std::string terminal;
  pools.set_TerminalSink([&terminal](const std::string& text) { terminal += text; });
  Dovrakel::Writer writer(&pools);
  writer.Write(reader.Text);
  EXPECT_EQ(writer.Text, c.rewritten) << c.name;
  EXPECT_EQ(terminal, c.terminal) << c.name;
}

TEST(ScriptWriterEdges, BlankTextGivesNoTextAndMissingRunStateIsAFault) {
  Dovrakel::Pools pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                        std::make_shared<Plinthos::Numbers::NumberServices>());
  Dovrakel::Writer writer(&pools);
  writer.Text = "old";
  writer.Write(" \r\n");
  EXPECT_FALSE(writer.Text.has_value());
  Dovrakel::Writer orphan(nullptr);
  EXPECT_THROW(orphan.Write("a = 1\n"), std::invalid_argument);
}

// Runs body on a thread of a small stack (512 KiB, an eighth of a thread
// pool's worker): a walk down a chain of variables on the call stack would
// overflow it long before the chain's end.
void OnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

struct ChainCase {
  const char* name;
  bool forward;  // each variable names the one declared after it
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ScriptWriterChain : public ::testing::TestWithParam<ChainCase> {};

// A chain of dependent variables behind a refined one is written with the
// values that follow the refined value, in either order of declaration, each
// variable evaluated once rather than the chain walked again for every one.
TEST_P(ScriptWriterChain, WritesEveryVariableOfALongChain) {
  constexpr int n = 2000;
  const bool forward = GetParam().forward;
  const auto name = [](int i) { return "v" + std::to_string(i); };
  // v0 = @1 and vi = v(i-1)+1, declared from v0 on or from v(n-1) on.
  std::vector<std::string> lines{"v0 = @1\n"};
  for (int i = 1; i < n; ++i) lines.push_back(name(i) + " = " + name(i - 1) + "+1\n");
  std::string script;
  if (forward)
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) script += *line;
  else
    for (const std::string& line : lines) script += line;

  Dovrakel::Pools pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                        std::make_shared<Plinthos::Numbers::NumberServices>());
  Dovrakel::Reader reader(pools);
  reader.Read(script);
  Dovrakel::Builder builder(pools);
  builder.Build(reader.Tokens);
  ASSERT_EQ(pools.ErrorsCount(), 0) << pools.ErrorsRead()[0].ErrorToString();
  for (const auto& [key, variable] : pools.VariablesRead())
    if (variable->Identifier == "v0") variable->Value = 10;

  Dovrakel::Writer writer(&pools);
  OnSmallStack([&] { writer.Write(reader.Text); });
  ASSERT_TRUE(writer.Text);
  const std::string last = name(n - 1) + "{" + std::to_string(n + 9) + "} = " + name(n - 2) + "+1\n";
  const std::string first = name(1) + "{11} = v0+1\n";
  EXPECT_NE(writer.Text->find(last), std::string::npos);
  EXPECT_NE(writer.Text->find(first), std::string::npos);
  EXPECT_NE(writer.Text->find("v0 = @10\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writer, ScriptWriterChain,
                         ::testing::Values(ChainCase{"DeclaredInOrder", false},
                                           ChainCase{"EachNamesTheNextDeclared", true}),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Writer, ScriptWriter, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
