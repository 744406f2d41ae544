// The crystal vocabulary: Laue classes by number and by text, the code texts and the readable
// form of a table row, as one table of cases whose results are compared as text.

#include "crystal/CrystalVocabulary.h"
#include "spacegroups/Symbols.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Dovrakel::Crystallography;

// Checks the vocabulary functions by turning their results into text, so that one table of name,
// call and expected string covers them. Cases builds the table when the suite is instantiated, and
// the test later runs the stored call and compares the strings. The Text overloads give an empty
// optional a word of its own, so absence can be an expected value like the others.
std::string Text(const std::optional<LaueClass>& laue)
{
    return laue ? std::to_string(static_cast<int>(*laue)) : "none";
}

std::string Text(const std::optional<std::string_view>& text) { return text ? std::string(*text) : "null"; }

std::string RowText(std::string_view key)
{
    for (const SpaceGroupInfo& row : Symbols::Table()) {
        if (row.Key == key) return ToString(row);
    }
    // The key goes into the result, so a failed comparison names the row that wasn't found.
    return "no row " + std::string(key);
}

struct VocabularyCase {
    std::string Name;
    // Stored rather than called while the table is built, so the function under test runs inside
    // its own test.
    std::function<std::string()> Run;
    std::string Expected;
};

void PrintTo(const VocabularyCase& c, std::ostream* os) { *os << c.Name; }

std::vector<VocabularyCase> Cases()
{
    std::vector<VocabularyCase> cases;
    // Each Laue class's first and last numbers, and the numbers outside 1..230.
    const std::vector<std::pair<int, std::string>> numbers = {
        {0, "none"}, {2, "0"},   {3, "1"},   {15, "1"},  {16, "2"},  {74, "2"},  {75, "3"},   {88, "3"},
        {89, "4"},   {142, "4"}, {143, "5"}, {148, "5"}, {149, "6"}, {167, "6"}, {168, "7"},  {176, "7"},
        {177, "8"},  {194, "8"}, {195, "9"}, {206, "9"}, {207, "10"}, {230, "10"}, {231, "none"}};
    for (const auto& [number, expected] : numbers) {
        // The init-capture copies the number: the call runs after this loop has ended, and C++17
        // doesn't let a lambda capture a structured binding by name. The cast changes nothing,
        // since 231 still fits in eight bits.
        cases.push_back({"LaueOfNumber" + std::to_string(number),
                         [n = number] { return Text(SGMethods::GetLaue(static_cast<std::uint8_t>(n))); }, expected});
    }
    // Upper and lower case are equivalent, but blanks aren't skipped, neither in front nor inside.
    const std::vector<std::tuple<std::string, std::string, std::string>> texts = {
        {"LaueOfLowerText", "4/mmm", "4"},      {"LaueOfUpperText", "4/MMM", "4"},
        {"LaueOfLeadingBlank", " 4/mmm", "none"}, {"LaueOfInnerBlank", "-3 m", "none"},
        {"LaueOfMinus1", "-1", "0"},             {"LaueOfCubic", "m-3m", "10"}};
    for (const auto& [name, text, expected] : texts) {
        cases.push_back({name, [t = text] { return Text(SGMethods::GetLaue(t)); }, expected});
    }
    cases.push_back({"LaueStringOf6", [] { return Text(SGMethods::GetLaueString(LaueClass::Minus3M)); }, "-3m"});
    // Laue values run from 0 to 10, so 11 is the first one outside the range. It gives an empty
    // string result here and the index 255 below.
    cases.push_back({"LaueStringOf11", [] { return Text(SGMethods::GetLaueString(static_cast<LaueClass>(11))); }, "null"});
    cases.push_back({"LaueIndexOf10", [] { return std::to_string(SGMethods::GetLaueIndex(LaueClass::MMinus3M)); }, "10"});
    cases.push_back({"LaueIndexOf11", [] { return std::to_string(SGMethods::GetLaueIndex(static_cast<LaueClass>(11))); }, "255"});
    cases.push_back({"LatticeStringOf3", [] { return std::string(SGMethods::GetLatticeString(LatticeSystem::Rhombohedral)); }, "Rhombohedral"});
    cases.push_back({"LatticeStringOf6", [] { return std::string(SGMethods::GetLatticeString(LatticeSystem::Triclinic)); }, "Triclinic"});
    cases.push_back({"LatticeStringOf7", [] { return std::string(SGMethods::GetLatticeString(static_cast<LatticeSystem>(7))); }, "Unknown"});
    cases.push_back({"RowTextFirstRow", [] { return ToString(Symbols::Row(0)); }, "1 - P 1"});
    // The key picks one setting of group 14, and the text shows the number and symbol without the
    // key.
    cases.push_back({"RowText14B1", [] { return RowText("14:B1"); }, "14 - P 1 21/c 1"});
    cases.push_back({"RowText166H", [] { return RowText("166:H"); }, "166 - R -3 m:h"});
    return cases;
}

class CrystalVocabulary : public testing::TestWithParam<VocabularyCase> {};

TEST_P(CrystalVocabulary, GivesItsText)
{
    EXPECT_EQ(GetParam().Run(), GetParam().Expected);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CrystalVocabulary, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<VocabularyCase>& info) { return info.param.Name; });

}  // namespace
