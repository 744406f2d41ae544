// The interpreter on real scripts without the shell: the builder's keys and
// error records, the reader's and the interpreter's own errors, internal
// exceptions turned into one error 1, and the terminal lines of a run.
#include "crystal/IWyckoffServices.h"
#include "foundation/Locator.h"
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/PoolObjects.h"
#include "foundation/NumberServices.h"
#include "interpreter/Builder.h"
#include "interpreter/Interpreter.h"
#include "interpreter/Writer.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"
#include "support/ScriptRun.h"
#include "support/TempFolder.h"

namespace {

using Dovrakel::Error;
using Dovrakel::Interpreter;
using Dovrakel::ObjectFields;
using Dovrakel::VariableFields;

// The script text services, with one scan that throws on request.
class ThrowingTextServices final : public Dovrakel::Objects::IDovrakelTextServices {
public:
  // throwIn is compared as text with the names passed to Throw. A name that matches none leaves a
  // plain forwarder, and so does "ReadVariableImplicit", whose method has no Throw call.
  explicit ThrowingTextServices(std::string throwIn) : throwIn_(std::move(throwIn)) {}

  std::string TransformVariableImplicit(const std::string& text) const override {
    Throw("TransformVariableImplicit");
    return real_.TransformVariableImplicit(text);
  }
  std::vector<VariableFields> ReadVariableExplicit(const std::string& text, Dovrakel::IPools* pools) const override {
    Throw("ReadVariableExplicit");
    return real_.ReadVariableExplicit(text, pools);
  }
  std::vector<VariableFields> ReadVariableImplicit(const std::string& text, Dovrakel::IPools* pools) const override {
    return real_.ReadVariableImplicit(text, pools);
  }
  std::vector<std::int32_t> GetVarImplicitOffsets(const std::string& text) const override {
    Throw("GetVarImplicitOffsets");
    return real_.GetVarImplicitOffsets(text);
  }
  std::vector<ObjectFields> GetObjects(const std::string& text, Dovrakel::IPools* pools) const override {
    Throw("GetObjects");
    return real_.GetObjects(text, pools);
  }

private:
  // Called before the real service, so the chosen scan fails without having done any work. The
  // message carries the method's name, which the tests look for in the error detail.
  void Throw(const char* where) const {
    if (throwIn_ == where) throw std::runtime_error(std::string("injected in ") + where);
  }
  std::string throwIn_;
  Dovrakel::Objects::DovrakelTextServices real_;
};

using TestSupport::ScriptRun;

// "code@line object" of each error, in list order.
std::vector<std::string> Summary(const std::vector<Error>& errors) {
  std::vector<std::string> out;
  for (const Error& e : errors) out.push_back(std::to_string(e.Code) + "@" + std::to_string(e.Line) + " " + e.Object);
  return out;
}

// Declared variables count up from 0 and hidden ones count down from -1, both in text order across
// lines: @1 stands on the first line, @2 on the second, @3 and @4 on the third.
TEST(Builder, KeysFollowTheTextOrder) {
  ScriptRun run;
  run.Execute("a = 1 + @1\nb = @2*a\nc = b + @3 + 0*@4\n");
  // The message is evaluated only when the expectation fails, so the index is not applied to an
  // empty list.
  EXPECT_TRUE(run.Errors().empty()) << Summary(run.Errors())[0];
  const std::map<std::string, std::int32_t> expected = {
      {"a", 0}, {"b", 1}, {"c", 2}, {"$1", -1}, {"$2", -2}, {"$3", -3}, {"$4", -4}};
  EXPECT_EQ(run.Keys(), expected);
  // The key in the table and the key stored in the variable must agree, since either may be used
  // to find it.
  for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead()) EXPECT_EQ(variable->Key, key);
  // Table order is record order: explicit variables first, then the hidden ones.
  std::vector<std::string> order;
  for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead()) order.push_back(variable->Identifier);
  // Sorted by key, $4 with its -4 would come first; the table must keep the order in which the
  // variables were recorded.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "$1", "$2", "$3", "$4"}));
}

// The whole error list is compared, so an extra or reordered error fails too. With an error
// recorded there must also be no rewritten text.
TEST(Builder, ErrorRecords) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"DuplicateOnBothLines", "x1 = 1\ny = 2\nx1 = 3\n", {"3300@1 x1", "3300@3 x1"}},
      {"SecondCalculation", "CALCULATION\na = 1\ncalculation\n", {"1160@3 calculation"}},
      {"UnknownWord", "a = 1\nfoo 2\n", {"1110@2 foo"}},
      {"ClassWordOutOfPlace", "PHASE\n", {"1113@1 PHASE"}},
      {"VariableWithABlock", "a = 1\na\n    b 2\n", {"1120@2 Variable"}},
      {"ReservedIdentifier", "x = 2^3^2\n", {"1241@1 Variable"}},
      {"ErrorsInScriptOrder", "foo\nbar\nCALCULATION\nCALCULATION\n", {"1110@1 foo", "1110@2 bar", "1160@4 CALCULATION"}},
  };
  for (const Case& c : cases) {
    // A new run for each case keeps errors from carrying over.
    ScriptRun run;
    run.Execute(c.script);
    EXPECT_EQ(Summary(run.Errors()), c.errors) << c.name;
    EXPECT_FALSE(run.interpreter->WriterText().has_value()) << c.name;
  }
}

// A keyword of another level at the wrong indentation: an atom line one level too shallow, a
// function line one level too deep, an atom at the top level. The detail says where the
// indentation put it and which objects may hold it; a control character of the word is written out.
TEST(Builder, MisplacedKeywordsSayWhereTheyBelong) {
  struct Case {
    const char* name;
    std::string script;
    std::string summary;
    std::string detail;
  };
  // In the first case NA has the same eight spaces as CELL and so becomes its sibling under PHASE;
  // twelve would have put it inside the cell. In the second, four spaces put the function inside
  // POLYNOMIAL, which has two. In the last, the script holds a real escape character, while the
  // expected texts hold the four visible characters \x1b.
  const Case cases[] = {
      {"AtomUnderPhase",
       "EXPERIMENTAL \"a.xye\"\n    PHASE\n        CELL \"F M -3 M\" 4.0\n        NA 0 0 0 1 0.01\n",
       "1113@4 NA", "The indentation places NA under PHASE, but an atom may only stand under Cell"},
      {"FunctionUnderPolynomial", "DATA \"a.xye\"\n  POLYNOMIAL 100\n    FUNCTIONPSVOIGT 30 100 0.2 0.5\n",
       "1113@3 FUNCTIONPSVOIGT",
       "The indentation places FUNCTIONPSVOIGT under POLYNOMIAL, but it may only stand under Experimental, "
       "Simulation, Data, DataSimulation"},
      {"AtomAtTheTopLevel", "NA 0 0 0 1 0.01\n", "1113@1 NA",
       "The indentation places NA at the top level, but an atom may only stand under Cell"},
      {"ControlCharacterInAWord", "DATA \"a.xye\"\n  POLY\x1b[31mNOMIAL 100\n", "1110@2 POLY\\x1b[31mNOMIAL",
       "Unrecognized object or property: \"POLY\\x1b[31mNOMIAL\""},
  };
  // Cells take their Wyckoff positions from the service the program registers at start-up.
  auto& container = Plinthos::DependencyInjection::Locator::Container();
  // The container is shared by the tests of this program, so the service is registered only when
  // it cannot be resolved yet.
  if (!container.Resolve<Dovrakel::Objects::Atoms::IWyckoffServices>())
    container.RegisterLazySingleton<Dovrakel::Objects::Atoms::IWyckoffServices,
                                    Dovrakel::Objects::Atoms::WyckoffServices>();
  for (const Case& c : cases) {
    ScriptRun run;
    run.Execute(c.script);
    // Stops the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(run.Errors().empty()) << c.name;
    // Only the first error is pinned; a misplaced line may lead to further ones.
    EXPECT_EQ(Summary(run.Errors()).front(), c.summary) << c.name;
    EXPECT_EQ(run.Errors().front().Detail, c.detail) << c.name;
  }
}

// A hidden variable knows the statement parameter it stands in, by which the high-correlation
// lines name it.
TEST(Builder, HiddenVariablesKnowTheirStatementParameter) {
  ScriptRun run;
  // The @ in "a = @1" marks the declared variable a itself and makes no hidden one, so numbering
  // starts at @100. The reference to a still counts as a parameter, which makes @0.1 the third of
  // POLYNOMIAL.
  run.Execute("a = @1\nDATA \"a.xye\"\n  POLYNOMIAL @100 a @0.1\n  FUNCTIONPSVOIGT 30 @100 0.2 0.5\n");
  std::map<std::string, std::string> found;
  for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead())
    found[variable->Identifier] = variable->StatementParameter;
  // A declared variable stands in no statement, so its text is empty.
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"a", ""},
                                                       {"$1", "parameter [1st] of POLYNOMIAL"},
                                                       {"$2", "parameter [3rd] of POLYNOMIAL"},
                                                       {"$3", "parameter [2nd] of FUNCTIONPSVOIGT"}}));
}

// The duplicate is an error, yet neither declaration is dropped or overwritten: the same name
// takes keys 0 and 1.
TEST(Builder, DuplicateDeclarationsKeepBothVariables) {
  ScriptRun run;
  run.Execute("x1 = 1\nx1 = 2\n");
  std::vector<std::int32_t> keys;
  // An entry without a variable is skipped, so only keys that hold one are compared.
  for (const auto& [key, variable] : run.interpreter->get_Pools().VariablesRead())
    if (variable) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 1}));
}

TEST(Builder, ObjectListsInScriptOrder) {
  // Drives the builder directly, without reader or interpreter, so the run state and the tokens
  // are set up by hand.
  Dovrakel::Pools pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                        std::make_shared<Plinthos::Numbers::NumberServices>());
  // The simulations write their files into the work folder.
  TestSupport::TempFolder work;
  // Has to be set before Build.
  pools.set_WorkFolder(work.Path().string());
  Dovrakel::Builder builder(pools);
  // Only the object records are filled in; the script declares no variables.
  Dovrakel::PoolDovrakelToken tokens;
  tokens.Objects = pools.get_DovrakelTextServices()->GetObjects(
      "EXPERIMENTAL \"a.xye\"\nSIMULATION\nDATA \"a.xye\"\nexperimental \"b.xye\"\nDataSimulation\n"
      "    INTERVAL 0 1 0.5 \"b.xye\"\n",
      &pools);
  builder.Build(tokens);
  // Reports the text of every error before the assertion below ends the test on their count.
  for (const auto& error : pools.ErrorsRead()) ADD_FAILURE() << error.ErrorToString();
  ASSERT_EQ(pools.ErrorsCount(), 0);
  auto words = [](const Dovrakel::Objects::PoolObjects::DataList& list) {
    std::vector<std::string> out;
    for (const auto& object : list) out.emplace_back(object->ClassWord());
    return out;
  };
  // A reference, not a copy: the checks after the second build read the same lists and rely on
  // Build updating them in place.
  const Dovrakel::Objects::PoolObjects& objects = *builder.PoolObjects;
  // DATA is listed with the experiments and DATASIMULATION with the simulations, while datas holds
  // all five in script order. The class word is in upper case however the script spelled it, as
  // "experimental" and "DataSimulation" show.
  EXPECT_EQ(words(objects.experimentals), (std::vector<std::string>{"EXPERIMENTAL", "DATA", "EXPERIMENTAL"}));
  EXPECT_EQ(words(objects.simulations), (std::vector<std::string>{"SIMULATION", "DATASIMULATION"}));
  EXPECT_EQ(words(objects.datas),
            (std::vector<std::string>{"EXPERIMENTAL", "SIMULATION", "DATA", "EXPERIMENTAL", "DATASIMULATION"}));
  for (const auto& simulation : objects.simulations) EXPECT_TRUE(simulation->IsPendingSimulation);

  // A second build keeps an object of the same class in its slot, replaces
  // one of another class, and cuts the lists to the new script.
  const auto first = objects.experimentals[0];
  // Both pointers are taken before the second build, so that identity can be compared, not just
  // content. Slot 0 stays an EXPERIMENTAL and must keep its object; slot 1 changes from DATA to
  // EXPERIMENTAL and must get a new one. The third slot goes.
  const auto second = objects.experimentals[1];
  tokens.Objects = pools.get_DovrakelTextServices()->GetObjects("EXPERIMENTAL \"a.xye\"\nEXPERIMENTAL \"b.xye\"\n", &pools);
  builder.Build(tokens);
  ASSERT_EQ(objects.experimentals.size(), 2u);
  EXPECT_EQ(objects.experimentals[0], first);
  EXPECT_NE(objects.experimentals[1], second);
  EXPECT_EQ(objects.experimentals[1]->ClassWord(), "EXPERIMENTAL");
  EXPECT_TRUE(objects.simulations.empty());
}

// The error stops the run inside the reading step: "Reading..." is the last step named, yet its
// closing time, the error count and the footer are still printed.
TEST(Interpreter, BlankTextRecordsTheReadersError) {
  ScriptRun run;
  run.Execute(" \r\n\t\n");
  EXPECT_EQ(Summary(run.Errors()), (std::vector<std::string>{"310@0 Interpreter"}));
  EXPECT_EQ(run.Terminal(),
            "\r\nSet new work \"x\"\r\nINTERPRET (date)\r\nReading...\r\nEnd [#ms]\r\n1 ERRORS found"
            "\r\n===========total time #ms===========");
}

TEST(Interpreter, BlankWorkFolderRecords121) {
  ScriptRun run;
  // The last argument is the blank work folder. It is checked before the script is read, so the
  // terminal shows no "Reading..." line.
  run.Execute("a = 1\n", 'S', "");
  EXPECT_EQ(Summary(run.Errors()), (std::vector<std::string>{"121@0 Interpreter"}));
  EXPECT_EQ(run.Terminal(),
            "\r\nSet new work \"x\"\r\nSTEP (date)\r\n1 ERRORS found\r\n===========total time #ms===========");
}

// A command letter the interpreter does not know is no error: no command line appears, and the
// script is not read.
TEST(Interpreter, UnknownCommandOnlyPrintsTheFooter) {
  ScriptRun run;
  run.Execute("a = 1\n", 'Q');
  EXPECT_TRUE(run.Errors().empty());
  EXPECT_EQ(run.Terminal(), "\r\nSet new work \"x\"\r\n===========total time #ms===========");
}

TEST(Interpreter, InjectedExceptionGivesOneError1) {
  struct Case {
    const char* throwIn;
    const char* source;
  };
  // The expected source names the stage in which the exception was caught. The first two scans
  // fail inside the reader, the third outside it, so that one is put down to the interpreter.
  for (const Case& c : {Case{"TransformVariableImplicit", "Reader"}, Case{"GetObjects", "Reader"},
                        Case{"GetVarImplicitOffsets", "Interpreter"}}) {
    SCOPED_TRACE(c.throwIn);
    ScriptRun run(std::make_shared<ThrowingTextServices>(c.throwIn));
    run.Execute("a = @1.5\nb = a*2\n");
    EXPECT_EQ(Summary(run.Errors()), (std::vector<std::string>{std::string("1@0 ") + c.source}));
    // The record says what failed: the exception, where, and its message.
    EXPECT_EQ(run.Errors()[0].Detail,
              std::string("std::runtime_error in ") + c.source + ": injected in " + c.throwIn);
    // The queue is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(run.interpreter->get_ExceptionQueue().has_value());
    EXPECT_EQ(run.interpreter->get_ExceptionQueue()->size(), 1u);
    // The exception counts as one ordinary error in the footer, and the run still ends with its
    // total time.
    EXPECT_NE(run.Terminal().find("\r\n1 ERRORS found\r\n===========total time #ms==========="), std::string::npos);
  }
}

// The first exception becomes error 1 and is queued; the second is queued without an error of its
// own, so one error stands beside two exceptions.
TEST(Interpreter, LaterExceptionsAreOnlyQueued) {
  ScriptRun run;
  run.Execute("a = 1\n");
  run.interpreter->includeException(std::make_exception_ptr(std::runtime_error("one")), "Reader");
  run.interpreter->includeException(std::make_exception_ptr(std::runtime_error("two")), "Builder");
  EXPECT_EQ(Summary(run.Errors()), (std::vector<std::string>{"1@0 Reader"}));
  EXPECT_EQ(run.Errors()[0].Detail, "std::runtime_error in Reader: one");
  EXPECT_EQ(run.interpreter->get_ExceptionQueue()->size(), 2u);

  // An exception that is no std::exception is named as such.
  ScriptRun other;
  // A new run, because the first one already has its error 1 and would only queue this exception.
  other.Execute("a = 1\n");
  other.interpreter->includeException(std::make_exception_ptr(7), "Builder");
  EXPECT_EQ(other.Errors()[0].Detail, "An exception of unknown type in Builder");
}

TEST(Interpreter, ARunAfterErrorsStartsAfresh) {
  ScriptRun run;
  run.Execute("foo\n");
  // Makes sure there is something to reset; otherwise the empty error list below would prove
  // nothing.
  ASSERT_EQ(run.Errors().size(), 1u);
  // The next command of the same work resets first, without SetWorkFolder.
  run.interpreter->ExecuteTaskAsync('I', "a = @1.5\nb = a*2\n").get();
  EXPECT_TRUE(run.Errors().empty());
  // b is 1.5*2, so {3} is put after its name. a is a plain refined value and gets no such note.
  EXPECT_EQ(run.interpreter->WriterText(), "a = @1.5\nb{3} = a*2\n");
}

// In IEEE arithmetic 0*-1 is -0, and multiplying that by 1 keeps the sign. The sum in c stays -0
// only because both of its terms are -0; a single +0 would make it +0. The rewrite has to show the
// sign in all three.
TEST(Interpreter, ComputedNegativeZeroReachesTheRewrite) {
  ScriptRun run;
  run.Execute("a = 0*-1\nb = (a)*1\nc = -1*0 + 0*-1\n");
  EXPECT_TRUE(run.Errors().empty());
  EXPECT_EQ(run.interpreter->WriterText(), "a{-0} = 0*-1\nb{-0} = (a)*1\nc{-0} = -1*0 + 0*-1\n");
}

TEST(Interpreter, DetailLinesWithTerminalDetail) {
  ScriptRun run;
  run.Execute("terminaldetail\na = 1\n");
  const std::string t = run.Terminal();
  // Each line is searched for on its own, so their order is not checked. The texts are program
  // output and must match byte for byte, accents included.
  for (const char* line : {"\r\n\tBuilder: Converte MatchCollection das variáveis em VariableStrings [#ms]",
                           "\r\n\tBuilder: verify internal identifiers [#ms]",
                           "\r\n\tCalcula o ESD de cada variável dependente[#ms]",
                           "\r\nInterpreter: Escrevendo no texto dovrakel [#ms]"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\nin " << t;
  // A plain constant has no expression to show its value beside: unchanged.
  EXPECT_EQ(run.interpreter->WriterText(), "terminaldetail\na = 1\n");
}

TEST(Interpreter, ResultsCommandWithoutAFitFindsNone) {
  ScriptRun run;
  run.Execute("a = @1.5\n");
  // Runs on the same interpreter after a run that fitted nothing: the report stays null, and that
  // is not recorded as an error.
  run.interpreter->ExecuteTaskAsync('0', "a = @1.5\n").get();
  EXPECT_EQ(run.interpreter->get_Report(), nullptr);
  EXPECT_TRUE(run.Errors().empty());
}

TEST(Interpreter, ExperimentalObjectWithoutItsFileStopsAtTheBuild) {
  // The data file is the one parameter an experiment cannot do without: the
  // build records 1132 with the statement forms, and nothing is calculated.
  ScriptRun run;
  run.Execute("a = 1\nEXPERIMENTAL\n");
  ASSERT_EQ(Summary(run.Errors()), (std::vector<std::string>{"1132@2 EXPERIMENTAL"}));
  EXPECT_EQ(run.Errors()[0].Detail,
            "Correct syntax: \r\nExperimental (String)filename[1..n]\r\nExperimental (String)label "
            "(String)filename[1..n]\r\n");
  // This heading would show that the experiments were calculated; on failure the whole terminal
  // text is printed.
  EXPECT_EQ(run.Terminal().find("Experimentals Processing..."), std::string::npos) << run.Terminal();
}

}  // namespace
