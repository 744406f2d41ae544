// Whole-table properties of the space-group table: counts, key order, letters, symbols.

#include "spacegroups/Symbols.h"
#include "TokenText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Dovrakel::Crystallography::SpaceGroupInfo;
using Dovrakel::Crystallography::Symbols;
using Dovrakel::Objects::Atoms::WyckPosOper;
using Dovrakel::Tests::LetterText;
using Dovrakel::Tests::TokenText;

// Checks properties that hold across the whole space-group table, where a wrong row would be hard
// to spot by eye. The tests walk Symbols::Table() and compare it with a key list built from rules,
// with fixed totals, and with other rows of the same number or the same Hall symbol. ByKey fetches
// single rows for the tests that name a setting, and ExpectedKeys supplies the order that the
// index checks rely on. Adding, removing or reordering rows therefore fails several tests
// together.
const SpaceGroupInfo& ByKey(std::string_view key) {
    for (const auto& row : Symbols::Table()) {
        // The result refers to the table's own row, so this relies on Table() exposing lasting
        // storage and not a temporary copy.
        if (row.Key == key) return row;
    }
    // An unknown key throws, so a mistyped key in a test fails loudly instead of comparing some
    // other row.
    throw std::invalid_argument("no row " + std::string(key));
}

// The key order rebuilt from the key scheme: which suffixes each number takes, in order.
std::vector<std::string> ExpectedKeys() {
    const std::vector<std::string> ortho3 = {"", "CAB", "BCA"};
    const std::vector<std::string> ortho6 = {"", "BA-C", "CAB", "-CBA", "BCA", "A-CB"};
    // Puts both origin digits before each axis suffix, keeping the pair together: "", "CAB", "BCA"
    // become "1", "2", "1CAB", "2CAB", "1BCA", "2BCA".
    auto withOrigins = [](const std::vector<std::string>& axes) {
        std::vector<std::string> out;
        for (const auto& a : axes) {
            out.push_back("1" + a);
            out.push_back("2" + a);
        }
        return out;
    };
    // Groups the numbers that have several settings. The order inside each suffix list is the
    // order of the keys in the table, while the order of the groups does not matter, because the
    // map below is read by number. The 90 numbers listed give 390 keys and the remaining 140 give
    // one each, which makes 530.
    const std::vector<std::pair<std::vector<int>, std::vector<std::string>>> scheme = {
        {{3, 4, 6, 10, 11}, {"B", "C", "A"}},
        {{5, 7, 8, 12, 13, 14}, {"B1", "B2", "B3", "C1", "C2", "C3", "A1", "A2", "A3"}},
        {{9, 15},
         {"B1", "B2", "B3", "-B1", "-B2", "-B3", "C1", "C2", "C3", "-C1", "-C2", "-C3", "A1", "A2",
          "A3", "-A1", "-A2", "-A3"}},
        {{17, 18, 20, 21, 25, 27, 32, 34, 35, 37, 42, 43, 44, 45, 49, 55, 56, 58, 65, 66, 72}, ortho3},
        {{26, 28, 29, 30, 31, 33, 36, 38, 39, 40, 41, 46, 51, 52, 53, 54, 57, 60, 62, 63, 64, 67, 74},
         ortho6},
        {{61, 73}, {"", "BA-C"}},
        {{48, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142, 201, 203, 222, 224,
          227, 228},
         {"1", "2"}},
        {{50, 59}, withOrigins(ortho3)},
        {{68}, withOrigins(ortho6)},
        {{146, 148, 155, 160, 161, 166, 167}, {"H", "R"}},
    };
    std::map<int, std::vector<std::string>> suffixes;
    for (const auto& [numbers, list] : scheme) {
        // Assignment replaces an earlier entry, so a number must stand in one group only, or the
        // later list wins.
        for (int n : numbers) suffixes[n] = list;
    }
    std::vector<std::string> keys;
    for (int n = 1; n <= 230; ++n) {
        const auto it = suffixes.find(n);
        // A number without an entry has a single setting, whose key is the bare number.
        if (it == suffixes.end()) {
            keys.push_back(std::to_string(n));
            continue;
        }
        // An empty suffix drops the colon too: 17 gives "17", "17:CAB", "17:BCA".
        for (const auto& s : it->second) keys.push_back(s.empty() ? std::to_string(n) : std::to_string(n) + ":" + s);
    }
    return keys;
}

TEST(SymbolsTable, KeyOrderAndIndex) {
    const auto table = Symbols::Table();
    const auto expected = ExpectedKeys();
    // Both sizes are fatal checks, because the loop uses one index for the two lists.
    ASSERT_EQ(table.size(), 530u);
    ASSERT_EQ(expected.size(), 530u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(table[i].Key, expected[i]);
        EXPECT_EQ(table[i].Index, static_cast<int>(i));
        const std::string key(table[i].Key);
        // Without a colon, find returns npos and substr keeps the whole key, so "16" and "14:B2"
        // are both reduced to their number.
        EXPECT_EQ(key.substr(0, key.find(':')), std::to_string(table[i].Number));
    }
    // Rows the lookup addresses by index for its lattice words.
    const std::vector<std::pair<int, std::string>> fixed = {
        {0, "1"}, {2, "3:B"}, {107, "16"}, {348, "75"}, {429, "143"}, {488, "195"}};
    for (const auto& [index, key] : fixed) EXPECT_EQ(table[static_cast<std::size_t>(index)].Key, key);
}

TEST(SymbolsTable, RowCopiesAndBounds) {
    const SpaceGroupInfo row = Symbols::Row(458);
    EXPECT_EQ(row.Key, "166:R");
    EXPECT_EQ(row.Wyckoff.data(), Symbols::Table()[458].Wyckoff.data());  // shared, not copied
    EXPECT_THROW(Symbols::Row(-1), std::out_of_range);
    // Count is the first index past the end, so this and -1 test the two nearest invalid values.
    EXPECT_THROW(Symbols::Row(Symbols::Count), std::out_of_range);
    // A default-built row has Index -1 and Number 0, values that no table row has, so it cannot be
    // mistaken for the first row, whose index is 0.
    const SpaceGroupInfo empty;
    EXPECT_EQ(empty.Index, -1);
    EXPECT_EQ(empty.Number, 0);
    EXPECT_TRUE(empty.Key.empty() && empty.HermannMauguin.empty() && empty.Hall.empty());
    EXPECT_TRUE(empty.Wyckoff.empty());
}

TEST(SymbolsTable, Counts) {
    const auto table = Symbols::Table();
    std::size_t positions = 0, lists = 0, emptyLists = 0, twiceVariable = 0, constantMinusVariable = 0;
    std::size_t maxKey = 0, maxHm = 0, maxHall = 0, hmWithSuffix = 0;
    std::set<int> multiplicities;
    std::set<std::string> sites;
    std::map<int, int> lattice;
    std::map<int, std::size_t> firstSettingPositions;
    std::set<WyckPosOper> tokensUsed;
    int centro = 0;
    // Tracks where the next row's positions should begin. Starting from the first row and moving
    // by each row's size, it proves that the rows follow each other in memory without gaps or
    // overlaps.
    const auto* next = table.front().Wyckoff.data();
    for (const auto& row : table) {
        EXPECT_EQ(row.Wyckoff.data(), next) << row.Key;  // rows cover one position array in order
        next = row.Wyckoff.data() + row.Wyckoff.size();
        positions += row.Wyckoff.size();
        // emplace keeps the value already stored for a number, so only its first setting in table
        // order is counted.
        firstSettingPositions.emplace(row.Number, row.Wyckoff.size());
        ++lattice[row.LatticeSystem];
        centro += row.Centro;
        EXPECT_EQ(row.Centro, row.Hall.front() == '-' ? 1 : 0) << row.Key;
        maxKey = std::max(maxKey, row.Key.size());
        maxHm = std::max(maxHm, row.HermannMauguin.size());
        maxHall = std::max(maxHall, row.Hall.size());
        // Takes the last two characters; a symbol shorter than that would make the start wrap
        // around and substr throw.
        const auto tail = row.HermannMauguin.substr(row.HermannMauguin.size() - 2);
        if (tail == ":1" || tail == ":2" || tail == ":H" || tail == ":R") ++hmWithSuffix;
        for (const auto& w : row.Wyckoff) {
            multiplicities.insert(w.Multiplicity);
            sites.insert(std::string(w.SiteSymmetry));
            // Pointers let one loop body serve the three coordinates without copying the lists.
            for (const auto* list : {&w.X, &w.Y, &w.Z}) {
                ++lists;
                const std::string text = TokenText(*list);
                emptyLists += text.empty();
                // rfind with start 0 matches at the beginning only, so this counts texts that
                // start with "2*". The comparison adds 0 or 1.
                twiceVariable += text.rfind("2*", 0) == 0;
                // Counts texts that begin with a fraction and have a minus later: "1/2-x" counts,
                // while "-y+1/4" and "1/4" do not. The size test comes first so that the two
                // characters read after it exist.
                constantMinusVariable += text.size() > 2 && text[0] != '-' && text[1] == '/' &&
                                         text.find('-') != std::string::npos;
                for (auto t : *list) tokensUsed.insert(t);
            }
        }
    }
    EXPECT_EQ(table.size(), 530u);
    EXPECT_EQ(positions, 3467u);
    // Three lists for each position: 3 x 3467 = 10401.
    EXPECT_EQ(lists, 10401u);
    EXPECT_EQ(emptyLists, 1u);
    EXPECT_EQ(twiceVariable, 14u);
    EXPECT_EQ(constantMinusVariable, 2u);
    std::size_t perNumber = 0;
    for (const auto& [number, count] : firstSettingPositions) perNumber += count;
    EXPECT_EQ(firstSettingPositions.size(), 230u);
    EXPECT_EQ(perNumber, 1731u);
    EXPECT_EQ(multiplicities, (std::set<int>{1, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 64, 96, 192}));
    // The counts add up to the 530 rows, so every row falls in one of these seven values. The 105
    // rows of value 5 equal the keys that ExpectedKeys builds for numbers 3 to 15.
    EXPECT_EQ(lattice, (std::map<int, int>{{0, 42}, {1, 52}, {2, 81}, {3, 7}, {4, 241}, {5, 105}, {6, 2}}));
    EXPECT_EQ(centro, 220);
    // The column widths in use: "68:1BA-C" has 8 characters, "I 41/A M D:1" has 12 and "I 4BW 2BW
    // -1BW" has 14.
    EXPECT_EQ(maxKey, 8u);
    EXPECT_EQ(maxHm, 12u);
    EXPECT_EQ(maxHall, 14u);
    // Agrees with the key scheme: 66 keys with an origin digit and 14 with H or R.
    EXPECT_EQ(hmWithSuffix, 80u);
    EXPECT_EQ(sites.size(), 32u);
    // These tokens have a value and a text but occur in no position. The cast prints the number of
    // a token that turns up.
    for (auto unused : {WyckPosOper::f2b3, WyckPosOper::f5b6, WyckPosOper::f7b8}) {
        EXPECT_EQ(tokensUsed.count(unused), 0u) << static_cast<int>(unused);
    }
}

TEST(SymbolsTable, UniqueSymbolsAndSharedHall) {
    std::map<std::string, std::vector<std::string>> byHall;
    std::set<std::string> keys, hms;
    std::vector<std::string> doublePrime;
    for (const auto& row : Symbols::Table()) {
        keys.insert(std::string(row.Key));
        hms.insert(std::string(row.HermannMauguin));
        byHall[std::string(row.Hall)].push_back(std::string(row.Key));
        // Collected in table order, which is why the expected list below is ordered by number.
        if (row.Hall.find('"') != std::string_view::npos) doublePrime.push_back(std::string(row.Key));
        EXPECT_EQ(row.Hall.find('\''), std::string_view::npos) << row.Key;
        for (auto text : {row.Key, row.HermannMauguin, row.Hall}) {
            EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                << text;
            EXPECT_TRUE(text.front() != ' ' && text.back() != ' ' && text.find("  ") == std::string_view::npos)
                << "[" << text << "]";
        }
    }
    // Sets drop duplicates, so a size of 530 means that no key and no Hermann-Mauguin symbol
    // occurs twice.
    EXPECT_EQ(keys.size(), 530u);
    EXPECT_EQ(hms.size(), 530u);
    std::map<std::string, std::vector<std::string>> shared;
    for (const auto& [hall, settings] : byHall) {
        if (settings.size() > 1) shared[hall] = settings;
    }
    // Hall symbols are not unique: three pairs, all of number 68, share one, so a Hall symbol
    // alone cannot always tell which setting is meant. The keys in each pair stand in table order.
    EXPECT_EQ(shared, (std::map<std::string, std::vector<std::string>>{
                          {"C 2 2 -1AC", {"68:1", "68:1BA-C"}},
                          {"A 2 2 -1AB", {"68:1CAB", "68:1-CBA"}},
                          {"B 2 2 -1AB", {"68:1BCA", "68:1A-CB"}}}));
    EXPECT_EQ(doublePrime, (std::vector<std::string>{"150", "152", "154", "155:H", "156", "158", "160:H",
                                                     "161:H", "164", "165", "166:H", "167:H"}));
}

// Origin choice 1 settings of centrosymmetric groups: the inversion lies off the origin.
TEST(SymbolsTable, OriginChoiceOneIsNotCentroAtOrigin) {
    int count = 0;
    for (const auto& row : Symbols::Table()) {
        const std::string key(row.Key);
        const auto colon = key.find(':');
        // The npos test must come before the character is read: npos + 1 wraps to 0, and a plain
        // key such as "16" would then count through its own first digit. "68:1BA-C" passes the
        // filter, "68:2" and "166:H" do not.
        if (row.Number < 16 || colon == std::string::npos || key[colon + 1] != '1') continue;
        ++count;
        EXPECT_EQ(row.Centro, 0) << key;
        // The inversion appears as a separate term inside the symbol, as in "I 4BW 2BW -1BW", and
        // not as a leading minus.
        EXPECT_NE(row.Hall.find(" -1"), std::string_view::npos) << key;
    }
    // 21 numbers with a plain "1", three axis choices each for 50 and 59, and six for 68: 21 + 6 +
    // 6 = 33.
    EXPECT_EQ(count, 33);
}

TEST(SymbolsTable, LettersInOrder) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    for (const auto& row : Symbols::Table()) {
        SCOPED_TRACE(std::string(row.Key));
        const std::size_t n = row.Wyckoff.size();
        ASSERT_GE(n, 1u);
        // The upper limit is the 26 letters and "@"; a longer list would have no expected text.
        ASSERT_LE(n, 27u);
        std::string letters;
        for (const auto& w : row.Wyckoff) letters += LetterText(w.Letter);
        std::string want = n == 27 ? "@" + alphabet : alphabet.substr(0, n);
        // Positions run from the last letter down to a, so five positions read "edcba". With 27,
        // "@" stays in front and only the alphabet behind it is reversed.
        std::reverse(want.begin() + (n == 27 ? 1 : 0), want.end());
        EXPECT_EQ(letters, want);
        EXPECT_EQ(n == 27, row.Number == 47);
        // The general position comes first, and the multiplicity of every other position must
        // divide its multiplicity without remainder.
        const auto& general = row.Wyckoff.front();
        EXPECT_EQ(general.SiteSymmetry, "1");
        EXPECT_EQ(TokenText(general.X) + "," + TokenText(general.Y) + "," + TokenText(general.Z), "x,y,z");
        for (const auto& w : row.Wyckoff) EXPECT_EQ(general.Multiplicity % w.Multiplicity, 0) << LetterText(w.Letter);
    }
    const auto& p47 = ByKey("47");
    ASSERT_EQ(p47.HermannMauguin, "P M M M");
    EXPECT_EQ(LetterText(p47.Wyckoff.front().Letter), "@");
    EXPECT_EQ(LetterText(p47.Wyckoff[1].Letter), "z");
    EXPECT_EQ(LetterText(p47.Wyckoff.back().Letter), "a");
}

// Every setting of one number has the same letters and site symmetries; multiplicities too,
// but for the rhombohedral-axes settings, which have a third of the hexagonal-axes values.
TEST(SymbolsTable, SettingsOfOneNumberAgree) {
    // Holds the address of the first row met for each number, so the rows must stay in place while
    // the test runs.
    std::map<int, const SpaceGroupInfo*> first;
    for (const auto& row : Symbols::Table()) {
        // When the number is already known, emplace changes nothing and returns the stored entry,
        // which becomes the reference for this row.
        const auto [it, isFirst] = first.emplace(row.Number, &row);
        if (isFirst) continue;
        const SpaceGroupInfo& ref = *it->second;
        SCOPED_TRACE(std::string(row.Key) + " against " + std::string(ref.Key));
        ASSERT_EQ(row.Wyckoff.size(), ref.Wyckoff.size());
        const bool rhombohedral = row.LatticeSystem == 3;
        for (std::size_t i = 0; i < row.Wyckoff.size(); ++i) {
            EXPECT_EQ(row.Wyckoff[i].Letter, ref.Wyckoff[i].Letter);
            EXPECT_EQ(row.Wyckoff[i].SiteSymmetry, ref.Wyckoff[i].SiteSymmetry);
            // H comes before R in the key order, so the reference of a rhombohedral row is the
            // hexagonal one: 12 x 3 = 36 for position i of 166:R against 166:H.
            EXPECT_EQ(row.Wyckoff[i].Multiplicity * (rhombohedral ? 3 : 1), ref.Wyckoff[i].Multiplicity);
        }
    }
}

// Positions of settings that share their Hall symbol are the same.
TEST(SymbolsTable, SharedHallSharesPositions) {
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"68:1", "68:1BA-C"}, {"68:1CAB", "68:1-CBA"}, {"68:1BCA", "68:1A-CB"}};
    for (const auto& [a, b] : pairs) {
        const auto& ra = ByKey(a);
        const auto& rb = ByKey(b);
        SCOPED_TRACE(std::string(ra.Key) + " / " + std::string(rb.Key));
        // If the symbols ever differ, the pair no longer belongs here, and comparing its positions
        // would mean nothing.
        ASSERT_EQ(ra.Hall, rb.Hall);
        ASSERT_EQ(ra.Wyckoff.size(), rb.Wyckoff.size());
        for (std::size_t i = 0; i < ra.Wyckoff.size(); ++i) {
            // Only coordinates are compared here; both rows have number 68, so
            // SettingsOfOneNumberAgree already covers their letters, site symmetries and
            // multiplicities.
            EXPECT_EQ(TokenText(ra.Wyckoff[i].X), TokenText(rb.Wyckoff[i].X));
            EXPECT_EQ(TokenText(ra.Wyckoff[i].Y), TokenText(rb.Wyckoff[i].Y));
            EXPECT_EQ(TokenText(ra.Wyckoff[i].Z), TokenText(rb.Wyckoff[i].Z));
        }
    }
}

}  // namespace
