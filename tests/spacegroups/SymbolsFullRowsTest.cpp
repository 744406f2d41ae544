// Ten rows of the space-group table, field by field and token by token, against
// International Tables Vol. A (positions) and Vol. B (Hall symbols) in the table's forms.

#include "spacegroups/Symbols.h"
#include "TokenText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dovrakel::Crystallography::Symbols;
using Dovrakel::Tests::LetterText;
using Dovrakel::Tests::TokenText;

// Compares ten hand-written rows with the compiled-in table, then looks up three single positions
// whose token lists have unusual forms. FullRows() builds the expected rows; the first test
// fetches each by its index through Symbols::Row and walks the positions of both sides in step.
// The second test searches the table by key and letter instead. Both turn token lists and letters
// into plain text with TokenText and LetterText, so expectations read as printed coordinates and a
// failure shows readable text.
struct Position {
    std::string letter;
    int multiplicity;
    std::string site, x, y, z;  // "" is the empty token list
};

// Rows are filled by position in the braces, so the field order here is part of the data:
// exchanging hm and hall, or lattice and centro, still compiles and only shows up as failed
// comparisons. In the row 14:B2 the trailing 5, 1 are lattice 5 and centro 1.
struct FullRow {
    int index;
    std::string key;
    int number;
    std::string hm, hall;
    // In these rows centro is 1 exactly when the Hall symbol starts with a minus: "-P 2YN" has 1,
    // "I 4BW 2BW -1BW" has 0.
    int lattice, centro;
    std::vector<Position> positions;
};

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid for the callers.
const std::vector<FullRow>& FullRows() {
    // Positions must be listed in the table's own order, general position first and letter a last,
    // because the test pairs them by place and not by letter. Some rows are settings of one group
    // and differ in a telling way: 166:H has multiplicity 36 for position i, 166:R has 12.
    static const std::vector<FullRow> rows = {
        {0, "1", 1, "P 1", "P 1", 6, 0, {{"a", 1, "1", "x", "y", "z"}}},
        {81, "14:B2", 14, "P 1 21/N 1", "-P 2YN", 5, 1,
         {{"e", 4, "1", "x", "y", "z"},
          {"d", 2, "-1", "0", "0", "1/2"},
          {"c", 2, "-1", "-1/2", "0", "1/2"},
          {"b", 2, "-1", "1/2", "0", "0"},
          {"a", 2, "-1", "0", "0", "0"}}},
        {293, "62:CAB", 62, "P B N M", "-P 2C 2AB", 4, 1,
         {{"d", 8, "1", "x", "y", "z"},
          {"c", 4, "m", "x", "y", "1/4"},
          {"b", 4, "-1", "1/2", "0", "0"},
          {"a", 4, "-1", "0", "0", "0"}}},
        {425, "141:1", 141, "I 41/A M D:1", "I 4BW 2BW -1BW", 2, 0,
         {{"i", 32, "1", "x", "y", "z"},
          {"h", 16, "m", "-1/2", "y", "z"},
          {"g", 16, "2", "x", "x", "0"},
          {"f", 16, "2", "x", "1/4", "1/8"},
          {"e", 8, "mm2", "-1/2", "1/2", "z"},
          {"d", 8, "2/m", "-1/2", "1/4", "5/8"},
          {"c", 8, "2/m", "-1/2", "1/4", "1/8"},
          {"b", 4, "-42m", "-1/2", "1/2", "1/2"},
          {"a", 4, "-42m", "-1/2", "0", "1/4"}}},
        {426, "141:2", 141, "I 41/A M D:2", "-I 4BD 2", 2, 1,
         {{"i", 32, "1", "x", "y", "z"},
          {"h", 16, "m", "0", "y", "z"},
          {"g", 16, "2", "x", "x+1/4", "-1/8"},
          {"f", 16, "2", "x", "0", "0"},
          {"e", 8, "mm2", "0", "1/4", "z"},
          {"d", 8, "2/m", "0", "0", "1/2"},
          {"c", 8, "2/m", "0", "0", "0"},
          {"b", 4, "-42m", "0", "1/4", "3/8"},
          {"a", 4, "-42m", "0", "-1/4", "1/8"}}},
        {457, "166:H", 166, "R -3 M:H", "-R 3 2\"", 1, 1,
         {{"i", 36, "1", "x", "y", "z"},
          {"h", 18, "m", "x", "-x", "z"},
          {"g", 18, "2", "x", "0", "1/2"},
          {"f", 18, "2", "x", "0", "0"},
          {"e", 9, "2/m", "1/2", "0", "0"},
          {"d", 9, "2/m", "1/2", "0", "1/2"},
          {"c", 6, "3m", "0", "0", "z"},
          {"b", 3, "-3m", "0", "0", "1/2"},
          {"a", 3, "-3m", "0", "0", "0"}}},
        {458, "166:R", 166, "R -3 M:R", "-P 3* 2", 3, 1,
         {{"i", 12, "1", "x", "y", "z"},
          {"h", 6, "m", "x", "x", "z"},
          {"g", 6, "2", "1/2", "y", "-y"},
          {"f", 6, "2", "0", "y", "-y"},
          {"e", 3, "2/m", "0", "1/2", "-1/2"},
          {"d", 3, "2/m", "1/2", "", "0"},
          {"c", 2, "3m", "x", "x", "x"},
          {"b", 1, "-3m", "1/2", "1/2", "1/2"},
          {"a", 1, "-3m", "0", "0", "0"}}},
        {524, "227:1", 227, "F D -3 M:1", "F 4D 2 3 -1D", 0, 0,
         {{"i", 192, "1", "x", "y", "z"},
          {"h", 96, "2", "1/8", "y", "-y+1/4"},
          {"g", 96, "m", "x", "x", "z"},
          {"f", 48, "mm2", "x", "1/4", "1/4"},
          {"e", 32, "3m", "x", "x", "x"},
          {"d", 16, "-3m", "5/8", "5/8", "5/8"},
          {"c", 16, "-3m", "1/8", "1/8", "1/8"},
          {"b", 8, "-43m", "1/2", "1/2", "1/2"},
          {"a", 8, "-43m", "1/4", "1/4", "1/4"}}},
        {525, "227:2", 227, "F D -3 M:2", "-F 4VW 2VW 3", 0, 1,
         {{"i", 192, "1", "x", "y", "z"},
          {"h", 96, "2", "0", "y", "-y"},
          {"g", 96, "m", "x", "x", "z"},
          {"f", 48, "mm2", "x", "1/8", "1/8"},
          {"e", 32, "3m", "x", "x", "x"},
          {"d", 16, "-3m", "1/2", "1/2", "1/2"},
          {"c", 16, "-3m", "0", "0", "0"},
          {"b", 8, "-43m", "3/8", "3/8", "3/8"},
          {"a", 8, "-43m", "1/8", "1/8", "1/8"}}},
        {529, "230", 230, "I A -3 D", "-I 4BD 2C 3", 0, 1,
         {{"h", 96, "1", "x", "y", "z"},
          {"g", 48, "2", "1/8", "y", "-y+1/4"},
          {"f", 48, "2", "x", "0", "1/4"},
          {"e", 32, "3", "x", "x", "x"},
          {"d", 24, "-4", "3/8", "0", "1/4"},
          {"c", 24, "222", "1/8", "0", "1/4"},
          {"b", 16, "32", "1/8", "1/8", "1/8"},
          {"a", 16, "-3", "0", "0", "0"}}},
    };
    return rows;
}

TEST(SymbolsTable, TenRowsInFull) {
    for (const FullRow& want : FullRows()) {
        // Adds the key to each failure message below, since the same checks run for ten rows.
        SCOPED_TRACE("row " + want.key);
        const auto row = Symbols::Row(want.index);
        // The returned row must carry the index it was asked for; this ties the stored Index to
        // the lookup.
        EXPECT_EQ(row.Index, want.index);
        EXPECT_EQ(row.Number, want.number);
        EXPECT_EQ(row.Key, want.key);
        EXPECT_EQ(row.HermannMauguin, want.hm);
        EXPECT_EQ(row.Hall, want.hall);
        EXPECT_EQ(row.LatticeSystem, want.lattice);
        EXPECT_EQ(row.Centro, want.centro);
        // A fatal check, because the loop below indexes row.Wyckoff by the expected count and
        // would read past the end of a shorter list. A mismatch ends the test, so later rows are
        // not compared in that run.
        ASSERT_EQ(row.Wyckoff.size(), want.positions.size());
        for (std::size_t i = 0; i < want.positions.size(); ++i) {
            const auto& got = row.Wyckoff[i];
            const Position& p = want.positions[i];
            SCOPED_TRACE("position " + p.letter);
            EXPECT_EQ(LetterText(got.Letter), p.letter);
            EXPECT_EQ(got.Multiplicity, p.multiplicity);
            EXPECT_EQ(got.SiteSymmetry, p.site);
            // TokenText joins the tokens without separators, so minus, y, plus and f1b4 compare as
            // "-y+1/4". An empty list gives "", which is what the y of position d in 166:R
            // expects, and an unknown token gives "?", which matches no expected text.
            EXPECT_EQ(TokenText(got.X), p.x);
            EXPECT_EQ(TokenText(got.Y), p.y);
            EXPECT_EQ(TokenText(got.Z), p.z);
        }
    }
}

// The three token-list forms that the ten rows above do not show.
TEST(SymbolsTable, RareTokenForms) {
    struct Case {
        const char* key;
        const char* letter;
        const char* x;
        const char* y;
        const char* z;
    };
    // Each case names a setting by key and a position by letter, so it does not depend on the
    // row's index or the position's place in the list.
    const Case cases[] = {
        {"125:1", "m", "x", "1/2-x", "z"},      // constant minus variable
        {"228:1", "g", "1/8", "y", "3/4-y"},    // constant minus variable
        {"148:R", "d", "1/2", "0", "0"},        // the integer term written as the constant 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both loops skip what does not match, so a misspelt key or a missing letter would run no
        // comparison at all; the flag turns that into a failure.
        bool found = false;
        for (const auto& row : Symbols::Table()) {
            if (row.Key != c.key) continue;
            for (const auto& w : row.Wyckoff) {
                if (LetterText(w.Letter) != c.letter) continue;
                found = true;
                EXPECT_EQ(TokenText(w.X), c.x);
                EXPECT_EQ(TokenText(w.Y), c.y);
                EXPECT_EQ(TokenText(w.Z), c.z);
            }
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
