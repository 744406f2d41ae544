// Case tables for the script lexer: position tests, moves, token scanners and
// the operand/operator readers. Positions are byte offsets into UTF-8 text.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::ProcessCodeBasic::IndexMalformed;
using Dovrakel::ProcessCodeBasic::IndexNone;
using Dovrakel::ProcessCodeBasic::IProcessTextServices;
using Dovrakel::ProcessCodeBasic::NodeType;
using Dovrakel::ProcessCodeBasic::ProcessTextServices;

// Each table pairs a text and a byte offset with the result expected from the lexer, and a loop or
// ExpectScans runs through its rows. Calls go through the interface reference, so the tests depend
// on the declared contract and not on the concrete class. Scanners return the offset of the last
// byte they accept, or of the first when they run backwards, and report failure with one of two
// codes. Moves and readers change the position they are given, so those loops hand over a copy and
// check it afterwards.
constexpr std::int32_t M = IndexMalformed;
// The two failure codes differ: N means that nothing of the wanted kind starts at the position, M
// that it starts but is broken or unfinished. For a number, "x" gives N and "1." gives M.
constexpr std::int32_t N = IndexNone;
constexpr bool Fwd = true;
constexpr bool Bwd = false;

const ProcessTextServices impl;
const IProcessTextServices& lexer = impl;

// Prints text with visible line breaks in failure messages.
std::string Show(const std::string& text) {
  // Only LF, CR and tab are escaped. Other bytes pass through unchanged, so UTF-8 letters stay
  // readable in the message.
  std::string shown = "\"";
  for (char c : text) {
    if (c == '\n') shown += "\\n";
    else if (c == '\r') shown += "\\r";
    else if (c == '\t') shown += "\\t";
    else shown += c;
  }
  return shown + "\"";
}

struct PositionCase {
  std::string text;
  std::int32_t position;
  // The IsEndLine and IsLineBlanck loops pass this on. The calls for IsInComment and IsLineComment
  // take no such argument, so their rows hold false.
  bool flag;  // forward, or "comment counts as blank"
  bool expected;
};

TEST(ProcessTextServices, IsEndLine) {
  // A comment ends the line, and the direction decides which slash is the border. In "a//b" it is
  // the one at 1 going forward and the one at 2 going backward, so a scan meets the border from
  // its own side. A single slash is no border. Offsets just outside the text, 2 or -1 for "ab",
  // count as line ends too.
  const std::vector<PositionCase> cases = {
      {"a//b", 1, Fwd, true},    {"a//b", 2, Fwd, false},  {"a//b", 2, Bwd, true},
      {"a//b", 1, Bwd, false},   {"a/b", 1, Fwd, false},   {"a/b", 1, Bwd, false},
      {"a/", 1, Fwd, false},     {"/a", 0, Bwd, false},    {"ab", 2, Fwd, true},
      {"ab", -1, Bwd, true},     {"a\nb", 1, Fwd, true},   {"a\rb", 1, Bwd, true},
      {"a\r\nb", 2, Fwd, true},  {"a b", 1, Fwd, false},   {"\xCE\xB8", 0, Fwd, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.IsEndLine(c.text, c.position, c.flag), c.expected) << Show(c.text) << " @" << c.position;
  }
}

TEST(ProcessTextServices, IsIdentifierChar) {
  struct Case {
    char32_t character;
    bool expected;
  };
  // Letters outside ASCII are accepted, the micro sign among them. The plus-minus, degree,
  // multiplication, minus and middle dot signs and the no-break space are not, so a name ends
  // before them.
  const std::vector<Case> cases = {
      {U'a', true},     {U'Z', true},      {U'0', true},      {U'_', true},      {U'-', false},
      {U' ', false},    {U'{', false},     {U'$', false},     {U'\u03B8', true}, {U'\u00C5', true},
      {U'\u00B5', true}, {U'\u00B1', false}, {U'\u00B0', false}, {U'\u00D7', false}, {U'\u2212', false},
      {U'\u00B7', false}, {U'\u00A0', false}, {U'\u4E2D', true},
  };
  for (const auto& c : cases) {
    // The cast prints the code point as a number; C++20 deletes the stream operator for char32_t
    // on narrow streams.
    EXPECT_EQ(lexer.IsIdentifierChar(c.character), c.expected) << static_cast<std::uint32_t>(c.character);
  }
  const std::string text = "\xCE\xB8\xC2\xB1";  // θ±
  // The letter takes bytes 0 and 1 and the sign bytes 2 and 3, so the character has to be decoded
  // from its first byte. Offset 4 is the text length, where there is no character to test.
  EXPECT_TRUE(lexer.IsIdentifierCharAt(text, 0));
  EXPECT_FALSE(lexer.IsIdentifierCharAt(text, 2));
  EXPECT_FALSE(lexer.IsIdentifierCharAt(text, 4));
}

TEST(ProcessTextServices, IsInComment) {
  // A line break belongs to the line it ends, and so to the comment on that line. In "//\n\n" the
  // LF at 2 closes the comment line, while the one at 3 is an empty line of its own and gives
  // false.
  const std::vector<PositionCase> cases = {
      {"a // b", 0, false, false},
      {"a // b", 2, false, true},  // on the first "/"
      {"a // b", 3, false, true},
      {"a // b", 5, false, true},
      {"a / b", 4, false, false},
      {"a // b\nc", 6, false, true},  // the LF counts with the line it ends
      {"a // b\nc", 7, false, false},
      {"a // b\rc", 6, false, true},
      {"a // b\r\nc", 6, false, true},
      {"a // b\r\nc", 7, false, true},  // CR LF is one line break
      {"a // b\r\nc", 8, false, false},
      {"//\n\n", 3, false, false},  // an empty line
      {"x // b", 6, false, true},  // the text length ends the last line
      {"x // b", 7, false, false},
      {"\"//\" x", 4, false, true},  // strings are not recognised
      {"\xCE\xB8 // \xCF\x89", 7, false, true},  // θ // ω, last byte of ω
      {"\xCE\xB8 // \xCF\x89", 1, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.IsInComment(c.text, c.position), c.expected) << Show(c.text) << " @" << c.position;
  }
}

TEST(ProcessTextServices, IsLineBlanck) {
  // In "a\r\n  \r\nb" the LF at 2 still belongs to the line of a, so it gives false, while both
  // bytes of the break at 5 and 6 belong to the blank line. An empty text and an offset past the
  // end give false, though a lone LF is a blank line. With the flag set a line holding just a
  // comment counts as blank, but "x // c" doesn't.
  const std::vector<PositionCase> cases = {
      {"  \t\nx", 0, false, true},    {"  \t\nx", 3, false, true},      {"  \t\nx", 4, false, false},
      {"  // c\nx", 1, false, false}, {"  // c\nx", 1, true, true},     {"x // c", 0, true, false},
      {"x", 5, false, false},         {"", 0, false, false},            {"\n", 0, false, true},
      {"x\n", 1, false, false},       {"a\rb", 1, false, false},        {"  ", 1, false, true},
      {"a\r\n  \r\nb", 2, false, false}, {"a\r\n  \r\nb", 3, false, true}, {"a\r\n  \r\nb", 6, false, true},
      {"a\r\n  \r\nb", 7, false, false}, {"a\n\xC2\xB1\n", 2, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.IsLineBlanck(c.text, c.position, c.flag), c.expected)
        << Show(c.text) << " @" << c.position << " comments blank " << c.flag;
  }
}

TEST(ProcessTextServices, IsLineComment) {
  // The comment must be the first thing on the line apart from blanks, so an offset inside the
  // comment of "a // x" gives false. In "a\r\n//c" the LF at 2 is still part of the line before
  // the comment.
  const std::vector<PositionCase> cases = {
      {" // x", 3, false, true},   {"a // x", 3, false, false}, {"\t//\nb", 2, false, true},
      {"\t//\nb", 3, false, true}, {"\t//\nb", 4, false, false}, {"a\r\n//c", 5, false, true},
      {"a\r\n//c", 2, false, false}, {"x", 3, false, false},     {"/ /", 0, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.IsLineComment(c.text, c.position), c.expected) << Show(c.text) << " @" << c.position;
  }
}

struct MoveCase {
  std::string text;
  std::int32_t position;
  bool forward;
  // The position after the call, not the distance moved.
  std::int32_t expected;
};

TEST(ProcessTextServices, WhiteSpace) {
  struct Case {
    std::string text;
    std::int32_t position;
    bool forward;
    // The return value tells whether the position stood on a blank, not whether it changed: a
    // single blank read backward from 0 gives true and stays at 0.
    bool moved;
    std::int32_t expected;
  };
  // The move ends on the last blank of the run, not behind it. In "a  \tb" the run covers 1 to 3,
  // so forward from 1 ends at 3 and backward from 3 ends at 1. A line break isn't part of the run,
  // and an offset off the blanks or past the end is left alone.
  const std::vector<Case> cases = {
      {"a  \tb", 1, Fwd, true, 3}, {"a  \tb", 3, Bwd, true, 1}, {"a  \tb", 2, Fwd, true, 3},
      {"a  \tb", 0, Fwd, false, 0}, {"a  \tb", 9, Fwd, false, 9}, {"  \nb", 0, Fwd, true, 1},
      {" ", 0, Bwd, true, 0},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    EXPECT_EQ(lexer.WhiteSpace(c.text, position, c.forward), c.moved) << Show(c.text) << " @" << c.position;
    EXPECT_EQ(position, c.expected) << Show(c.text) << " @" << c.position;
  }
}

TEST(ProcessTextServices, SkipWhiteSpace) {
  // Unlike WhiteSpace this steps past the run, onto the first character that isn't a blank. That
  // can leave the text: backward through "  b" ends at -1 and forward through "a  " at 3, the text
  // length, so a caller has to check the range before reading there.
  const std::vector<MoveCase> cases = {
      {"a  b", 1, Fwd, 3}, {"a  b", 2, Bwd, 0}, {"  b", 1, Bwd, -1}, {"ab", 0, Fwd, 0},
      {"a  ", 1, Fwd, 3},  {"a \r\n", 1, Fwd, 2}, {"ab", 7, Fwd, 7},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    lexer.SkipWhiteSpace(c.text, position, c.forward);
    EXPECT_EQ(position, c.expected) << Show(c.text) << " @" << c.position << " forward " << c.forward;
  }
}

TEST(ProcessTextServices, GoStartLine) {
  // Without a next line the forward move ends at the text length. CR LF counts as one break even
  // when the position starts on its LF, which is why the backward move can raise the position,
  // from 3 to 4 in "ab\r\ncd".
  const std::vector<MoveCase> cases = {
      // forward: to the first character of the next line
      {"ab\ncd", 0, Fwd, 3},
      {"ab\r\ncd", 0, Fwd, 4},
      {"ab\rcd", 1, Fwd, 3},
      {"ab", 0, Fwd, 2},
      {"ab\ncd", 2, Fwd, 3},
      {"ab\r\ncd", 2, Fwd, 4},
      {"ab\r\ncd", 3, Fwd, 4},
      {"ab", 2, Fwd, 2},
      {"ab\n\ncd", 3, Fwd, 4},
      // backward: to the first character of the position's own line
      {"ab\ncd", 4, Bwd, 3},
      {"ab\ncd", 2, Bwd, 0},
      {"ab\r\ncd", 2, Bwd, 0},
      {"ab\r\ncd", 3, Bwd, 4},  // on the LF of a CR LF pair: after the pair
      {"ab\n\ncd", 3, Bwd, 3},  // an empty line: stays
      {"ab", 1, Bwd, 0},
      {"ab\ncd", 5, Bwd, 3},
      {"ab\rcd", 4, Bwd, 3},
      {"ab\n", 3, Bwd, 3},
      {"\xCE\xB8\xCF\x89", 3, Bwd, 0},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    lexer.GoStartLine(c.text, position, c.forward);
    EXPECT_EQ(position, c.expected) << Show(c.text) << " @" << c.position << " forward " << c.forward;
  }
}

TEST(ProcessTextServices, GoToNextNoBlankLine) {
  struct Case {
    std::string text;
    std::int32_t position;
    bool commentsBlank;
    std::int32_t expected;
  };
  // The starting line is left even when it has content: from b in "a\nb\nc" the move goes on to c.
  // If no line with content follows, the position ends at the text length, as in "a\n  " with 4.
  // The flag decides whether a comment line is skipped, ending at 7, or is a target itself, at 2.
  const std::vector<Case> cases = {
      {"a\n  \n\t\nb", 0, false, 7}, {"a\n// c\nb", 0, true, 7}, {"a\n// c\nb", 0, false, 2},
      {"a\r\n \r\nb", 0, false, 6},  {"a\n  ", 0, false, 4},     {"a\r\rb", 0, false, 3},
      {"a\nb\nc", 2, false, 4},      {"a", 0, false, 1},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    lexer.GoToNextNoBlankLine(c.text, position, c.commentsBlank);
    EXPECT_EQ(position, c.expected) << Show(c.text) << " @" << c.position;
  }
}

struct ScanCase {
  std::string text;
  std::int32_t position;
  std::int32_t expected;
};

// Takes the scanner as a pointer to an interface member, so scanners with the same signature share
// one loop. The pointer has no readable form in a message, hence the separate name.
void ExpectScans(const std::vector<ScanCase>& cases, std::int32_t (IProcessTextServices::*scan)(
                                                         std::string_view, std::int32_t, bool) const,
                 bool forward, const char* name) {
  for (const auto& c : cases) {
    EXPECT_EQ((lexer.*scan)(c.text, c.position, forward), c.expected)
        << name << " " << Show(c.text) << " @" << c.position << " forward " << forward;
  }
}

TEST(ProcessTextServices, IndexNumber) {
  // The result is the offset of the last byte, so "12" gives 1 and not its length 2. A sign before
  // a name counts as a number of its own, as in "-x", but a sign with nothing after it is
  // malformed. A second sign ends the number, so "1-2" stops at 0, while a second point or
  // exponent makes it malformed. Letters may follow directly: "5min" gives the 5.
  ExpectScans({{"12", 0, 1},      {"-3.5", 0, 3},    {"1.5E-3\n", 0, 5}, {"1.5E\n", 0, M},  {"1.5E)", 0, 3},
               {"2e+10", 0, 4},   {"1-2", 0, 0},     {"-x", 0, 0},       {".5", 0, N},      {"1..2", 0, M},
               {"1e5e2", 0, M},   {"x", 0, N},       {"1.", 0, M},       {"+", 0, M},       {"12//c", 0, 1},
               {"12 ", 0, 1},     {"1.5{0.2}", 0, 2}, {"3\r\n", 0, 0},   {"1e5.2", 0, M},   {"1.e5", 0, M},
               {"a=12", 2, 3},    {"12", 5, N},      {"12", -1, N},      {"5min", 0, 0},    {"1.5\xC2\xB1", 0, 2},
               {"\xD9\xA3", 0, N}},  // Arabic-Indic three: not an ASCII digit
              &IProcessTextServices::IndexNumber, Fwd, "IndexNumber");
}

TEST(ProcessTextServices, IndexInteger) {
  // Stricter than IndexNumber: a point, an exponent or a second sign makes the whole text
  // malformed instead of ending the integer before it. So "12-3" gives M here, where IndexNumber
  // reads "1-2" as 1. A blank or a closing parenthesis or bracket may follow.
  ExpectScans({{"12", 0, 1}, {"-12", 0, 2}, {"12-3", 0, M}, {"12)", 0, 1}, {"1.5", 0, M}, {"1e3", 0, M},
               {"--1", 0, M}, {"-", 0, M}, {"+\n", 0, M}, {"x", 0, N}, {"12 3", 0, 1}, {"7]", 0, 0},
               {"[42]", 1, 2}},
              &IProcessTextServices::IndexInteger, Fwd, "IndexInteger");
}

TEST(ProcessTextServices, IndexIdentifierForward) {
  struct Case {
    std::string text;
    std::int32_t position;
    bool strict;
    std::int32_t expected;
  };
  // With strict set, a name directly followed by "(" or "[" is malformed, which keeps function and
  // array names apart from plain variables; without it the name alone is accepted. Some literals
  // are split in two because a hex escape takes in all hex digits that follow: written in one
  // piece, the "1" after \xB8 would become part of the escape.
  const std::vector<Case> cases = {
      {"COS(x)", 0, true, M},
      {"COS(x)", 0, false, 2},
      {"_ x", 0, true, N},
      {"_=1", 0, false, N},
      {"_", 0, true, 0},  // a lone "_" at a line end is accepted
      {"2a", 0, true, M},
      {"abc def", 0, true, 2},
      {"abc{1}", 0, true, 2},
      {"abc=1", 0, true, 2},
      {"a[1]", 0, true, M},
      {"a[1]", 0, false, 0},
      {"ab+c", 0, true, 1},
      {"ab//c", 0, true, 1},
      {"ab\r\n", 0, true, 1},
      {"+a", 0, true, N},
      {"_a ", 0, true, 1},
      {"x = ab", 4, true, 5},
      {"ab", 2, true, N},
      {"\xCE\xB8" "1 = 2", 0, true, 2},           // θ1: θ is two bytes
      {"\xCE\xB1\xCE\xB2", 0, true, 3},           // αβ ends on the last byte of β
      {"\xC3\x85x*2", 0, true, 2},                // Åx
      {"a\xC2\xB1" "b", 0, true, 0},              // "±" ends the identifier
      {"\xC2\xB1" "a", 0, true, N},
      {"\xCE\xB8(x)", 0, true, M},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.IndexIdentifier(c.text, c.position, Fwd, c.strict), c.expected)
        << Show(c.text) << " @" << c.position << " strict " << c.strict;
  }
}

TEST(ProcessTextServices, IndexIdentifierBackward) {
  // The result is the first byte of the name. The name may follow a blank, "(", a line break, "//"
  // or the start of the text, but one directly after "=" or "+" is malformed. Either byte of a
  // two-byte letter works as a start: in " a\xCE\xB8" both 2 and 3 lead back to 1.
  const std::vector<ScanCase> cases = {
      {"x = abc", 6, 4},
      {"(abc", 3, 1},
      {"abc", 2, 0},
      {"=abc", 3, M},
      {"a+b", 2, M},
      {" 2ab", 3, N},
      {" _ab", 3, N},
      {"a b", 1, N},
      {"a\nbc", 3, 2},
      {"a\r\nbc", 4, 3},
      {"a//bc", 4, 3},
      {"( \xCE\xB8" "a", 4, 2},   // ( θa
      {" a\xCE\xB8", 3, 1},       // from the last byte of θ
      {" a\xCE\xB8", 2, 1},       // from its first byte
      {"x\xC2\xB1", 2, N},        // on "±"
      {"abc", 7, N},
  };
  for (const auto& c : cases) {
    // The expected value is the same for both settings, as the check for a following "(" or "["
    // matters to the forward scan.
    for (const bool strict : {true, false}) {
      EXPECT_EQ(lexer.IndexIdentifier(c.text, c.position, Bwd, strict), c.expected)
          << Show(c.text) << " @" << c.position << " strict " << strict;
    }
  }
}

TEST(ProcessTextServices, IndexString) {
  // The result is the offset of the closing quotation mark, and an escaped mark doesn't close the
  // string. The string has to end on its own line, and "//" ends the line even between the marks,
  // so "a//b" in quotation marks is malformed.
  ExpectScans({{"\"ab\"", 0, 3},
               {"\"a\\\"b\"", 0, 5},  // a, backslash, quotation mark, b
               {"\"a//b\"", 0, M},
               {"\"ab", 0, M},
               {"\"ab\nc\"", 0, M},
               {"\"ab\r\"", 0, M},
               {"ab", 0, N},
               {"\"\xCE\xB8\xC2\xB1\" x", 0, 5},
               {"\"\"", 0, 1},
               {"x \"a\"", 2, 4}},
              &IProcessTextServices::IndexString, Fwd, "IndexString");
}

TEST(ProcessTextServices, IndexGroups) {
  // Nested pairs are counted, so the outer "(" of "(a(b)c)" finds the ")" at 6, not the one at 4.
  // A line break or "//" before the partner makes the group malformed.
  ExpectScans({{"(a(b)c)", 0, 6}, {"(a(b)", 0, M}, {"a", 0, N}, {"()", 0, 1}, {"(a\n)", 0, M}, {"(a//)", 0, M},
               {"(a\r\n)", 0, M}, {"x(\xC2\xB1)", 1, 4}},
              &IProcessTextServices::IndexParentheses, Fwd, "IndexParentheses");
  // Backward the scan starts on the closing mark: from 4 in "(a(b)c)" it finds the inner partner
  // at 2. A position on something else, such as the a in "(a", gives N.
  ExpectScans({{"(a(b)c)", 6, 0}, {"(b)c)", 4, M}, {"(a(b)c)", 4, 2}, {"(a", 1, N}, {"(\n)", 2, M},
               {"//(a)", 4, 2}},
              &IProcessTextServices::IndexParentheses, Bwd, "IndexParentheses");
  ExpectScans({{"[1,[2]]", 0, 6}, {"[1", 0, M}, {"(1]", 0, N}, {"[[1]", 0, M}},
              &IProcessTextServices::IndexBrackets, Fwd, "IndexBrackets");
  ExpectScans({{"[1,[2]]", 6, 0}, {"1]", 1, M}, {"[1]", 0, N}},
              &IProcessTextServices::IndexBrackets, Bwd, "IndexBrackets");
  // Braces don't nest, unlike the other two kinds: in "{a{b}" the first "}" closes the group,
  // although a second "{" stands before it. Backward, "{a}b}" runs from the last brace over the
  // inner "}" to the "{" at 0.
  ExpectScans({{"{0.1}", 0, 4}, {"{\xC2\xB1" "0.1}", 0, 6}, {"{a{b}", 0, 4}, {"{a", 0, M}, {"{a\r}", 0, M},
               {"x", 0, N}},
              &IProcessTextServices::IndexBraces, Fwd, "IndexBraces");
  ExpectScans({{"{a}", 2, 0}, {"a}", 1, M}, {"x", 0, N}, {"{a}b}", 4, 0}, {"{\n}", 2, M}},
              &IProcessTextServices::IndexBraces, Bwd, "IndexBraces");
}

TEST(ProcessTextServices, CompoundScanners) {
  // The parenthesis must follow the name without a blank, so "COS (x)" is malformed. The result is
  // the closing parenthesis that matches the first one, 6 in "f(g(x))+1".
  ExpectScans({{"COS(x)", 0, 5}, {"COS (x)", 0, M}, {"COS", 0, M}, {"COS(x", 0, M}, {"(x)", 0, N},
               {"f(g(x))+1", 0, 6}, {"2(x)", 0, M}, {"\xCE\xB8(x)", 0, 4}},
              &IProcessTextServices::IndexFunction, Fwd, "IndexFunction");
  // A name without a bracket gives N here, whereas IndexFunction calls a name without its
  // parenthesis malformed. An index that is opened but not closed gives M.
  ExpectScans({{"A[2]", 0, 3}, {"A", 0, N}, {"A[2", 0, M}, {"A (2)", 0, N}, {"[2]", 0, N}, {"HKL[0]*2", 0, 5}},
              &IProcessTextServices::IndexArrayFloat, Fwd, "IndexArrayFloat");
  // The braces are required and must touch the number. The sign takes two bytes, which puts the
  // closing brace of the first row at 13 instead of 12.
  ExpectScans({{"$3{1.25\xC2\xB1" "0.01}", 0, 13}, {"$3", 0, N}, {"$3 {1}", 0, N}, {"$3{1.2", 0, M},
               {"$x{1}", 0, M}, {"3{1}", 0, N}},
              &IProcessTextServices::IndexVariableImplicit, Fwd, "IndexVariableImplicit");
  // Here the braces are optional: without them the result is the end of the number, 4 in "@1.25".
  // Once opened they have to be closed.
  ExpectScans({{"@1.25{\xC2\xB1" "0.01}", 0, 12}, {"@1.25", 0, 4}, {"@1.25 x", 0, 4}, {"@1.25{0.1", 0, M},
               {"@x", 0, M}, {"1.25", 0, N}},
              &IProcessTextServices::IndexVariableImplicitInOriginalForm, Fwd,
              "IndexVariableImplicitInOriginalForm");
}

TEST(ProcessTextServices, IndexMinOrMax) {
  // The word is matched in either case and must stand alone. Digits before it need a closer look:
  // in "5min 0" they form a number and the word counts, while in "x5min 0" they belong to the name
  // x5 and it doesn't. Positions are byte offsets, so the letter before "min" in the Greek row
  // puts the word at 2.
  ExpectScans({{"min 0", 0, 2},
               {"Max 1", 0, 2},
               {"MAX", 0, 2},  // exactly three characters left
               {"mi", 0, N},
               {"mix", 0, N},
               {"maximum", 0, N},   // not a word of its own
               {"MAX5", 0, N},
               {"XMIN[0]", 1, N},   // inside a name
               {"x5min 0", 2, N},
               {"5min 0", 1, 3},    // after a number
               {"1.5e3max 2", 5, 7},
               {")max 1", 1, 3},
               {"}min 0", 1, 3},
               {" min(0)", 1, 3},
               {"\xCE\xB8min", 2, N},       // after θ, a letter
               {"\xC2\xB1min 1", 2, 4},     // after "±", no letter
               {"min\xCE\xB8", 0, N},
               {"min", 5, N}},
              &IProcessTextServices::IndexMinOrMax, Fwd, "IndexMinOrMax");
}

TEST(ProcessTextServices, IndexAttribution) {
  struct Case {
    std::string text;
    std::int32_t position;
    // With ")" given, the value ends before the closing parenthesis of the declaration; without it
    // that character is part of the value.
    std::optional<char> closing;
    std::int32_t expected;
    std::int32_t positionAfter;
  };
  // The scan starts after the "=" or after a limit word and moves the position to the first
  // character of the value. It returns the last byte of the value, before a limit word, comment,
  // line break or closing mark. In "(a = f(1) ) x" with ")" given, the parenthesis at 8 closes the
  // call and belongs to the value, and the blank at 9 is left out. A limit word where the value
  // should be gives M, and blanks alone give N.
  const std::vector<Case> cases = {
      {"a = 2*XMIN[0]", 3, std::nullopt, 12, 4},
      {"a = 5min 0", 3, std::nullopt, 4, 4},
      {"a = 5 min 0 max 9", 3, std::nullopt, 4, 4},
      {"a = 5 min 0 max 9", 9, std::nullopt, 10, 10},
      {"a = minimum + 1", 3, std::nullopt, 14, 4},
      {"a =  min 0", 3, std::nullopt, M, 5},
      {"a = b + 1 // c", 3, std::nullopt, 8, 4},
      {"a = 1\r\nb", 3, std::nullopt, 4, 4},
      {"a = 1\rb", 3, std::nullopt, 4, 4},
      {"(a = f(1) ) x", 4, ')', 8, 5},
      {"(a = f(1) ) x", 4, std::nullopt, 12, 5},
      {"(a = 2 min 0) x", 4, ')', 5, 5},
      {"a = ", 3, std::nullopt, N, 4},
      {"(a = )", 4, ')', N, 5},
      {"a = \xCE\xB8\xC2\xB7" "2", 3, std::nullopt, 8, 4},  // θ·2
      {"a = 1.5{\xC2\xB1" "0.1} max 2", 3, std::nullopt, 13, 4},
      {"a", 4, std::nullopt, N, 4},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    EXPECT_EQ(lexer.IndexAttribution(c.text, position, Fwd, c.closing), c.expected)
        << Show(c.text) << " @" << c.position;
    EXPECT_EQ(position, c.positionAfter) << Show(c.text) << " @" << c.position;
  }
  std::int32_t position = 0;
  // A closing mark other than ")" is refused with an exception, not answered with a failure code.
  // The cast to void discards the result on purpose.
  EXPECT_THROW((void)lexer.IndexAttribution("a = 1", position, Fwd, ']'), std::invalid_argument);
}

TEST(ProcessTextServices, ForwardOnlyScannersThrowBackward) {
  // Offset 0 holds "@", where most of the listed scanners would find nothing. The exception is
  // expected all the same, so the direction has to be checked before the text is read.
  const std::string text = "@1.5{0.1} $2{3} \"s\" f(x) a[1] min 12";
  using Scan = std::int32_t (IProcessTextServices::*)(std::string_view, std::int32_t, bool) const;
  const std::vector<Scan> scans = {
      &IProcessTextServices::IndexNumber,         &IProcessTextServices::IndexInteger,
      &IProcessTextServices::IndexString,         &IProcessTextServices::IndexFunction,
      &IProcessTextServices::IndexArrayFloat,     &IProcessTextServices::IndexMinOrMax,
      &IProcessTextServices::IndexVariableImplicit, &IProcessTextServices::IndexVariableImplicitInOriginalForm,
  };
  for (std::size_t k = 0; k < scans.size(); ++k) {
    EXPECT_THROW((void)(lexer.*scans[k])(text, 0, Bwd), std::invalid_argument) << "scanner " << k;
  }
  // IndexAttribution has a different signature, with the position by reference and a closing mark,
  // so it can't join the table above.
  std::int32_t position = 0;
  EXPECT_THROW((void)lexer.IndexAttribution(text, position, Bwd, std::nullopt), std::invalid_argument);
}

TEST(ProcessTextServices, GetBin) {
  using Reader = NodeType (IProcessTextServices::*)(std::string_view, std::int32_t&) const;
  struct Case {
    Reader reader;
    std::string text;
    std::int32_t position;
    NodeType expected;
    std::int32_t positionAfter;
  };
  const Reader bin1 = &IProcessTextServices::GetBin1;
  const Reader bin2 = &IProcessTextServices::GetBin2;
  const Reader bin3 = &IProcessTextServices::GetBin3;
  // GetBin1 reads sums, GetBin2 products and GetBin3 powers, which lets a caller try one level of
  // precedence after another. On a match the position ends behind the operator. Without one the
  // blanks are still skipped: " *b" leaves GetBin1 with None at 1, right on the sign that GetBin2
  // accepts.
  const std::vector<Case> cases = {
      {bin1, "  + b", 0, NodeType::Sum, 3},
      {bin1, "a - b", 1, NodeType::Subtraction, 3},
      {bin1, "a  ", 1, NodeType::None, 3},
      {bin1, " *b", 0, NodeType::None, 1},
      {bin1, "+", 3, NodeType::None, 3},
      {bin2, " * b", 0, NodeType::Multiplication, 2},
      {bin2, "/b", 0, NodeType::Division, 1},
      {bin2, "+b", 0, NodeType::None, 0},
      {bin3, "\t^2", 0, NodeType::Power, 2},
      {bin3, "*", 0, NodeType::None, 0},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    EXPECT_EQ((lexer.*c.reader)(c.text, position), c.expected) << Show(c.text);
    EXPECT_EQ(position, c.positionAfter) << Show(c.text);
  }
}

TEST(ProcessTextServices, GetUni) {
  struct Case {
    std::string text;
    std::int32_t position;
    std::optional<std::string> token;
    NodeType kind;
    std::int32_t positionAfter;
  };
  // The position ends behind the whole operand while the token may be just its name: "COS(X)"
  // gives COS and 6. For a variable the operand takes in its braces, assignment and limits, so
  // "a{1} = 3 min 0 max 5" is used up to 20. Wrong means that an assignment lacks its value or a
  // limit lacks its number, and the position stays put. None means that no complete operand starts
  // there; a text of blanks alone still moves to its end.
  const std::vector<Case> cases = {
      {"1.5{0.2}*x", 0, "1.5{0.2}", NodeType::Number, 8},
      {"1.5{\xC2\xB1" "0.2}", 0, "1.5{\xC2\xB1" "0.2}", NodeType::Number, 10},
      {"  12 + x", 0, "12", NodeType::Number, 4},
      {"-x", 0, "-", NodeType::Number, 1},
      {"COS(X)", 0, "COS", NodeType::Function, 6},
      {"A[2]", 0, "A", NodeType::ArrayIndex, 4},
      {"a{1} = 3 min 0 max 5", 0, "a", NodeType::Variable, 20},
      {"a = 3  ", 0, "a", NodeType::Variable, 7},
      {"a = 5min 0", 0, "a", NodeType::Variable, 10},
      {"a = 3\r\nb", 0, "a", NodeType::Variable, 5},
      {"a = 2*XMIN[0] max 4", 0, "a", NodeType::Variable, 19},
      {"x*2", 0, "x", NodeType::Variable, 1},
      {"x{0.1}*2", 0, "x", NodeType::Variable, 6},
      {"COS (X)", 0, "COS", NodeType::Variable, 3},
      {"\xCE\xB8" "1*2", 0, "\xCE\xB8" "1", NodeType::Variable, 3},
      {"a = min 3", 0, std::nullopt, NodeType::Wrong, 0},
      {"a = ", 0, std::nullopt, NodeType::Wrong, 0},
      {"a = 1 max", 0, std::nullopt, NodeType::Wrong, 0},
      {"$3{1.25\xC2\xB1" "0.01}+1", 0, "$3", NodeType::VariableImplicit, 14},
      {"(a+b)*c", 0, "(a+b)", NodeType::Parentheses, 5},
      {"x+(a)", 2, "(a)", NodeType::Parentheses, 5},
      {"[1, 2]", 0, "[1, 2]", NodeType::Array, 6},
      {"   ", 0, std::nullopt, NodeType::None, 3},
      {"*x", 0, std::nullopt, NodeType::None, 0},
      {"1.5{0.2", 0, std::nullopt, NodeType::None, 0},
      {"\"s\"", 0, std::nullopt, NodeType::None, 0},
      {"@1.5", 0, std::nullopt, NodeType::None, 0},
      {"(a", 0, std::nullopt, NodeType::None, 0},
  };
  for (const auto& c : cases) {
    std::int32_t position = c.position;
    const auto [token, kind] = lexer.GetUni(c.text, position);
    EXPECT_EQ(token, c.token) << Show(c.text);
    EXPECT_EQ(kind, c.kind) << Show(c.text);
    EXPECT_EQ(position, c.positionAfter) << Show(c.text);
  }
}

TEST(ProcessTextServices, GetParenthesesValueAndArrayIndex) {
  struct Case {
    std::string text;
    std::int32_t end;
    std::optional<std::string> expected;
  };
  // The end is the offset just behind the closing parenthesis, the form in which GetUni leaves its
  // position. The partner is looked for backward, so "(a)(b)" with 6 gives b. Blanks are cut at
  // the end of the value but kept at its start. An empty pair gives an empty string, while a
  // missing partner or a line break in between gives no value.
  const std::vector<Case> parentheses = {
      {"(a + b )", 8, "a + b"}, {"()", 2, ""},            {"f( x)", 5, " x"},       {"(a(b)", 5, "b"},
      {"a)", 2, std::nullopt},  {"(a", 2, std::nullopt},  {"(x\n)", 4, std::nullopt}, {"(a)(b)", 6, "b"},
      {"( )", 3, ""},           {"(\xC2\xB1)", 4, "\xC2\xB1"}, {"(a)", 0, std::nullopt},
  };
  for (const auto& c : parentheses) {
    EXPECT_EQ(lexer.GetParenthesesValue(c.text, c.end), c.expected) << Show(c.text) << " end " << c.end;
  }
  // The index has to be a plain integer, with or without a sign, filling the brackets completely.
  // A blank, a name or a sum inside gives no value. In "HKL[12]+1" the end is 7, and the text
  // behind it plays no part.
  const std::vector<Case> indices = {
      {"A[2]", 4, "2"},           {"A[-1]", 5, "-1"},          {"A[ 2]", 5, std::nullopt},
      {"A[x]", 4, std::nullopt},  {"A[2+1]", 6, std::nullopt}, {"A2]", 3, std::nullopt},
      {"HKL[12]+1", 7, "12"},
  };
  for (const auto& c : indices) {
    EXPECT_EQ(lexer.GetArrayIndex(c.text, c.end), c.expected) << Show(c.text) << " end " << c.end;
  }
}

TEST(ProcessTextServices, GetNumberEsdParameter) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
    std::optional<std::string> esd;
  };
  // The sign inside the braces is dropped, so both ways of writing the second number give the same
  // result. Braces that are unclosed, hold no number or stand after a blank cost that second value
  // but not the first.
  const std::vector<Case> cases = {
      {"1.5{0.2}", "1.5", "0.2"},
      {"1.5{\xC2\xB1" "0.2}", "1.5", "0.2"},
      {"1.5", "1.5", std::nullopt},
      {"1.5{x}", "1.5", std::nullopt},
      {"x", std::nullopt, std::nullopt},
      {"-2.5E-3{\xC2\xB1" "1E-4}", "-2.5E-3", "1E-4"},
      {"1.5 {0.2}", "1.5", std::nullopt},
      {"1.5{", "1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto [value, esd] = lexer.GetNumberEsdParameter(c.text);
    EXPECT_EQ(value, c.value) << Show(c.text);
    EXPECT_EQ(esd, c.esd) << Show(c.text);
  }
}

TEST(ProcessTextServices, VerifyOpenCloseBrackets) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // One message is returned at most. A closing mark has to fit the one opened last, so "[(])"
  // fails at "]" and nothing is said about the "(" left open. Marks inside a string are ignored,
  // and an unclosed string is reported ahead of an unclosed parenthesis. The messages are compared
  // word for word, so a change of wording has to be made here too.
  const std::vector<Case> cases = {
      {"(a)", std::nullopt},
      {"(a]", "There is a close bracket ] without a open bracket"},
      {"\"(\"", std::nullopt},
      {"((a)", "There is an open parenthesis ( without a close parenthesis"},
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
      {"a)", "There is a close parenthesis ) without a open parenthesis"},
      {"{a", "There is an open brace { without a close brace"},
      {"a}", "There is a close brace } without a open brace"},
      {"[a", "There is an open bracket [ without a close bracket"},
      {"\"abc", "There is an open string \" without a closure"},
      {"(\"", "There is an open string \" without a closure"},
      {"f(\"a)\")", std::nullopt},
      {"[(])", "There is a close bracket ] without a open bracket"},
      {"x{\xC2\xB1" "0.1}", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexer.VerifyOpenCloseBrackets(c.text), c.expected) << Show(c.text);
  }
}

}  // namespace
