// Finding a table row from a CELL's symmetry text, and the axis choice of a row.

#include "crystal/SpaceGroupLookup.h"
#include "spacegroups/Symbols.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Dovrakel::Crystallography;

struct LookupCase {
    std::string Name;
    std::string Text;
    std::string Key;  // the key of the row found; empty for the empty record
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.Name; }

// Blanks can decide the result: "P42" is found as a symbol and gives row 77, while "P 4 2" is the
// Hall symbol of row 89. A bare number with several settings selects one of them, as 14 gives
// "14:B1" and 146 gives "146:H", but "14.0" finds nothing.
const std::vector<LookupCase> LookupCases = {
    {"LowerKeyOfRow0", "1", "1"},
    {"LowerSymbolOfRow0", "p 1", "1"},
    {"LowerHallOfRow80", "-p 2ybc", "14:B1"},
    {"LowerKeyOfRow80", "14:b1", "14:B1"},
    {"LowerSymbolOfRow80", "p 1 21/c 1", "14:B1"},
    {"SurroundingWhiteSpace", "\t P 1 21/C 1 \n", "14:B1"},
    {"Number227TakesOriginChoice2", "227", "227:2"},
    {"Number146TakesHexagonalAxes", "146", "146:H"},
    {"Number85TakesOriginChoice2", "85", "85:2"},
    {"Number48TakesOriginChoice2", "48", "48:2"},
    {"Number3TakesUniqueAxisB", "3", "3:B"},
    {"Number17IsItsKey", "17", "17"},
    {"Number14TakesCellChoice1", "14", "14:B1"},
    {"Number5TakesCellChoice1", "5", "5:B1"},
    {"Number15TakesCellChoice1", "15", "15:B1"},
    {"Number14WithDecimalsIsNoKey", "14.0", ""},
    {"Number85WithDecimalsIsNoKey", "85.0", ""},
    {"Number231", "231", ""},
    {"Number0", "0", ""},
    {"Number2WithDecimals", "2.0", ""},
    {"SymbolWithoutBlanks", "P42", "77"},
    {"HallSymbolOfRow89", "P 4 2", "89"},
    {"SymbolWithoutOriginSuffix", "F D -3 M", "227:2"},
    {"SymbolWithoutSuffixOrBlanks", "FD-3M", ""},
    {"SymbolWithoutHexagonalSuffix", "R -3 M", "166:H"},
    {"RhombohedralSymbolWithoutBlanks", "R-3M:R", "166:R"},
    {"HallSymbolR3", "R 3", "146:H"},
    {"ShortSymbolIsNotFound", "P 21/C", ""},
    {"WordCubicLowerCase", "cubic", "195"},
    {"WordHexagonalWithBlanks", "  Hexagonal ", "143"},
    {"WordTetragonal", "TETRAGONAL", "75"},
    {"WordOrthorhombic", "Orthorhombic", "16"},
    {"WordMonoclinic", "monoclinic", "3:B"},
    {"WordTriclinic", "triclinic", "1"},
    {"WordRhombohedralIsNotFound", "rhombohedral", ""},
    // Three pairs of settings share a Hall symbol; the earlier row wins.
    {"SharedHallOf68_1", "C 2 2 -1AC", "68:1"},
    {"SharedHallOf68_1CAB", "A 2 2 -1AB", "68:1CAB"},
    {"SharedHallOf68_1BCA", "B 2 2 -1AB", "68:1BCA"},
    {"EmptyText", "", ""},
};

class SpaceGroupLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(SpaceGroupLookup, FindsTheRow)
{
    const SpaceGroupInfo found = SGMethods::GetSpaceGroup(GetParam().Text);
    EXPECT_EQ(found.Key, GetParam().Key);
    // A failed lookup is reported through the record itself: empty key, number 0 and index -1. The
    // branch keeps that -1 from being cast to an unsigned table index below.
    if (GetParam().Key.empty()) {
        EXPECT_EQ(found.Number, 0);
        EXPECT_EQ(found.Index, -1);
        EXPECT_TRUE(found.HermannMauguin.empty() && found.Hall.empty() && found.Wyckoff.empty());
    } else {
        // A copy of the row itself.
        const SpaceGroupInfo& row = Symbols::Table()[static_cast<std::size_t>(found.Index)];
        EXPECT_EQ(row.Key, found.Key);
        // Comparing the data pointers, not the contents, shows that the returned record refers to
        // the same Wyckoff storage as the table row.
        EXPECT_EQ(row.Wyckoff.data(), found.Wyckoff.data());
    }
}

// The Name of each case becomes part of the test name, so a new case needs a unique one made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SpaceGroupLookup, testing::ValuesIn(LookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.Name; });

const SpaceGroupInfo& RowWithKey(std::string_view key)
{
    // This is an exact, case-sensitive search that takes the first match, unlike GetSpaceGroup,
    // which also accepts "14:b1".
    for (const SpaceGroupInfo& row : Symbols::Table()) {
        if (row.Key == key) return row;
    }
    // Throwing makes a mistyped key in AxisCases fail its own test instead of testing some other
    // row.
    throw std::invalid_argument("no row " + std::string(key));
}

struct AxisCase {
    std::string Key;
    int Expected;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.Key; }

// In the monoclinic rows the value follows the axis letter: B gives 0, C gives 1 and A gives 2.
// Neither the minus sign nor the cell choice digit changes it, as "9:-C1" gives 1 and "15:-A1"
// gives 2. The other rows use further codes, such as 10 for "149" and 20 for "152".
const std::vector<AxisCase> AxisCases = {
    {"3:B", 0},  {"3:C", 1},   {"5:C2", 1},   {"9:-C1", 1}, {"14:A2", 2}, {"14:B1", 0},
    {"15:-A1", 2}, {"149", 10}, {"152", 20},  {"162", 10},  {"166:H", 20}, {"166:R", 2},
    {"146:H", 0}, {"191", 0},  {"225", 0},   {"16", 0},
};

class AxisChoiceOfRow : public testing::TestWithParam<AxisCase> {};

TEST_P(AxisChoiceOfRow, GivesTheLatticeSetting)
{
    // AxisChoice takes a whole table row, so the key is resolved first and the text lookup tested
    // above plays no part.
    EXPECT_EQ(SGMethods::AxisChoice(RowWithKey(GetParam().Key)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, AxisChoiceOfRow, testing::ValuesIn(AxisCases),
                         [](const testing::TestParamInfo<AxisCase>& info) {
                             // Keys contain colons and minus signs, which GoogleTest does not
                             // allow in names. The minus becomes 'm' and anything else that is not
                             // alphanumeric becomes '_', so "9:-C1" turns into "Key9_mC1". A
                             // distinct letter for the minus keeps the sign visible in the name.
                             std::string name;
                             for (const char c : info.param.Key) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : c == '-' ? 'm' : '_';
                             }
                             return "Key" + name;
                         });

}  // namespace
