// Script text services: golden before/after texts of the hidden-variable
// rewrite, the declaration and hidden-variable readers, the object records
// with their indentation errors, and identifier numbering. Positions and
// lengths are byte offsets into UTF-8 text ("±" is two bytes).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/LineEnds.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::ObjectFields;
using Dovrakel::ObjectToken;
using Dovrakel::VariableFields;
using Dovrakel::Objects::DovrakelTextServices;
using Dovrakel::Objects::IndentationKind;
using Dovrakel::ProcessCodeBasic::NodeType;
using Dovrakel::ProcessCodeBasic::ProcessTextServices;

using Strings = std::vector<std::string>;

// Shared by the tests as a const object, so they reach only its const methods; what one run
// collects (line list, errors) lives in the Pools that RunState builds.
const DovrakelTextServices services(std::make_shared<ProcessTextServices>());
// Compared letter for letter with the Detail of error 1112, so the spelling here is part of the
// expected text.
constexpr char MixDetail[] = "Indetation can't be a mix of space and tab in same black";

// A run state whose line list is that of `text`, as the reader leaves it.
std::unique_ptr<Dovrakel::Pools> RunState(const std::string& text) {
  // The caller owns the result. Records and variables carry a plain pointer back to it, so it has
  // to outlive them, which is why the tests keep it in a local beside the results.
  auto pools = std::make_unique<Dovrakel::Pools>(std::make_shared<ProcessTextServices>(),
                                                 std::make_shared<DovrakelTextServices>(),
                                                 std::make_shared<Plinthos::Numbers::NumberServices>());
  pools->set_Lines(Dovrakel::Methods::GetLineList(text));
  return pools;
}

// Hidden variables are numbered from 1 in text order, across lines and across all three kinds of
// line end. An "@" that is left alone uses up no number: in "Phase (a = @5.4 min 5 max 6) @1" the
// last one becomes $1.
TEST(DovrakelTextServices, TransformVariableImplicit) {
  // What decides is whether the "@" number is the whole value of a declaration. In "a = @1.5" it
  // belongs to the named variable a and stays; in "2*@1.5" it is one term of an expression and
  // needs a hidden name of its own. Strings and comments are copied unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Cell @5.43 @5.43 @5.43 90 90 90", "Cell $1{5.43} $2{5.43} $3{5.43} 90 90 90"},
      {"Atom Si @0.25{±0.02} 0 @1{±0.1}", "Atom Si $1{0.25±0.02} 0 $2{1±0.1}"},
      {"Atom Si @0.25 {±0.02} 0", "Atom Si $1{0.25±0.02} 0"},  // blanks before the group
      {"Scale @1.5{0.2}", "Scale $1{1.5}"},                     // a group without "±" is dropped
      {"Scale @1.5{±x}", "Scale $1{1.5}"},                      // "±" without a number
      {"Scale @1.5{±0.2", "Scale @1.5{±0.2"},                   // unterminated group
      {"a = @1.5{±0.1}", "a = @1.5{±0.1}"},                     // the whole value of a declaration
      {"a = @1.5", "a = @1.5"},
      {"a{1} = @1.5 min 0 max 2", "a{1} = @1.5 min 0 max 2"},
      {"Phase (a = @5.4) 1", "Phase (a = @5.4) 1"},
      {"Phase (a = @5.4 min 5 max 6) @1", "Phase (a = @5.4 min 5 max 6) $1{1}"},
      {"a = 2*@1.5", "a = 2*$1{1.5}"},
      {"a = @1.5 + b", "a = $1{1.5} + b"},
      {"a = @1.5{±0.1}*2", "a = $1{1.5±0.1}*2"},
      {"2 = @4", "2 = @4"},                                     // no identifier before "=": skipped
      {"x@2 λ@3 _@4", "x@2 λ@3 _@4"},                           // directly after an identifier character
      {"Cell @x @ 5 @.5", "Cell @x @ 5 @.5"},                   // no number directly after "@"
      {"Cell 1 // @5.43 größe", "Cell 1 // @5.43 größe"},
      {"Title \"@5\" @6", "Title \"@5\" $1{6}"},
      {"A @1\r\nB @-2e3 @3\rC @4\n", "A $1{1}\r\nB $2{-2e3} $3{3}\rC $4{4}\n"},
      {"Größe @1 // Å", "Größe $1{1} // Å"},
  };
  for (const auto& [before, after] : cases) {
    const std::string once = services.TransformVariableImplicit(before);
    EXPECT_EQ(once, after) << before;
    // Text that was already rewritten must come back unchanged, or a second pass would renumber or
    // nest the groups.
    EXPECT_EQ(services.TransformVariableImplicit(once), once) << "second run on " << after;
  }
}

// Expected result for one "name = value" text. A plain number goes into value and leaves
// attribution empty; an expression such as "2*$1{1.5}" goes into attribution and leaves value
// empty.
struct Declaration {
  std::string identifier;
  std::string value;
  std::string attribution;
  std::string esd;
  Strings restrictions;
  Strings restrictionValues;
  // Counted from 1, while offset counts bytes from 0 at the start of the whole text, not of the
  // line.
  std::int32_t line;
  std::int32_t offset;
  // Bytes from the identifier to the end of the value or its last complete restraint; a trailing
  // comment or a closing parenthesis around the declaration is not included.
  std::int32_t length;
  // True when the value was written with "@".
  bool refine;
};

// IsESD has no field of its own in Declaration: it must be true exactly when the expected esd text
// is not empty.
void ExpectDeclaration(const VariableFields& got, const Declaration& want, const std::string& context) {
  EXPECT_EQ(got.Identifier, want.identifier) << context;
  EXPECT_EQ(got.Value, want.value) << context;
  // Wrapping the expected text in an optional makes a missing attribution fail: this reader has to
  // deliver an empty string, whereas ReadVariableImplicit delivers no value at all. The two
  // restraint lists below follow the same rule.
  EXPECT_EQ(got.Attribution, std::optional<std::string>(want.attribution)) << context;
  EXPECT_EQ(got.ESD, want.esd) << context;
  EXPECT_EQ(got.IsESD, !want.esd.empty()) << context;
  EXPECT_EQ(got.Restrictions, std::optional<Strings>(want.restrictions)) << context;
  EXPECT_EQ(got.RestrictionValues, std::optional<Strings>(want.restrictionValues)) << context;
  EXPECT_EQ(got.Line, want.line) << context;
  EXPECT_EQ(got.Offset, want.offset) << context;
  EXPECT_EQ(got.Length, want.length) << context;
  EXPECT_EQ(got.Refine, want.refine) << context;
}

TEST(DovrakelTextServices, ReadVariableExplicit) {
  // Restraints keep their written order and their keywords come back in lower case. Offsets can be
  // checked by hand: in "A\n  x = y+1\r\nΔb = 2 max 3", x is byte 4 and its 7 bytes end at 10, the
  // line end takes 11 and 12, so Δb starts at 13 and is 13 bytes long because "Δ" takes two.
  const std::vector<std::pair<std::string, std::vector<Declaration>>> cases = {
      {"a = @1.5{±0.1}", {{"a", "1.5", "", "0.1", {}, {}, 1, 0, 15, true}}},
      {"a = 2*$1{1.5}", {{"a", "", "2*$1{1.5}", "", {}, {}, 1, 0, 13, false}}},
      {"b = 3 max 10 min 0", {{"b", "3", "", "", {"max", "min"}, {"10", "0"}, 1, 0, 18, false}}},
      {"b = 3 MAX 1e3", {{"b", "3", "", "", {"max"}, {"1e3"}, 1, 0, 13, false}}},
      {"c = 1.5 {±0.2}", {{"c", "1.5", "", "0.2", {}, {}, 1, 0, 15, false}}},
      {"c = 1.5{0.2}", {{"c", "", "1.5{0.2}", "", {}, {}, 1, 0, 12, false}}},
      {"k{1} = -2 // note", {{"k", "-2", "", "", {}, {}, 1, 0, 9, false}}},
      {"Cell (a = 5.4 min 5 max 6) 90", {{"a", "5.4", "", "", {"min", "max"}, {"5", "6"}, 1, 6, 19, false}}},
      {"Cell (a = (1+2)*3) 90", {{"a", "", "(1+2)*3", "", {}, {}, 1, 6, 11, false}}},
      {"A\n  x = y+1\r\nΔb = 2 max 3", {{"x", "", "y+1", "", {}, {}, 2, 4, 7, false},
                                          {"Δb", "2", "", "", {"max"}, {"3"}, 3, 13, 13, false}}},
      {"a = 2*XMIN[0] min 0", {{"a", "", "2*XMIN[0]", "", {"min"}, {"0"}, 1, 0, 19, false}}},
      {"a = 5 min", {{"a", "5", "", "", {}, {}, 1, 0, 5, false}}},   // a keyword without value ends the restraints
      {"= 5", {{"", "5", "", "", {}, {}, 1, -1, 0, false}}},          // no identifier
      {"a =\nb = ", {}},                                                // "=" last on its line
      {"a = 5 min max 3", {}},                                          // malformed restraint
      {"a = @", {}},                                                    // "@" without number
      {"a = 1.5{±0.2", {}},                                             // unterminated group
      {"Title \"x = 1\"  // y = 2", {}},
  };
  for (const auto& [text, expected] : cases) {
    const auto pools = RunState(text);
    const auto got = services.ReadVariableExplicit(text, pools.get());
    // Has to be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), expected.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ExpectDeclaration(got[i], expected[i], text);
      EXPECT_EQ(got[i].Pools, pools.get()) << text;
    }
  }
}

// A hidden variable is read only as "$", digits and a group directly after them, so "$7 {2.5}" and
// "$a{1}" give nothing, nor do matches inside strings and comments.
TEST(DovrakelTextServices, ReadVariableImplicit) {
  // Expected result for one hidden variable; offset is the byte of its "$" and length runs to the
  // closing brace.
  struct Hidden {
    std::string identifier, value, esd;
    std::int32_t line, offset, length;
  };
  // In the second case the first group is 13 bytes long, as "±" takes two and the blank one. It
  // starts at 2 and ends at 14, so after one blank $12 starts at 16.
  const std::vector<std::pair<std::string, std::vector<Hidden>>> cases = {
      {"x $7{2.5±0.1}", {{"$7", "2.5", "0.1", 1, 2, 12}}},
      {"x $7{2.5 ±0.1} $12{-3}", {{"$7", "2.5", "0.1", 1, 2, 13}, {"$12", "-3", "", 1, 16, 7}}},
      {"x $7 {2.5}", {}},
      {"$1{2}\n$2{3}\n $3{4}", {{"$3", "4", "", 3, 13, 5}}},  // not at the start of the text or a line
      {"x $a{1} ${1} $1{x}", {}},
      {"x // $1{2}", {}},
      {"x \"$1{2}\"", {}},
      {"x $12", {}},
  };
  for (const auto& [text, expected] : cases) {
    const auto pools = RunState(text);
    const auto got = services.ReadVariableImplicit(text, pools.get());
    ASSERT_EQ(got.size(), expected.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Identifier, expected[i].identifier) << text;
      EXPECT_EQ(got[i].Value, expected[i].value) << text;
      EXPECT_EQ(got[i].ESD, expected[i].esd) << text;
      EXPECT_EQ(got[i].IsESD, !expected[i].esd.empty()) << text;
      EXPECT_EQ(got[i].Line, expected[i].line) << text;
      EXPECT_EQ(got[i].Offset, expected[i].offset) << text;
      EXPECT_EQ(got[i].Length, expected[i].length) << text;
      // These groups stand for "@" values, so they are refinable without any further mark.
      EXPECT_TRUE(got[i].Refine) << text;
      // No value, as opposed to the empty string and empty lists that ReadVariableExplicit
      // returns.
      EXPECT_FALSE(got[i].Attribution.has_value()) << text;
      EXPECT_FALSE(got[i].Restrictions.has_value()) << text;
      // The text form goes back to the "@" notation and drops both the number and the deviation:
      // $7{2.5±0.1} prints as "@2.5".
      EXPECT_EQ(got[i].ToString(), "@" + expected[i].value) << text;
    }
  }
}

TEST(DovrakelTextServices, GetVarImplicitOffsets) {
  const std::string text = "A $1{2} \"$x\" // $3{1}\nB $2{5}±$";
  // This scan looks for the "$" alone and needs no complete group, so the bare one at the end
  // counts. The "$" at 9 is in a string and the one at 16 in a comment, so both are passed over.
  // The last is at 31 because "±" fills bytes 29 and 30.
  EXPECT_EQ(services.GetVarImplicitOffsets(text), (std::vector<std::int32_t>{2, 24, 31}));
}

// The record tree as text: one line per record, "word@line" and its tokens.
std::string KindName(NodeType kind) {
  switch (kind) {
    case NodeType::Number: return "Number";
    case NodeType::Variable: return "Variable";
    case NodeType::VariableImplicit: return "VariableImplicit";
    case NodeType::VariableImplicitInOriginalForm: return "VariableImplicitInOriginalForm";
    case NodeType::Parentheses: return "Parentheses";
    case NodeType::Array: return "Array";
    case NodeType::ArrayIndex: return "ArrayIndex";
    case NodeType::String: return "String";
    case NodeType::Wrong: return "Wrong";
    // A kind without a name here prints its number, so an unexpected token shows up in the
    // compared text.
    default: return "kind " + std::to_string(static_cast<int>(kind));
  }
}

// Writes a record before its children, two blanks deeper per level. Absent tokens or children
// print the same as empty lists, so a tree comparison does not tell the two apart; an absent word
// does show, as "<null>".
void Dump(const ObjectFields& record, int depth, std::string& out) {
  out += std::string(2 * depth, ' ') + record.Word.value_or("<null>") + "@" + std::to_string(record.Line);
  for (const auto& [text, kind] : record.Tokens.value_or(std::vector<ObjectToken>{})) {
    out += " " + KindName(kind) + "[" + text + "]";
  }
  out += "\n";
  for (const auto& child : record.Children.value_or(std::vector<ObjectFields>{})) Dump(child, depth + 1, out);
}

std::string Tree(const std::vector<ObjectFields>& records) {
  std::string out;
  for (const auto& record : records) Dump(record, 0, out);
  return out;
}

TEST(DovrakelTextServices, GetObjectsTokens) {
  // A Wrong token takes the rest of the line up to a comment, including the blank before it: "a=5
  // // c" gives "=5 ". The same call that is wrong on its own, "f(x)", is accepted inside
  // parentheses, where the content is kept as one token.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"X 1.5{0.2} abc $1{2} @3{±1} (a b) v[1] [1 2] \"s t\" -4",
       "X@1 Number[1.5{0.2}] Variable[abc] VariableImplicit[$1{2}] VariableImplicitInOriginalForm[@3{±1}] "
       "Parentheses[(a b)] ArrayIndex[v[1]] Array[[1 2]] String[\"s t\"] Number[-4]\n"},
      {"a = 5", "a@1 Wrong[= 5]\n"},
      {"a=5 // c", "a@1 Wrong[=5 ]\n"},
      {"Cell 1 5) 3", "Cell@1 Number[1] Wrong[5) 3]\n"},
      {"X f(x) 2", "X@1 Wrong[f(x) 2]\n"},
      {"X (f(x)) 2", "X@1 Parentheses[(f(x))] Number[2]\n"},
      {"Atome_λ Größe\t\"Å ± é\" // ü", "Atome_λ@1 Variable[Größe] String[\"Å ± é\"]\n"},
      {"X (a", "X@1 Wrong[(a]\n"},
      {"Word//c", "Word@1\n"},
  };
  for (const auto& [text, tree] : cases) {
    const auto pools = RunState(text);
    EXPECT_EQ(Tree(services.GetObjects(text, pools.get())), tree) << text;
    // Wrong tokens are handed on in the record and are not reported as errors at this stage.
    EXPECT_EQ(pools->ErrorsCount(), 0) << text;
  }
}

TEST(DovrakelTextServices, GetObjectsBlocks) {
  const std::string spaces =
      "A 1\n"
      "    b 2\n"
      "\n"
      "    // a comment line\n"
      "    c\n"
      "        d x\n"
      "      e\n"
      "B\n"
      "    f\n";
  const std::string tree =
      "A@1 Number[1]\n"
      "  b@2 Number[2]\n"
      "  c@5\n"
      "    d@6 Variable[x]\n"
      "    e@7\n"
      "B@8\n"
      "  f@9\n";
  auto crlf = spaces;
  // After the replacement i is at the "\r", so the search resumes two bytes on; from i + 1 it
  // would find the same "\n" again and never finish.
  for (std::size_t i = crlf.find('\n'); i != std::string::npos; i = crlf.find('\n', i + 2)) crlf.replace(i, 1, "\r\n");
  auto cr = spaces;
  for (char& c : cr) c = c == '\n' ? '\r' : c;
  const std::string tabs = "A 1\n\tb 2\n\n\t// a comment line\n\tc\n\t\td x\n\t\te\nB\n\tf\n";
  // All four spellings have to give the same tree and line numbers; just the byte offsets differ.
  for (const auto& text : {spaces, crlf, cr, tabs}) {
    const auto pools = RunState(text);
    const auto records = services.GetObjects(text, pools.get());
    EXPECT_EQ(Tree(records), tree) << text;
    EXPECT_EQ(pools->ErrorsCount(), 0) << text;
    ASSERT_EQ(records.size(), 2u);
    // Looked up in the text at hand, because "\r\n" moves later bytes: every line end before B
    // adds one.
    EXPECT_EQ(records[1].Offset, static_cast<std::int32_t>(text.find('B')));
    EXPECT_EQ(records[0].Pools, pools.get());
  }
}

// A text with the tree that is still read from it and the one error it reports. Code 0 stands for
// no error, and line and detail are then unused.
struct ErrorCase {
  const char* name;
  std::string text;
  std::string tree;
  std::int32_t code;
  std::int32_t line;
  std::string detail;
};

TEST(DovrakelTextServices, GetObjectsErrors) {
  const std::vector<ErrorCase> cases = {
      {"spaces under a block that started with tabs", "A\n\tb\n    c\n\td\nB\n",
       "A@1\n  c@3\n  d@4\nB@5\n", 1112, 3, MixDetail},  // b, followed by the faulty line, is dropped
      {"tabs and spaces in one indentation count as spaces", "A\n  b\n\t c\n", "A@1\n  b@2\n    c@3\n", 0, 0, ""},
      {"a later block indented the other way", "A\n\tb\nB\n    c\nC 1\n", "A@1\n  b@2\nc@4\nC@5 Number[1]\n", 1112, 4,
       MixDetail},
      {"a top-level line that starts with \"=\"", "A 1\n= 5 // x\n    z\nB 2\n", "A@1 Number[1]\nB@4 Number[2]\n", 1110, 2,
       "Unrecognized object or property: \"= 5\""},
      {"a block line that starts with \"=\"", "A\n  b\n  =x 1\n  c\n", "A@1\n  b@2\n  c@4\n", 1110, 3,
       "Unrecognized object or property: \"=x 1\""},
  };
  for (const auto& c : cases) {
    const auto pools = RunState(c.text);
    EXPECT_EQ(Tree(services.GetObjects(c.text, pools.get())), c.tree) << c.name;
    // Errors are collected while GetObjects runs, so they can be read only after the call above.
    const auto errors = pools->ErrorsRead();
    if (c.code == 0) {
      EXPECT_TRUE(errors.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].Code, c.code) << c.name;
    // The table uses just two codes besides 0, which is why the message can be derived from the
    // code.
    EXPECT_EQ(errors[0].Message, c.code == 1112 ? "Indentation error" : "The first word not recognized") << c.name;
    EXPECT_EQ(errors[0].Line, c.line) << c.name;
    EXPECT_EQ(errors[0].Object, "Interpreter") << c.name;
    EXPECT_EQ(errors[0].Detail, c.detail) << c.name;
  }
}

TEST(DovrakelTextServices, IsInString) {
  // By byte, the strings run from 2 to 8 and from 12 to 17, both quotation marks included. The
  // mark at 22 has no partner before the comment at 24, and position 23 after it counts as
  // outside.
  const std::string text = "T \"a = b\" c \"d\\\"e\" f\ng\" // \"";
  const std::vector<std::pair<std::int32_t, bool>> cases = {
      {0, false}, {2, true},  {4, true},  {8, true},  {10, false},
      {15, true},  {16, true},  // an escaped quotation mark does not close the string
      {19, false}, {21, false}, {23, false},  // counting stops at the comment
  };
  for (const auto& [position, inside] : cases) EXPECT_EQ(services.IsInString(text, position), inside) << position;
  // Positions before the start or at the size of the text are answered with false and do not
  // throw.
  EXPECT_FALSE(services.IsInString(text, -1));
  EXPECT_FALSE(services.IsInString(text, static_cast<std::int32_t>(text.size())));
}

TEST(DovrakelTextServices, FindChar) {
  const std::string text = "a@b@@";
  // The first number is the wanted occurrence, counted from 1, the second its byte position.
  // Asking for occurrence 0 or for more than there are gives -1.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{1, 1}, {2, 3}, {3, 4}, {4, -1}, {0, -1}};
  for (const auto& [k, position] : cases) EXPECT_EQ(services.FindChar(text, '@', k), position) << k;
}

// The position is moved in place to the last byte of the word, not past it, so "Größe" ends at 6.
// A word also ends before "=" and before a comment. For "=5" the result is -1: the word is empty
// and its end lies before its start.
TEST(DovrakelTextServices, GoBeforeNextWhiteSpace) {
  struct Case {
    std::string text;
    std::int32_t from, to;
  };
  const std::vector<Case> cases = {
      {"Cell 5", 0, 3}, {"a=5", 0, 0}, {"=5", 0, -1}, {"Größe\n", 0, 6}, {"ab//c", 0, 1}, {"ab", 0, 1}, {" a", 0, 0},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.from;
    services.GoBeforeNextWhiteSpace(c.text, position, true, '=');
    EXPECT_EQ(position, c.to) << c.text;
  }
  std::int32_t position = 0;
  // Here the flag alone makes the difference: with false the call is refused with an exception.
  EXPECT_THROW(services.GoBeforeNextWhiteSpace("ab", position, false, '='), std::invalid_argument);
}

TEST(DovrakelTextServices, SkipCountIdentation) {
  struct Case {
    std::string text;
    std::int32_t width, end;
    bool isSet, isTab;
  };
  // A tab counts as four columns and a blank as one, so "\t a" is 5 wide but ends at byte 2. The
  // kind is tab only if the indentation has no blank in it, and it stays unset when there is no
  // indentation.
  const std::vector<Case> cases = {
      {"    a", 4, 4, true, false}, {"\t\ta", 8, 2, true, true}, {"\t a", 5, 2, true, false},
      {" \ta", 5, 2, true, false},  {"a", 0, 0, false, false},  {"  \n", 2, 2, true, false},
  };
  for (const auto& c : cases) {
    std::int32_t position = 0;
    IndentationKind kind;
    EXPECT_EQ(services.SkipCountIdentation(c.text, position, true, kind), c.width) << c.text;
    EXPECT_EQ(position, c.end) << c.text;
    EXPECT_EQ(kind.IsSet, c.isSet) << c.text;
    EXPECT_EQ(kind.IsTab, c.isTab) << c.text;
  }
  // A non-blank position leaves an earlier kind as it was.
  std::int32_t position = 0;
  IndentationKind kind{true, true};
  EXPECT_EQ(services.SkipCountIdentation("a", position, true, kind), 0);
  EXPECT_TRUE(kind.IsSet && kind.IsTab);
}

TEST(DovrakelTextServices, ProcessParameter) {
  // With a blank, a line end, a comment or the end of the text at the position there is no
  // parameter, and the position must stay where it was.
  for (const std::string text : {" 5", "\n5", "//5", ""}) {
    std::int32_t position = 0;
    const auto [token, kind] = services.ProcessParameter(text, position);
    EXPECT_EQ(kind, NodeType::None) << text;
    EXPECT_FALSE(token.has_value()) << text;
    EXPECT_EQ(position, 0) << text;
  }
  std::int32_t position = 2;
  // The "±1" directly after the group spoils the whole token. It fills bytes 2 to 9, since "±"
  // takes two; end is its last byte, while position is left one past it, at 10.
  const auto [token, end, kind] = services.IndexParameter("X $1{2}±1", position);
  EXPECT_EQ(kind, NodeType::Wrong);
  EXPECT_EQ(token, "$1{2}±1");
  EXPECT_EQ(end, 9);
  EXPECT_EQ(position, 10);
}

TEST(DovrakelTextServices, IdentifierNumbering) {
  struct Case {
    std::string identifier, base;
    std::int32_t index;
    std::string next;
  };
  // Only digits after the last underscore form an index; "Phase_1a" has none and is all base. A
  // number too large for 32 bits gives index -1, though its digits are still cut from the base, so
  // "Phase_99999999999" continues as "Phase_0". The largest index still counts on to 2147483648.
  // Empty and blank identifiers get no suffix.
  const std::vector<Case> cases = {
      {"Phase", "Phase", -1, "Phase_0"},
      {"Phase_0", "Phase", 0, "Phase_1"},
      {"Phase_9", "Phase", 9, "Phase_10"},
      {"Phase_12", "Phase", 12, "Phase_13"},
      {"Phase_", "Phase", -1, "Phase_0"},
      {"Phase12", "Phase12", -1, "Phase12_0"},
      {"Phase_1a", "Phase_1a", -1, "Phase_1a_0"},
      {"My_Phase_3", "My_Phase", 3, "My_Phase_4"},
      {"Fase_β_2", "Fase_β", 2, "Fase_β_3"},
      {"Phase_99999999999", "Phase", -1, "Phase_0"},
      {"Phase_2147483647", "Phase", 2147483647, "Phase_2147483648"},
      {"", "", -1, ""},
      {" ", " ", -1, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(services.GetIdentifierBase(c.identifier), c.base) << c.identifier;
    EXPECT_EQ(services.GetIndexFromIdentifier(c.identifier), c.index) << c.identifier;
    EXPECT_EQ(services.AddIndexToIdentifier(c.identifier), c.next) << c.identifier;
  }
}

}  // namespace
