// Script layout: golden before/after texts of the whole-script formatter and
// of the re-indentation, and the blank-editing steps with the positions they
// leave. Every formatted text must differ from its source in blanks only, keep
// its line breaks and non-ASCII bytes, and read back into the same blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/DovrakelTextFormatting.h"
#include "language/DovrakelTextServices.h"
#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::ObjectFields;
using Dovrakel::Objects::DovrakelTextFormatting;
using Dovrakel::Objects::DovrakelTextServices;
using Dovrakel::Objects::IndentationKind;
using Dovrakel::ProcessCodeBasic::ProcessTextServices;

// Tables of short texts drive the formatter, the line shifter and the blank-editing calls, and one
// longer script is also parsed into records before and after formatting. The lexer is shared by
// the record reader and the formatter, and all three are built once and used as constants by the
// tests. A row travels from its table through ValuesIn into a parameterised test, which compares
// the result with the stored text. Definitions are initialised top to bottom, so lexer must stay
// above textServices, and both above formatting.
const auto lexer = std::make_shared<ProcessTextServices>();
const auto textServices = std::make_shared<DovrakelTextServices>(lexer);
const DovrakelTextFormatting formatting(lexer, textServices);

// Takes a copy, so the caller's string survives the erasing. CR and LF are kept, which makes a
// changed line break show up as a difference. Erasing single bytes can't damage UTF-8, because the
// space and tab bytes don't occur inside a multi-byte character.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
  return text;
}

// The words of the records with their blocks: "A(b c(d))".
std::string Shape(const std::vector<ObjectFields>& records) {
  // Built depth first: a record's children are rendered by the same function before its next
  // sibling. A record without a word appears as "?" instead of vanishing from the shape.
  std::string shape;
  for (const ObjectFields& record : records) {
    if (!shape.empty()) shape += ' ';
    shape += record.Word.value_or("?");
    // A missing child list and an empty one give the same shape, so the comparison doesn't depend
    // on how a childless record is stored.
    if (record.Children && !record.Children->empty()) shape += "(" + Shape(*record.Children) + ")";
  }
  return shape;
}

// The name becomes part of a test name, so it must be unique within its table and hold only
// letters, digits and underscores.
struct Layout {
  const char* name;
  std::string before;
  std::string after;
};

// GoogleTest finds this overload through the namespace of Layout. Without it a failure would print
// the bytes of the struct.
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

// Depth follows nesting, not width: two tabs directly below A become one. A minus between operands
// gets blanks on both sides, as in "a - 2", but stays on its number after an operator or inside an
// array. Lines that don't read as a declaration or token list keep their inner runs, as "2x  =  5"
// does. A blank line takes the depth of the next line with content, so before D at the margin it
// loses its blanks, and a text of blanks alone stays as it is.
const Layout Layouts[] = {
    {"DeclarationSpacing", "a=5", "a = 5"},
    {"RunsAroundEqualsShrink", "a   =    5", "a = 5"},
    {"TrailingBlanksGo", "a = 5   ", "a = 5"},
    {"BlankBeforeCommentStays", "a = 5   // note ± θ", "a = 5 // note ± θ"},
    {"OperatorsAndParentheses", "c=(a+b)*2", "c = (a + b) * 2"},
    {"NoBlanksInsideCallParentheses", "x = f( 1 )", "x = f(1)"},
    {"SignedElementsOfArrayStayApart", "v = [1 -2]", "v = [1 -2]"},
    {"SignBetweenOperandsIsOperator", "b = a-2", "b = a - 2"},
    {"SignAfterOperatorStaysOnNumber", "b = 2*-1", "b = 2 * -1"},
    {"ExponentSignIsPartOfNumber", "b = 2e-5*x", "b = 2e-5 * x"},
    {"StringUntouched", "s = \"a+b  c\"", "s = \"a+b  c\""},
    {"TabsInsideValue", "d = a\t\t+\tb", "d = a + b"},
    {"UncertaintyBracesJoinTheirNumber", "t = 1.5 {±0.2}", "t = 1.5{±0.2}"},
    {"Restrictions", "r = 5  min   -1   max 6", "r = 5 min -1 max 6"},
    {"GreekNames", "θ=2*π+δθ", "θ = 2 * π + δθ"},
    {"BracesAfterWord", "Cell{ a } b", "Cell{a} b"},
    {"IonKeywordKeepsCharge", "FE3+   0.1", "FE3+   0.1"},
    {"TokensOneBlankApart", "Cell   @5.43   $1{5.43±0.02}    90  // deg", "Cell @5.43 $1{5.43±0.02} 90 // deg"},
    {"ParenthesisedDeclarationToken", "Phase (a=5.4 min 5 max 6)   x", "Phase (a = 5.4 min 5 max 6) x"},
    {"RestrictionSignInParenthesisedDeclaration", "Phase (a=5 min -1 max 2)", "Phase (a = 5 min -1 max 2)"},
    {"ArrayTokenSpacing", "Points [1 -2  3]", "Points [1 -2 3]"},
    {"WrongTokenUntouched", "Cell f(x)  +  1", "Cell f(x)  +  1"},
    {"LineNotStartingWithName", "2x  =  5", "2x  =  5"},
    // List arguments are blank-separated operands: a parenthesised argument
    // keeps the blank after it, a signed number its sign.
    {"ListFunctionArguments", "x = RANDON(((a+b)/2) 1)", "x = RANDON(((a + b) / 2) 1)"},
    {"ListFunctionSignedArgument", "y = RANDON(a -1)", "y = RANDON(a -1)"},
    {"NestingBySpaces", "A\n  b=1\n    c=2\n  d=3\nE", "A\n\tb = 1\n\t\tc = 2\n\td = 3\nE"},
    {"MatchingTabsKept", "A\n\tb = 1\n\t\tc = 2\n\td = 3", "A\n\tb = 1\n\t\tc = 2\n\td = 3"},
    {"DeeperTabsBecomeOneLevel", "A\n\t\tb = 1\n\t\t\tc = 2", "A\n\tb = 1\n\t\tc = 2"},
    // Shallower than the block above, yet still inside A.
    {"PartialDedentStaysInBlock", "A\n        b=1\n    c=2\nD", "A\n\tb = 1\n\tc = 2\nD"},
    {"CrLfPreserved", "Cell\r\n  a=5\r\n    b=6  \r\n  c=7\r\n", "Cell\r\n\ta = 5\r\n\t\tb = 6\r\n\tc = 7\r\n"},
    {"CrPreserved", "Cell\r  a=5\r", "Cell\r\ta = 5\r"},
    {"CommentLineKeepsItsDepth", "A\r\n      // deep ± note\r\n  b=1", "A\r\n\t\t// deep ± note\r\n\tb = 1"},
    {"BlankLineTakesNextDepth", "A\n    a=1\n\n   \n    b=2\nC\n  \nD",
     "A\n\ta = 1\n\t\n\t\n\tb = 2\nC\n\nD"},
    {"BlankText", " \t\r\n\n  ", " \t\r\n\n  "},
    {"EmptyText", "", ""},
};

class Formatting : public ::testing::TestWithParam<Layout> {};

TEST_P(Formatting, LaysOutTheScript) {
  const Layout& c = GetParam();
  // False asks for the full layout; true, used further down, changes the leading blanks and leaves
  // the rest of the line.
  const std::string formatted = formatting.AdjustFormatting(c.before, false);
  EXPECT_EQ(formatted, c.after);
  EXPECT_EQ(WithoutBlanks(formatted), WithoutBlanks(c.before)) << "only blanks may change";
  // A second pass catches a rule that adds or removes a blank on each run, which a single
  // comparison with the expected text could miss.
  EXPECT_EQ(formatting.AdjustFormatting(formatted, false), formatted) << "a laid-out text is a fixed point";
}

INSTANTIATE_TEST_SUITE_P(Cases, Formatting, ::testing::ValuesIn(Layouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Uneven indents are deliberate test data. Phase stands at 2 blanks, Cell at 6 and Scale at 4:
// Scale is shallower than Cell but deeper than Phase, so it has to come out as a child of Phase,
// level with Cell.
const std::string Script =
    "// powder pattern of silicon ± background\r\n"
    "a=@5.431{±0.002}   min 5.4 max 5.5\r\n"
    "Data  \"si.xye\"   // 2θ in degrees\r\n"
    "  Background  [1 -2  0.5]\r\n"
    "  Phase   Si\r\n"
    "      Cell  a a a  90 90 90\r\n"
    "\r\n"
    "      Atom  Si  0 0 0  (b=0.5)\r\n"
    "          Occupancy 1\r\n"
    "    Scale @1\r\n"
    "  Zero   0.01\r\n"
    "w=a*2-1\r\n";

// The empty line between Cell and Atom gains two tabs, the depth of Atom below it. Scale moves
// from 4 blanks to the same two tabs as its siblings.
const std::string Formatted =
    "// powder pattern of silicon ± background\r\n"
    "a = @5.431{±0.002} min 5.4 max 5.5\r\n"
    "Data \"si.xye\" // 2θ in degrees\r\n"
    "\tBackground [1 -2 0.5]\r\n"
    "\tPhase Si\r\n"
    "\t\tCell a a a 90 90 90\r\n"
    "\t\t\r\n"
    "\t\tAtom Si 0 0 0 (b = 0.5)\r\n"
    "\t\t\tOccupancy 1\r\n"
    "\t\tScale @1\r\n"
    "\tZero 0.01\r\n"
    "w = a * 2 - 1\r\n";

// The parameterised suite is registered as Cases/Formatting, so these plain tests can use the name
// Formatting beside it.
TEST(Formatting, ScriptKeepsItsBlocks) {
  const std::string formatted = formatting.AdjustFormatting(Script, false);
  EXPECT_EQ(formatted, Formatted);
  // The source is parsed as well, and its shape is checked against a literal. Comparing only the
  // two parses would also pass if both were wrong in the same way. Comment and blank lines leave
  // no record in the shape.
  const std::string shape = Shape(textServices->GetObjects(Script, nullptr));
  EXPECT_EQ(shape, "a Data(Background Phase(Cell Atom(Occupancy) Scale) Zero) w");
  EXPECT_EQ(Shape(textServices->GetObjects(formatted, nullptr)), shape);
}

TEST(Formatting, IndentationOnlyLeavesTheLines) {
  // The tabs match those in Formatted, while runs such as the two blanks after Data and the tight
  // "a*2-1" survive.
  EXPECT_EQ(formatting.AdjustFormatting(Script, true),
            "// powder pattern of silicon ± background\r\n"
            "a=@5.431{±0.002}   min 5.4 max 5.5\r\n"
            "Data  \"si.xye\"   // 2θ in degrees\r\n"
            "\tBackground  [1 -2  0.5]\r\n"
            "\tPhase   Si\r\n"
            "\t\tCell  a a a  90 90 90\r\n"
            "\t\t\r\n"
            "\t\tAtom  Si  0 0 0  (b=0.5)\r\n"
            "\t\t\tOccupancy 1\r\n"
            "\t\tScale @1\r\n"
            "\tZero   0.01\r\n"
            "w=a*2-1\r\n");
}

struct Shift {
  const char* name;
  std::string text;
  std::int32_t levels;
  IndentationKind kind;
  // No value means the shift was declined, which differs from an empty text: the row Empty expects
  // "", not nullopt.
  std::optional<std::string> result;
};

void PrintTo(const Shift& c, std::ostream* os) { *os << c.name; }

// With one level added, indents of 2, 6 and 4 blanks count as 1, 2 and 1 levels and become 2, 3
// and 2 tabs. A shift to the left stops at zero. The text "a\n\tb" shifted by -1 gives no result
// with a default kind, but "a\nb" once kind is given. An empty line between others gains a tab,
// but nothing is added after the final line break.
const Shift Shifts[] = {
    {"TabsGainOne", "\ta\r\n\tb", 1, {}, "\t\ta\r\n\t\tb"},
    {"UnindentedGainsOne", "a ± θ\nb // c", 1, {}, "\ta ± θ\n\tb // c"},
    // Spaces count ceil(w / 4) levels, as tabs do.
    {"SpacesCountInFours", "  a\n      b\n    c", 1, {}, "\t\ta\n\t\t\tb\n\t\tc"},
    {"EmptyLinesToo", "a\n\nb\n", 1, {}, "\ta\n\t\n\tb\n"},
    {"ZeroLevelsNormalises", "  a\n\tb", 0, {}, "\ta\n\tb"},
    {"ShiftLeft", "\t\ta\r\n\tb", -1, {}, "\ta\r\nb"},
    {"ShiftLeftStopsAtMargin", "\ta\nb", -1, {}, "a\nb"},
    {"ShiftLeftWithoutIndentedLineIsNull", "a\n\tb", -1, {}, std::nullopt},
    {"ShiftLeftWithKindGiven", "a\n\tb", -1, {true, true}, "a\nb"},
    {"Empty", "", 1, {}, ""},
};

class Reindentation : public ::testing::TestWithParam<Shift> {};

TEST_P(Reindentation, ShiftsEveryLine) {
  const Shift& c = GetParam();
  EXPECT_EQ(formatting.ChangeIndentation(c.text, c.levels, c.kind), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Reindentation, ::testing::ValuesIn(Shifts),
                         [](const ::testing::TestParamInfo<Shift>& info) { return std::string(info.param.name); });

// The blank-editing steps, with the position each one leaves.
struct Edit {
  const char* name;
  // Selects the call the test makes, and with it the meaning of argument.
  enum { Extra, Whole, Range, Indent } operation;
  std::string text;
  std::int32_t position;
  std::int32_t argument;  // forward (1/0), range end, or tab count
  std::string after;
  std::int32_t positionAfter;
};

void PrintTo(const Edit& c, std::ostream* os) { *os << c.name; }

// Positions are byte offsets. In the range row the closing brace stands at 10, and five blanks
// before it go, which puts it at 5; the position ends one past it, at 6. The blank in "x y" lies
// outside the range and stays. Removing a whole run backwards from inside it leaves the position
// on the character before the run, as in "ab  c", from 3 to 1.
const Edit Edits[] = {
    {"ExtraForwardKeepsFirst", Edit::Extra, "a \t b", 1, 1, "a b", 2},
    {"ExtraForwardLoneBlankStays", Edit::Extra, "a b", 1, 1, "a b", 1},
    {"ExtraBackwardKeepsLast", Edit::Extra, "a \t b", 3, 0, "a b", 1},
    {"ExtraNotOnBlank", Edit::Extra, "ab", 1, 1, "ab", 1},
    {"WholeBackwardBeforeLineEnd", Edit::Whole, "ab \t\r\n", 4, 0, "ab\r\n", 2},
    {"WholeBackwardFromBlank", Edit::Whole, "ab  c", 3, 0, "abc", 1},
    {"WholeForwardFromBlank", Edit::Whole, "a  b", 1, 1, "ab", 1},
    {"WholeForwardAfterPosition", Edit::Whole, "a  b", 0, 1, "ab", 0},
    {"RangeRemovesEveryBlank", Edit::Range, "{ a ±  b }x y", 0, 10, "{a±b}x y", 6},
    {"IndentSpacesToTabs", Edit::Indent, "x\n  a", 4, 1, "x\n\ta", 3},
    {"IndentRightTabsKept", Edit::Indent, "\ta", 1, 1, "\ta", 1},
    {"IndentRemoved", Edit::Indent, "\t\ta", 2, 0, "a", 0},
};

class BlankEdits : public ::testing::TestWithParam<Edit> {};

TEST_P(BlankEdits, LeaveTextAndPosition) {
  const Edit& c = GetParam();
  // The calls edit text and position in place, so the test works on copies and keeps the row's
  // text for the comparison below.
  std::string text = c.text;
  std::int32_t position = c.position;
  switch (c.operation) {
    case Edit::Extra:
      formatting.RemoveExtraWhiteSpace(text, position, c.argument != 0);
      break;
    case Edit::Whole:
      formatting.RemoveWhiteSpace(text, position, c.argument != 0);
      break;
    case Edit::Range:
      formatting.RemoveWhiteSpaceRange(text, position, c.argument);
      break;
    case Edit::Indent:
    {
      const bool changed = formatting.AdjustIndentation(text, position, c.argument);
      // The return value must be true exactly when the text differs. IndentRightTabsKept covers
      // the false case, where one tab is wanted and one is there.
      EXPECT_EQ(changed, text != c.text);
      break;
    }
  }
  EXPECT_EQ(text, c.after);
  EXPECT_EQ(position, c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankEdits, ::testing::ValuesIn(Edits),
                         [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

}  // namespace
