// Script records: change detection of object records, the declaration text
// of variable records and the comparer of declarations.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/ObjectFields.h"
#include "language/VariableFields.h"

namespace {

using Dovrakel::ObjectFields;
using Dovrakel::ObjectToken;
using Dovrakel::VariableFields;
using Dovrakel::VariableFieldsComparer;
using Dovrakel::ProcessCodeBasic::NodeType;

// The defaults are present but empty lists. A null list has to be asked for with std::nullopt,
// since the comparison tells the two apart.
ObjectFields Record(std::optional<std::string> word, std::optional<std::vector<ObjectToken>> tokens = std::vector<ObjectToken>{},
                    std::optional<std::vector<ObjectFields>> children = std::vector<ObjectFields>{}) {
  ObjectFields record;
  record.Word = std::move(word);
  record.Tokens = std::move(tokens);
  record.Children = std::move(children);
  return record;
}

TEST(ObjectFields, Equals) {
  const std::vector<ObjectToken> cellTokens = {{"5.43", NodeType::Number}, {"a", NodeType::Variable}};
  // Differs from cell only in its place in the script, set below, which must not count as a
  // change.
  ObjectFields moved = Record("Cell", cellTokens);
  moved.Offset = 120;
  moved.Line = 9;
  const ObjectFields cell = Record("Cell", cellTokens);
  // A record with one child, used for the recursive rows: a difference one level down has to make
  // the parents differ as well.
  const ObjectFields phase = Record("Phase", std::vector<ObjectToken>{}, std::vector<ObjectFields>{cell});

  struct Case {
    const char* name;
    ObjectFields a;
    ObjectFields b;
    bool equal;
  };
  // Words compare without regard to case, token texts with it. A null word or list equals only
  // another null one, never an empty one, unlike the comparer of declarations further down.
  const std::vector<Case> cases = {
      {"words differ only in case", Record("cell", cellTokens), cell, true},
      {"different words", Record("Cell"), Record("Cells"), false},
      {"both words null", Record(std::nullopt, std::nullopt, std::nullopt), Record(std::nullopt, std::nullopt, std::nullopt), true},
      {"one word null", Record(std::nullopt), Record(""), false},
      {"token text is case-sensitive", Record("Cell", {{{"A", NodeType::Variable}}}), Record("Cell", {{{"a", NodeType::Variable}}}), false},
      {"token kinds differ", Record("Cell", {{{"5", NodeType::Number}}}), Record("Cell", {{{"5", NodeType::Wrong}}}), false},
      {"token counts differ", Record("Cell", cellTokens), Record("Cell", {{cellTokens[0]}}), false},
      {"one token list null", Record("Cell", std::nullopt), Record("Cell"), false},
      {"offset and line are ignored", moved, cell, true},
      {"children compared recursively", phase, Record("PHASE", std::vector<ObjectToken>{}, std::vector<ObjectFields>{Record("CELL", cellTokens)}), true},
      {"a changed grandchild token", phase, Record("Phase", std::vector<ObjectToken>{}, std::vector<ObjectFields>{Record("Cell", {{cellTokens[0]}})}), false},
      {"child counts differ", phase, Record("Phase"), false},
      {"one child list null", Record("Phase", std::vector<ObjectToken>{}, std::nullopt), Record("Phase"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ObjectFields::Equals(c.a, c.b), c.equal) << c.name;
    // Run both ways round, because a comparison that walks only the left record's lists could miss
    // extra entries in the right one.
    EXPECT_EQ(ObjectFields::Equals(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

// Every optional field it sets is present, if only as an empty text or list; tests that need an
// absent one reset it afterwards.
VariableFields Explicit(std::string identifier, std::string value, std::string attribution = "",
                        std::vector<std::string> restrictions = {}, std::vector<std::string> values = {}) {
  VariableFields record;
  record.Identifier = std::move(identifier);
  record.Value = std::move(value);
  record.Attribution = std::move(attribution);
  record.Restrictions = std::move(restrictions);
  record.RestrictionValues = std::move(values);
  return record;
}

VariableFields Hidden(std::string identifier, std::string value, std::string esd) {
  VariableFields record;
  record.Identifier = std::move(identifier);
  record.Value = std::move(value);
  record.ESD = std::move(esd);
  // Read from the record, because esd has been moved from by now. An uncertainty that is given,
  // "0.02" for example, sets the flag.
  record.IsESD = !record.ESD.empty();
  record.Refine = true;
  return record;
}

TEST(VariableFields, ToString) {
  // The value is printed if it is not blank, otherwise the expression. Restraint keywords and
  // their values are paired by position, so {"max", "min"} with {"10", "0"} becomes "max 10 min
  // 0". A hidden variable prints as @ and its value, with neither identifier nor uncertainty.
  const std::vector<std::pair<VariableFields, std::string>> cases = {
      {Explicit("a", "1.5"), "a = 1.5"},
      {Explicit("zero", "", "0.01 * scale"), "zero = 0.01 * scale"},
      {Explicit("b", "3", "", {"max", "min"}, {"10", "0"}), "b = 3 max 10 min 0"},
      {Explicit("Δa", " ", "2*x"), "Δa = 2*x"},  // a blank value gives way to the expression
      {Hidden("$3", "5.43", "0.02"), "@5.43"},
  };
  for (const auto& [record, text] : cases) EXPECT_EQ(record.ToString(), text);
  // Without an identifier no declaration can be written, so this throws and returns no partial
  // text.
  EXPECT_THROW((void)Explicit("", "1").ToString(), std::logic_error);
}

TEST(VariableFields, CopyWithNewValue) {
  VariableFields restrained = Explicit("b", "3", "", {"min"}, {"0"});
  restrained.Line = 4;
  restrained.ESD = "0.1";
  // Takes over everything but the value: place, uncertainty and restraints come from the source
  // record.
  const VariableFields copy(restrained, "3.25");
  EXPECT_EQ(copy.Value, "3.25");
  EXPECT_EQ(copy.Line, 4);
  EXPECT_EQ(copy.ESD, "0.1");
  ASSERT_TRUE(copy.Restrictions && copy.RestrictionValues);
  EXPECT_EQ(*copy.Restrictions, std::vector<std::string>{"min"});
  EXPECT_EQ(*copy.RestrictionValues, std::vector<std::string>{"0"});

  const VariableFields plain(Explicit("a", "1"), "2");
  // The source has empty restraint lists, but the copy has none at all, so code that reads a copy
  // must test the optionals first.
  EXPECT_FALSE(plain.Restrictions.has_value());
  EXPECT_FALSE(plain.RestrictionValues.has_value());
  EXPECT_EQ(plain.ToString(), "a = 2");
}

TEST(VariableFields, FieldByFieldEquality) {
  const VariableFields a = Explicit("a", "1");
  VariableFields b = a;
  EXPECT_EQ(a, b);
  // The equality operator counts the line, which the comparer below ignores. Pick the one that
  // fits: same record, or same declaration.
  b.Line = 2;
  EXPECT_NE(a, b);
}

TEST(VariableFieldsComparer, EqualsAndHash) {
  const VariableFields base = Explicit("b", "3", "", {"max"}, {"10"});
  // Copies base and applies one change, so each row differs from base only in what it names.
  const auto with = [&base](auto change) {
    VariableFields record = base;
    change(record);
    return record;
  };
  struct Case {
    const char* name;
    VariableFields other;
    bool equal;
  };
  // The comparer asks whether the declaration means the same. Its place and its uncertainty do not
  // matter; identifier (case included), value, expression, refine flag and restraints do.
  const std::vector<Case> cases = {
      {"line, offset, length and uncertainty ignored",
       with([](VariableFields& r) {
         r.Line = 7;
         r.Offset = 40;
         r.Length = 3;
         r.ESD = "0.5";
         r.IsESD = true;
       }),
       true},
      {"identifier", with([](VariableFields& r) { r.Identifier = "B"; }), false},
      {"value", with([](VariableFields& r) { r.Value = "4"; }), false},
      {"expression", with([](VariableFields& r) { r.Attribution = "2*a"; }), false},
      {"refine flag", with([](VariableFields& r) { r.Refine = true; }), false},
      {"restraint keyword", with([](VariableFields& r) { r.Restrictions = {{"min"}}; }), false},
      {"restraint value", with([](VariableFields& r) { r.RestrictionValues = {{"11"}}; }), false},
      {"restraint count", with([](VariableFields& r) { r.Restrictions->push_back("min"); r.RestrictionValues->push_back("0"); }), false},
  };
  const VariableFieldsComparer comparer;
  for (const auto& c : cases) {
    EXPECT_EQ(comparer.Equals(base, c.other), c.equal) << c.name;
    EXPECT_EQ(comparer.Equals(c.other, base), c.equal) << c.name;
    // Hashes are compared only for equal records. Equal records must share a hash, while different
    // ones may collide.
    if (c.equal) {
      EXPECT_EQ(comparer.GetHashCode(base), comparer.GetHashCode(c.other)) << c.name;
    }
  }

  // No expression and no restraint lists (a hidden variable) equal empty ones.
  VariableFields none = Explicit("$1", "2");
  // An absent expression or list equals an empty one here, so the hash must not tell them apart
  // either, or a hashed container would miss the match.
  none.Attribution.reset();
  none.Restrictions.reset();
  none.RestrictionValues.reset();
  EXPECT_TRUE(comparer.Equals(none, Explicit("$1", "2")));
  EXPECT_EQ(comparer.GetHashCode(none), comparer.GetHashCode(Explicit("$1", "2")));
}

TEST(KeptVariableFields, GivesBackTheRecordItKeeps) {
  // Sets place, restraints and uncertainty together, so a field dropped or swapped while being
  // kept shows in the comparison.
  VariableFields placed = Explicit("b", "3", "", {"min", "max"}, {"0", "a*2"});
  placed.Line = 7;
  // Too large for two bytes, so an offset kept in a narrower form would come back changed.
  placed.Offset = 1234567;
  placed.Length = 25;
  placed.ESD = "0.1";
  placed.IsESD = true;
  VariableFields expression = Explicit("volume", "", "a^2*c");
  expression.Attribution = std::string(300, 'x');  // a length beyond one byte
  // The optional fields are absent here, while the last row has them present but empty; each has
  // to come back as it was.
  VariableFields bare;
  bare.Identifier = "$12";
  bare.Attribution.reset();
  const std::vector<std::pair<const char*, VariableFields>> cases = {
      {"a declaration with restraints, uncertainty and place", placed},
      {"a long expression", expression},
      {"a hidden variable", Hidden("$3", "5.43", "0.02")},
      {"no expression and no restraint lists", bare},
      {"empty texts in the optional fields", Explicit("a", "1")},
  };
  for (const auto& [name, record] : cases) {
    // A new object for each row, filled by assignment, so nothing kept for an earlier row can hide
    // a loss.
    Dovrakel::KeptVariableFields kept;
    kept = record;
    // Stops the test if nothing is kept, since the dereference that follows would throw.
    ASSERT_TRUE(kept) << name;
    EXPECT_EQ(*kept, record) << name;
    EXPECT_EQ(kept->Offset, record.Offset) << name;
    // The conversion to an optional has to give an equal record, and for an object that keeps
    // nothing an empty optional.
    const std::optional<VariableFields> copy = kept;
    EXPECT_EQ(copy, std::optional<VariableFields>(record)) << name;
  }
  const Dovrakel::KeptVariableFields none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(static_cast<std::optional<VariableFields>>(none).has_value());
  // Reading an object that keeps nothing throws as an empty std::optional does with value(), so
  // callers must test it first.
  EXPECT_THROW((void)*none, std::bad_optional_access);
}

}  // namespace
