// The script reader: a fixture script with nested blocks, comments, both
// declaration kinds and UTF-8 text reads into a golden record tree, the
// declarations and the hidden variables, on the transformed text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/NumberServices.h"
#include "interpreter/Reader.h"
#include "language/DovrakelTextServices.h"
#include "language/LineEnds.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::ObjectFields;
using Dovrakel::ObjectToken;
using Dovrakel::Reader;
using Dovrakel::VariableFields;
using Dovrakel::ProcessCodeBasic::NodeType;

// A new state for each test, because errors are kept in it and a recorded error makes later reads
// do nothing.
std::unique_ptr<Dovrakel::Pools> RunState() {
  return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                           std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                                           std::make_shared<Plinthos::Numbers::NumberServices>());
}

// The numbers on the right are the script's line numbers, which the golden tree and the
// declarations refer to, so an added or removed line shifts them all. The characters ±, °, Å, ö
// and ß take two bytes each in UTF-8. Two of them come before the first declaration, so an offset
// counted in characters would already be wrong there.
const std::string Script =
    "// Silicon standard, tolerance ±0.02°\n"                      // 1
    "scale = @1.25{±0.03} min 0\n"                                 // 2
    "zero = 0.01 * scale  // shift in °\n"                         // 3
    "CALCULATION\n"                                                // 4
    "    Method Marquardt\n"                                       // 5
    "DATA \"si.xye\"\n"                                            // 6
    "    EXPERIMENTAL\n"                                           // 7
    "        Phase \"Si\" (cell_a = @5.43 min 5.4 max 5.5)\n"      // 8
    "            // cubic cell, Å\n"                               // 9
    "            Cell cell_a @5.43 @5.43 90 90 90\n"               // 10
    "            Atome_Si Si 0 0 0 @0.5{±0.1}\n"                   // 11
    "\n"                                                           // 12
    "            Größe 2*scale\n"                                  // 13
    "        Radiation 1.5406 @0.5\n"                              // 14
    "STOP\n";                                                      // 15

const std::string Transformed =
    "// Silicon standard, tolerance ±0.02°\n"
    "scale = @1.25{±0.03} min 0\n"
    "zero = 0.01 * scale  // shift in °\n"
    "CALCULATION\n"
    "    Method Marquardt\n"
    "DATA \"si.xye\"\n"
    "    EXPERIMENTAL\n"
    "        Phase \"Si\" (cell_a = @5.43 min 5.4 max 5.5)\n"
    "            // cubic cell, Å\n"
    "            Cell cell_a $1{5.43} $2{5.43} 90 90 90\n"
    "            Atome_Si Si 0 0 0 $3{0.5±0.1}\n"
    "\n"
    "            Größe 2*scale\n"
    "        Radiation 1.5406 $4{0.5}\n"
    "STOP\n";

// Golden tree: "word@line" with its tokens as Kind[text], children indented.
const std::string GoldenTree =
    "scale@2 Wrong[= @1.25{±0.03} min 0]\n"
    "zero@3 Wrong[= 0.01 * scale  ]\n"
    "CALCULATION@4\n"
    "  Method@5 Variable[Marquardt]\n"
    "DATA@6 String[\"si.xye\"]\n"
    "  EXPERIMENTAL@7\n"
    "    Phase@8 String[\"Si\"] Parentheses[(cell_a = @5.43 min 5.4 max 5.5)]\n"
    "      Cell@10 Variable[cell_a] VariableImplicit[$1{5.43}] VariableImplicit[$2{5.43}] Number[90] Number[90] "
    "Number[90]\n"
    "      Atome_Si@11 Variable[Si] Number[0] Number[0] Number[0] VariableImplicit[$3{0.5±0.1}]\n"
    "      Größe@13 Wrong[2*scale]\n"
    "    Radiation@14 Number[1.5406] VariableImplicit[$4{0.5}]\n"
    "STOP@15\n";

// A kind without a name here is printed as its number, so it shows up in the comparison with the
// golden tree.
std::string KindName(NodeType kind) {
  switch (kind) {
    case NodeType::Number: return "Number";
    case NodeType::Variable: return "Variable";
    case NodeType::VariableImplicit: return "VariableImplicit";
    case NodeType::Parentheses: return "Parentheses";
    case NodeType::String: return "String";
    case NodeType::Wrong: return "Wrong";
    default: return "kind " + std::to_string(static_cast<int>(kind));
  }
}

// Writes the record's own line, then its children two spaces deeper. Missing tokens or children
// print like empty ones, while a missing word prints as <null>.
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

// Prints one line per record, with the place as offset+length. An empty value or esd leaves a gap
// after its label, and " | refine" appears only for refined variables.
std::string Declarations(const std::vector<VariableFields>& records) {
  std::string out;
  for (const auto& r : records) {
    out += r.ToString() + " | value " + r.Value + " | esd " + r.ESD + " | line " + std::to_string(r.Line) +
           " | at " + std::to_string(r.Offset) + "+" + std::to_string(r.Length) + (r.Refine ? " | refine" : "") + "\n";
  }
  return out;
}

TEST(Reader, ReadsFixtureScript) {
  const auto pools = RunState();
  Reader reader(*pools);
  reader.Read(Script);

  EXPECT_EQ(pools->ErrorsCount(), 0);
  ASSERT_TRUE(reader.Text.has_value());
  EXPECT_EQ(*reader.Text, Transformed);
  // The lines come from the transformed text, and the shared state must hold the same ones.
  EXPECT_EQ(reader.Lines, Dovrakel::Methods::GetLineList(Transformed));
  EXPECT_EQ(*pools->get_Lines(), reader.Lines);

  EXPECT_EQ(Tree(reader.Tokens.Objects), GoldenTree);
  // Offsets are byte offsets into the transformed text.
  ASSERT_EQ(reader.Tokens.Objects.size(), 5u);
  // The five top-level records are scale, zero, CALCULATION, DATA and STOP, so index 4 is the
  // last.
  EXPECT_EQ(reader.Tokens.Objects[4].Offset, static_cast<std::int32_t>(Transformed.find("STOP")));

  // find returns the first match as a byte position, so each search text must occur first at the
  // place meant.
  const auto at = [](const std::string& what) { return std::to_string(Transformed.find(what)); };
  // Lengths are in bytes: "scale = @1.25{±0.03} min 0" has 26 characters but 27 bytes, because ±
  // takes two. The 19 of zero ends after "scale" and leaves out the blanks before the comment.
  EXPECT_EQ(Declarations(reader.Tokens.VariablesExplicit),
            "scale = 1.25 min 0 | value 1.25 | esd 0.03 | line 2 | at " + at("scale =") + "+27 | refine\n"
            "zero = 0.01 * scale | value  | esd  | line 3 | at " + at("zero") + "+19\n"
            "cell_a = 5.43 min 5.4 max 5.5 | value 5.43 | esd  | line 8 | at " + at("cell_a =") + "+30 | refine\n");
  // The place covers the rewritten form, while the record prints with its @. "$3{0.5±0.1}" is 12
  // bytes, again with two for ±.
  EXPECT_EQ(Declarations(reader.Tokens.VariablesImplicit),
            "@5.43 | value 5.43 | esd  | line 10 | at " + at("$1") + "+8 | refine\n"
            "@5.43 | value 5.43 | esd  | line 10 | at " + at("$2") + "+8 | refine\n"
            "@0.5 | value 0.5 | esd 0.1 | line 11 | at " + at("$3") + "+12 | refine\n"
            "@0.5 | value 0.5 | esd  | line 14 | at " + at("$4") + "+7 | refine\n");
}

TEST(Reader, MixedIndentationIsReportedOnTheTransformedText) {
  const auto pools = RunState();
  Reader reader(*pools);
  reader.Read("A @1\n\tb @2\r\n    c\n");
  const auto errors = pools->ErrorsRead();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, 1112);
  EXPECT_EQ(errors[0].Message, "Indentation error");
  EXPECT_EQ(errors[0].Line, 3);
  EXPECT_EQ(errors[0].Object, "Interpreter");
  EXPECT_EQ(errors[0].Detail, "Indetation can't be a mix of space and tab in same black");
  EXPECT_EQ(*reader.Text, "A $1{1}\n\tb $2{2}\r\n    c\n");
  EXPECT_EQ(reader.Tokens.VariablesImplicit.size(), 2u);  // every scan still runs
}

TEST(Reader, BlankScriptRecords310AndKeepsEarlierTokens) {
  const auto pools = RunState();
  Reader reader(*pools);
  reader.Read("A 1\n");
  ASSERT_EQ(reader.Tokens.Objects.size(), 1u);

  // Both blank texts are refused, but only one 310 is recorded: by the second call the run is
  // already cancelled.
  reader.Read(" \t\r\n\n ");
  reader.Read("");
  const auto errors = pools->ErrorsRead();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, 310);
  EXPECT_EQ(errors[0].Message, "Dovrakel file is empty");
  EXPECT_EQ(errors[0].Line, 0);
  EXPECT_EQ(errors[0].Object, "Interpreter");
  EXPECT_EQ(errors[0].Detail, "");
  // A refused read leaves the tokens and text of the earlier one in place.
  EXPECT_EQ(reader.Tokens.Objects.size(), 1u);
  EXPECT_EQ(*reader.Text, "A 1\n");

  // With the error recorded the run is cancelled: a later read changes nothing.
  reader.Read("B 2\nC 3\n");
  // Two records would stand here if "B 2" and "C 3" had been read.
  EXPECT_EQ(reader.Tokens.Objects.size(), 1u);
  EXPECT_EQ(*reader.Text, "A 1\n");

  reader.Tokens.Clear();
  EXPECT_TRUE(reader.Tokens.Objects.empty());
}

}  // namespace
