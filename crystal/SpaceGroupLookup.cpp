#include "crystal/SpaceGroupLookup.h"

#include "crystal/CrystalCodes.h"
#include "foundation/NumberParse.h"
#include "language/objects/WordText.h"
#include "spacegroups/Symbols.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>

namespace Dovrakel::Crystallography::SGMethods {
namespace {

using Numbers = std::initializer_list<std::uint8_t>;

bool IsOneOf(std::uint8_t number, Numbers list)
{
    return std::find(list.begin(), list.end(), number) != list.end();
}

// The first row (table order) for which `matches` holds, if any.
template <typename Predicate>
std::optional<SpaceGroupInfo> FirstRow(Predicate matches)
{
    for (const SpaceGroupInfo& row : Symbols::Table()) {
        if (matches(row)) return row;
    }
    return std::nullopt;
}

std::optional<SpaceGroupInfo> BySymbolOrKey(const std::string& text)
{
    return FirstRow([&](const SpaceGroupInfo& row) { return row.HermannMauguin == text || row.Key == text; });
}

std::string WithoutBlanks(std::string_view text)
{
    std::string result(text);
    std::erase(result, ' ');
    return result;
}

// The setting suffix that a bare number selects: origin choice 2, hexagonal axes, unique
// axis b (with cell choice 1 where the table has cell choices), or none.
std::string_view DefaultSuffix(double v)
{
    if (v > 230) return {};
    if (v >= 195) return ":2";
    if (v >= 143) return ":H";
    if (v >= 75) return ":2";
    if (v >= 16) return {};
    if (v >= 3) {
        // These numbers have cell choices; their first unique-axis-b setting is cell choice 1.
        for (const double withCellChoices : {5.0, 7.0, 8.0, 9.0, 12.0, 13.0, 14.0, 15.0}) {
            if (v == withCellChoices) return ":B1";
        }
        return ":B";
    }
    return {};
}

struct LatticeWord {
    std::string_view Word;
    std::int32_t Row;  // the first primitive group of the family
};

constexpr std::array<LatticeWord, 6> LatticeWords = {{
    {"CUBIC", 488},
    {"HEXAGONAL", 429},
    {"TETRAGONAL", 348},
    {"ORTHORHOMBIC", 107},
    {"MONOCLINIC", 2},
    {"TRICLINIC", 0},
}};

}  // namespace

SpaceGroupInfo GetSpaceGroup(std::string_view text)
{
    const std::string s = Objects::ToUpperAscii(Objects::Trim(text));

    if (auto row = FirstRow([&](const SpaceGroupInfo& r) {
            return r.HermannMauguin == s || r.Hall == s || r.Key == s;
        })) {
        return *row;
    }

    using Plinthos::Numbers::NumberStyles;
    if (const auto v = Plinthos::Numbers::ParseDouble(s, NumberStyles::Float | NumberStyles::AllowThousands)) {
        // The suffix follows the characters as typed: "85" becomes "85:2", "85.0" "85.0:2".
        const std::string_view suffix = DefaultSuffix(*v);
        if (!suffix.empty()) {
            if (auto row = BySymbolOrKey(s + std::string(suffix))) return *row;
        }
    }

    for (const std::string_view suffix : {":2", ":H"}) {
        if (auto row = BySymbolOrKey(s + std::string(suffix))) return *row;
    }

    const std::string u = WithoutBlanks(s);
    if (auto row = FirstRow([&](const SpaceGroupInfo& r) {
            return WithoutBlanks(r.HermannMauguin) == u || WithoutBlanks(r.Hall) == u || WithoutBlanks(r.Key) == u;
        })) {
        return *row;
    }

    for (const LatticeWord& word : LatticeWords) {
        if (s == word.Word) return Symbols::Row(word.Row);
    }
    return SpaceGroupInfo();
}

std::uint8_t AxisChoice(const SpaceGroupInfo& info)
{
    if (info.Number >= 3 && info.Number <= 15) {
        const auto colon = info.Key.find(':');
        if (colon == std::string_view::npos) return 0;
        // The axis letter, behind an optional "-" and before the cell-choice digit.
        for (const char c : info.Key.substr(colon + 1)) {
            if (std::isalpha(static_cast<unsigned char>(c)) == 0) continue;
            return c == 'C' ? 1 : c == 'A' ? 2 : 0;
        }
        return 0;
    }
    if (info.LatticeSystem == static_cast<std::uint8_t>(LatticeSystem::Hexagonal)) {
        if (IsOneOf(info.Number, {149, 151, 153, 157, 159, 162, 163})) return 10;
        if (IsOneOf(info.Number, {150, 152, 154, 155, 156, 158, 160, 161, 164, 165, 166, 167})) return 20;
        return 0;
    }
    if (info.LatticeSystem == static_cast<std::uint8_t>(LatticeSystem::Rhombohedral)) return 2;
    return 0;
}

}  // namespace Dovrakel::Crystallography::SGMethods
