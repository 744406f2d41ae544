// Variable-only scripts read through the reader and built like the builder
// does: declarations, restraints, dependences and reserved names, with the
// exact error records they give.

#include <cmath>
#include <string>
#include <vector>

#include "language/nodes/VariableAlias.h"
#include "tests/language/nodes/VariableHarness.h"

namespace VariablesTest {
namespace {

// One script and the complete list of records it must give, in order; an empty list means that the
// script has to be accepted without errors.
struct ScriptCase {
    const char* Name;
    std::string Script;
    std::vector<std::string> Errors;  // "code line source: detail"
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failure shows the case name instead of a dump of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<ScriptCase> ScriptCases = {
    {"restraints in any order", "b = 3 max 10 min 0\n", {}},
    {"plain, refinable and expression", "a = @1.5{±0.2}\nb = 2*a + 1\nc = (a)\nd = a*1\n", {}},
    {"repeated minimum", "b = 3 min 1 min 2\n",
     {"1160 1 Variable: Variable must have only one min and max restrain"}},
    {"single reference", "b = 2\na = b\n",
     {"2100 2 Variable: A variable (b) can't be atributed to other variable (a)"}},
    {"single internal identifier", "a = X\n",
     {"2100 1 Variable: A variable (X) can't be atributed to other variable (a)"}},
    {"mutual dependence", "a = b + 1\nb = a*2\n",
     {"3320 2 Variable: Variable \"b\"", "3320 1 Variable: Variable \"a\""}},
    {"self dependence", "a = a + 1\n", {"3320 1 Variable: Variable \"a\""}},
    // In the order the walk from d ends them; d, outside the cycle, records nothing.
    {"cycle of three behind another variable", "d = c*2\na = b + 1\nb = c + 1\nc = a + 1\n",
     {"3320 3 Variable: Variable \"b\"", "3320 2 Variable: Variable \"a\"", "3320 4 Variable: Variable \"c\""}},
    {"dependence through a restraint", "a = 2 min b\nb = a + 1\n",
     {"3320 2 Variable: Variable \"b\"", "3320 1 Variable: Variable \"a\""}},
    {"below the minimum", "\n\na = 5 min 6\n",
     {"3110 3 Variable: Variable \"a\" = 5 (line 3) is less than minimum 6"}},
    {"above the maximum", "a = 2.5\nb = 2*a max 4.5\n",
     {"3110 2 Variable: Variable \"b\" = 5 (line 2) is greater than maximum 4.5"}},
    {"minimum above maximum", "a = 5 min 7 max 6\n",
     {"3110 1 Variable: Variable \"a\" = 5 (line 1) is less than minimum 7",
      "2500 1 Variable: The minimum (=7) of Variable \"a\" is greater than maximum (=6)"}},
    {"refinable out of limits", "a = @5 max 4\n",
     {"3110 1 Variable: Variable \"a\" = 5 (line 1) is greater than maximum 4",
      "3110 1 Variable: Variable \"a\" = 5 (line 1) is out of defined limits"}},
    {"context-dependent minimum", "a = 5 min X\n",
     {"2100 1 Variable: Min of Variable \"a\" can't be X, Y or xPeak dependent or a fucntion"}},
    {"context-dependent maximum", "a = 5 max 2*XPEAK\n",
     {"2100 1 Variable: Max of Variable \"a\" can't be X, Y or xPeak dependent or a fucntion"}},
    {"undeclared name", "a = b + 1\n",
     {"1240 1 VariableAlias: Variable \"b\" not found. It was not declared"}},
    {"internal identifier", "x = 1\n",
     {"1241 1 Variable: Variable identifier can not be the same of the internal identifier \"x\""}},
    {"internal identifier in mixed case", "DRef = 1\n",
     {"1241 1 Variable: Variable identifier can not be the same of the internal identifier \"DRef\""}},
    {"reserved word", "true = 1\n",
     {"1241 1 Variable: Variable identifier can not be the same of the reserved word \"true\""}},
    {"constant", "Pi = 1\nhplanck = 2\n",
     {"1241 1 Variable: Variable identifier can not be the same of the internal constants \"Pi\"",
      "1241 2 Variable: Variable identifier can not be the same of the internal constants \"hplanck\""}},
    {"enumerator word", "marquardt = 1\n",
     {"1241 1 Variable: Variable identifier can't be same of a internal enumerator \"marquardt\""}},
    {"class word", "cell = 1\n",
     {"1241 1 Variable: Variable identifier can't be same of the first word from Dovrakel dictionary \"Cell\""}},
    {"enumerator and class word", "weight = 1\n",
     {"1241 1 Variable: Variable identifier can't be same of a internal enumerator \"weight\"",
      "1241 1 Variable: Variable identifier can't be same of the first word from Dovrakel dictionary \"Weight\""}},
    {"near a constant's name", "Hplank = 1\n", {}},
};

class DeclarationScripts : public VariableHarness, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(DeclarationScripts, RecordExactlyTheseErrors)
{
    Run(GetParam().Script);
    // Whole lists are compared, so an additional, missing or reordered record fails the case as
    // much as a wrong text does.
    EXPECT_EQ(Errors(), GetParam().Errors);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. Other characters become underscores, so "near a constant's name" turns into
// "near_a_constant_s_name", and two cases that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Scripts, DeclarationScripts, ::testing::ValuesIn(ScriptCases),
                         [](const auto& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values
                             // other than EOF, which a plain char can hold.
                             for (const char c : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

using DeclarationTest = VariableHarness;

TEST_F(DeclarationTest, ValuesUncertaintiesAndRefineFlags)
{
    Run("a = @1.5{±0.2}\nb = 1.5\nc = 2*a + 1\nd = 3 max 10 min 0\n");
    // The rest of the test reads through the pointers that Find returns, so it stops here if a
    // declaration was refused.
    ASSERT_TRUE(Errors().empty());
    Variable* a = Find("a");
    EXPECT_EQ(a->Value, 1.5);
    // The uncertainty comes from the braces after the number; b, written without them, has 0.
    EXPECT_EQ(a->ESD, 0.2);
    EXPECT_TRUE(a->get_IsFit());
    Variable* b = Find("b");
    EXPECT_EQ(b->ESD, 0.0);
    EXPECT_FALSE(b->get_IsFit());
    Variable* c = Find("c");
    // The expression is evaluated with the value of a: 2*1.5 + 1 = 4.
    EXPECT_EQ(c->Value, 4.0);
    EXPECT_FALSE(c->Refine);
    EXPECT_EQ(*c->VariablesDependet, (Dovrakel::Math::Nodes::VariableList{a}));
    Variable* d = Find("d");
    // An assertion rather than an expectation, because the next two lines dereference both
    // restraints. They were written maximum first, and each must still land in its own member.
    ASSERT_TRUE(d->Min && d->Max);
    EXPECT_EQ(d->Min->Text, "0");
    EXPECT_EQ(d->Max->Text, "10");
    // The declaration texts the writer starts from.
    EXPECT_EQ(a->GetNodeString(false), "a = 1.5");
    EXPECT_EQ(c->GetNodeString(true), "c = 2*a + 1");
    EXPECT_EQ(d->GetNodeString(false), "d = 3 max 10 min 0");
}

TEST_F(DeclarationTest, RepeatedMinimumKeepsTheFirst)
{
    // The script table checks the record for the second minimum; this test checks what is left in
    // the variable, namely the first restraint, with the second one neither replacing it nor
    // ending up as the maximum.
    Build("b = 3 min 1 min 2\n");
    Variable* b = Find("b");
    ASSERT_TRUE(b->Min);
    EXPECT_EQ(b->Min->Text, "1");
    EXPECT_FALSE(b->Max);
}

TEST_F(DeclarationTest, HiddenVariablesAreRefinableAndReferencedByKey)
{
    // The hidden variables of an object line; the declaration uses one.
    Run("a = 2\nCELL $1{5.43} $2{1.5±0.1}\n");
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    Variable* h1 = Find("$1");
    Variable* h2 = Find("$2");
    // A hidden variable is refinable without an @ in the script, unlike a declared one.
    EXPECT_TRUE(h1->get_IsFit());
    EXPECT_TRUE(h1->get_IsImplicit());
    // Hidden variables take the negative of the number after the dollar sign, while the declared a
    // takes key 0, so the two kinds cannot collide in this script.
    EXPECT_EQ(h1->Key, -1);
    EXPECT_EQ(h2->Key, -2);
    EXPECT_EQ(h2->ESD, 0.1);
    // For a hidden variable the text has no name, and the argument decides whether the @ is
    // written: true leaves it out and false puts it in.
    EXPECT_EQ(h1->GetNodeString(true), "5.43");
    EXPECT_EQ(h1->GetNodeString(false), "@5.43");
    EXPECT_EQ(Find("a")->Key, 0);
}

TEST_F(DeclarationTest, RestraintOverAHiddenVariable)
{
    // A hidden variable written in the restraint.
    Build("a = 3 min $1{2} + 1\n");
    // Building accepts the restraint; the record appears only after Calculate. This check
    // separates the two steps, so an error raised earlier would not be mistaken for the expected
    // one.
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    Calculate();
    // The message identifies the hidden variable by its value, 2, and not by $1.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "2100 1 Variable: Minimum of variable \"a\" can't be dependent of a implicit variable (=2)"}));
}

TEST_F(DeclarationTest, ProcessingAgain)
{
    Build("a = @5.4{±0.1}\nb = 2*a\n");
    Variable* a = Find("a");
    Variable* b = Find("b");
    // This is a copy, so it stays the original record to compare with and to modify while a is
    // processed again with other ones.
    const VariableFields record = *a->Declaration;
    // Kept only for its address, which shows at the end whether the expression was parsed again.
    const Node* expression = b->Child.get();

    // A refined value survives an unchanged number text; the same record is skipped.
    a->Value = 5.47;
    a->Process(record);
    EXPECT_EQ(a->Value, 5.47);
    VariableFields moved = record;
    // Only the line differs here, so the variable has to take over the new line number while
    // keeping the refined 5.47.
    moved.Line = 9;
    a->Process(moved);
    EXPECT_EQ(a->Line, 9);
    EXPECT_EQ(a->Value, 5.47);
    VariableFields changed = record;
    // A new number text is an edit of the script and overrides the refined value: 5.47 gives way
    // to 6.
    changed.Value = "6";
    a->Process(changed);
    EXPECT_EQ(a->Value, 6.0);

    // An unchanged expression keeps its tree.
    b->Process(*b->Declaration);
    EXPECT_EQ(b->Child.get(), expression);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DeclarationTest, RecordsThatTheReaderNeverMakes)
{
    // The record is filled by hand, because the reader does not produce these combinations. The
    // constructor processes it at once and reports into the given pools, so the errors can be read
    // right after each object is made.
    VariableFields record;
    record.Pools = &pools;
    record.Identifier = "a";
    record.Line = 4;
    record.Attribution = std::string();
    Variable empty(record);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"3330 4 Variable: Variable \"a\""}));

    pools.ErrorsClear();
    // The same record is reused with its empty attribution; now that a value text is present, the
    // error is about the unreadable number and no longer 3330.
    record.Value = "1.2.3";
    Variable unreadable(record);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "1131 4 Variable: Impossible to assign  var a with the value \"1.2.3\""}));
    // A value that cannot be read leaves NaN, so it cannot pass for a real number in a later
    // calculation.
    EXPECT_TRUE(std::isnan(unreadable.Value));

    // An unreadable uncertainty is only a terminal line.
    pools.ErrorsClear();
    record.Value = "1.5";
    record.ESD = "x";
    Variable noEsd(record);
    EXPECT_TRUE(Errors().empty());
    // The uncertainty falls back to 0, the same as for a number written without one, and the
    // variable remains usable.
    EXPECT_EQ(noEsd.ESD, 0.0);
    EXPECT_NE(pools.get_TerminalText().find("It's impossble get ESD from  var \"a\" (line 4): x"), std::string::npos);
}

}  // namespace
}  // namespace VariablesTest
