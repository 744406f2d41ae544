#include "foundation/TextServices.h"
#include "foundation/Utf8.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Plinthos::Text {

namespace {

// ---------------------------------------------------------------------------
// UTF-8 characters. A byte that does not start a well-formed sequence stands
// for itself as one character without case, so no text is ever altered by
// decoding and encoding it again.

struct Character {
    char32_t code;          // the code point, or 0xFFFD for a malformed byte
    std::string_view bytes; // the character's bytes in the source text
};

std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        code = 0xFFFD;
        return 1;
    }
    if (at + length > text.size()) {
        code = 0xFFFD;
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0u) != 0x80u) {
            code = 0xFFFD;
            return 1;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        code = 0xFFFD;
        return 1;
    }
    code = value;
    return length;
}

std::vector<Character> Decode(std::string_view text)
{
    std::vector<Character> characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceLength(text, at, code);
        characters.push_back({code, text.substr(at, length)});
        at += length;
    }
    return characters;
}

// Appends the character, re-encoded only when its code point was changed.
void AppendCharacter(std::string& out, const Character& character, char32_t code)
{
    if (code == character.code)
        out += character.bytes;
    else
        AppendUtf8(out, code);
}

// ---------------------------------------------------------------------------
// Case of letters: Unicode categories Lu and Ll and the simple (one-character)
// case mappings of UnicodeData.txt for the blocks Basic Latin, Latin-1
// Supplement, Latin Extended-A (U+0000-U+017F), Greek (U+0386-U+03CE, the
// monotonic letters) and Cyrillic (U+0400-U+04FF). Characters of other blocks
// are treated as having no case.

bool InRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

struct CaseInfo {
    bool upper = false;
    bool lower = false;
    char32_t other = 0; // the simple mapping to the other case; 0 = none
};

CaseInfo Classify(char32_t c)
{
    const auto up = [](char32_t to) { return CaseInfo{true, false, to}; };
    const auto low = [](char32_t to) { return CaseInfo{false, true, to}; };
    // Alternating pairs: the capital sits on the even (or odd) code point.
    const auto pair = [&](bool capitalEven) {
        const bool even = (c % 2) == 0;
        return even == capitalEven ? up(c + 1) : low(c - 1);
    };

    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return up(c + 0x20);
        if (c >= 'a' && c <= 'z')
            return low(c - 0x20);
        return {};
    }
    if (c < 0x100) {
        if (c == 0xB5)
            return low(0x39C); // micro sign
        if (c == 0xD7 || c == 0xF7)
            return {}; // multiplication and division signs
        if (c >= 0xC0 && c <= 0xDE)
            return up(c + 0x20);
        if (c == 0xDF)
            return low(0); // sharp s has no one-character capital
        if (c >= 0xE0 && c <= 0xFE)
            return low(c - 0x20);
        if (c == 0xFF)
            return low(0x178);
        return {};
    }
    if (c < 0x180) {
        if (InRange(c, 0x100, 0x12F) || InRange(c, 0x132, 0x137)
            || InRange(c, 0x14A, 0x177))
            return pair(true);
        if (InRange(c, 0x139, 0x148) || InRange(c, 0x179, 0x17E))
            return pair(false);
        switch (c) {
        case 0x130: return up(0x69);  // capital I with dot above
        case 0x131: return low(0x49); // dotless i
        case 0x138: return low(0);    // kra
        case 0x149: return low(0);    // n preceded by apostrophe
        case 0x178: return up(0xFF);
        case 0x17F: return low(0x53); // long s
        default: return {};
        }
    }
    if (c >= 0x386 && c <= 0x3CE) {
        switch (c) {
        case 0x386: return up(0x3AC);
        case 0x38C: return up(0x3CC);
        case 0x38E: return up(0x3CD);
        case 0x38F: return up(0x3CE);
        case 0x390: return low(0);
        case 0x3A2: return {}; // unassigned
        case 0x3AC: return low(0x386);
        case 0x3B0: return low(0);
        case 0x3C2: return low(0x3A3); // final sigma
        case 0x3CC: return low(0x38C);
        case 0x3CD: return low(0x38E);
        case 0x3CE: return low(0x38F);
        default: break;
        }
        if (c >= 0x388 && c <= 0x38A)
            return up(c + 0x25);
        if (c >= 0x391 && c <= 0x3AB)
            return up(c + 0x20);
        if (c >= 0x3AD && c <= 0x3AF)
            return low(c - 0x25);
        if (c >= 0x3B1 && c <= 0x3CB)
            return low(c - 0x20);
        return {};
    }
    if (c >= 0x400 && c <= 0x4FF) {
        if (c <= 0x40F)
            return up(c + 0x50);
        if (c <= 0x42F)
            return up(c + 0x20);
        if (c <= 0x44F)
            return low(c - 0x20);
        if (c <= 0x45F)
            return low(c - 0x50);
        if (InRange(c, 0x460, 0x481) || InRange(c, 0x48A, 0x4BF)
            || InRange(c, 0x4D0, 0x4FF))
            return pair(true);
        if (InRange(c, 0x4C1, 0x4CE))
            return pair(false);
        if (c == 0x4C0)
            return up(0x4CF);
        if (c == 0x4CF)
            return low(0x4C0);
        return {};
    }
    return {};
}

bool IsUpper(char32_t c) { return Classify(c).upper; }
bool IsLower(char32_t c) { return Classify(c).lower; }

char32_t ToUpper(char32_t c)
{
    const CaseInfo info = Classify(c);
    return info.lower && info.other != 0 ? info.other : c;
}

char32_t ToLower(char32_t c)
{
    const CaseInfo info = Classify(c);
    return info.upper && info.other != 0 ? info.other : c;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// The two word tables, in the order in which they are applied.

struct NumberWord {
    std::string_view word;
    std::string_view digit;
};

constexpr std::array<NumberWord, 10> NumberWords{{
    {"Zero", "0"}, {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"},
    {"Five", "5"}, {"Six", "6"}, {"Seven", "7"}, {"Eight", "8"}, {"Nine", "9"},
}};

struct GreekLetter {
    std::string_view name;
    char32_t capital;
    char32_t small;
};

constexpr std::array<GreekLetter, 12> GreekLetters{{
    {"Alpha", U'\u0391', U'\u03B1'},  {"Beta", U'\u0392', U'\u03B2'},
    {"Gamma", U'\u0393', U'\u03B3'},  {"Delta", U'\u0394', U'\u03B4'},
    {"Eta", U'\u0397', U'\u03B7'},    {"Theta", U'\u0398', U'\u03B8'},
    {"Lambda", U'\u039B', U'\u03BB'}, {"Mu", U'\u039C', U'\u03BC'},
    {"Tau", U'\u03A4', U'\u03C4'},    {"Chi", U'\u03A7', U'\u03C7'},
    {"Psi", U'\u03A8', U'\u03C8'},    {"Omega", U'\u03A9', U'\u03C9'},
}};

// A word stands alone when it starts the text or follows a blank, and ends the
// text or is followed by a blank, a digit or an upper-case letter (the start of
// the next Pascal-case word). So "Mu" in "Multiplicity" and "Eta" in "Beta"
// stay as they are.
bool EndsWord(const std::string& text, std::size_t end)
{
    if (end == text.size())
        return true;
    char32_t next = 0;
    SequenceLength(text, end, next);
    return next == U' ' || IsDigit(next) || IsUpper(next);
}

// Replaces every whole-word occurrence of `word` by `replacement`, scanning
// from the left and continuing after each replacement.
void ReplaceWholeWords(std::string& text, std::string_view word, std::string_view replacement)
{
    for (std::size_t j = 0; j + word.size() <= text.size();) {
        const bool match = text.compare(j, word.size(), word) == 0
                           && (j == 0 || text[j - 1] == ' ')
                           && EndsWord(text, j + word.size());
        if (match) {
            text.replace(j, word.size(), replacement);
            j += replacement.size();
        } else {
            ++j;
        }
    }
}

} // namespace

std::string TextServices::FirstLetterToUpper(std::string_view text) const
{
    if (text.empty())
        return std::string(text);
    char32_t first = 0;
    const std::size_t length = SequenceLength(text, 0, first);
    if (!IsLower(first))
        return std::string(text);
    std::string out;
    AppendUtf8(out, ToUpper(first));
    out += text.substr(length);
    return out;
}

std::string TextServices::FirstLetterToUpperStric(std::string_view text) const
{
    const std::vector<Character> characters = Decode(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const char32_t c = characters[k].code;
        if (k == 0)
            AppendCharacter(out, characters[k], IsLower(c) ? ToUpper(c) : c);
        else
            AppendCharacter(out, characters[k], IsUpper(c) ? ToLower(c) : c);
    }
    return out;
}

std::string TextServices::CamelCaseToWithSpace(std::string_view text) const
{
    const std::vector<Character> characters = Decode(text);
    if (characters.size() < 2)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t k = 0; k < characters.size(); ++k) {
        // The last character is never examined itself.
        if (k != 0 && k + 1 < characters.size() && IsUpper(characters[k].code)
            && !IsUpper(characters[k + 1].code))
            out += ' ';
        out += characters[k].bytes;
    }
    return out;
}

std::string TextServices::TextToNumberBetweenSpaces(std::string_view text) const
{
    std::string out(text);
    for (const NumberWord& row : NumberWords)
        ReplaceWholeWords(out, row.word, row.digit);
    return out;
}

std::string TextServices::TextToGreekBetweenSpaces(std::string_view text, bool capital) const
{
    std::string out(text);
    for (const GreekLetter& row : GreekLetters) {
        if (out.find(row.name) == std::string::npos)
            continue;
        std::string letter;
        AppendUtf8(letter, capital ? row.capital : row.small);
        ReplaceWholeWords(out, row.name, letter);
    }
    return out;
}

std::string TextServices::RemoveSpaceBetweenNumberGreek(std::string_view text) const
{
    std::vector<Character> characters = Decode(text);
    std::size_t i = 0;
    while (i + 1 < characters.size()) {
        const char32_t c = characters[i].code;
        const bool digit = IsDigit(c);
        const bool greek = IsGreek(c);
        if ((digit || greek) && characters[i + 1].code == U' ') {
            std::size_t after = i + 1;
            while (after < characters.size() && characters[after].code == U' ')
                ++after;
            if (after < characters.size()) {
                const char32_t next = characters[after].code;
                if ((digit && IsGreek(next)) || (greek && IsDigit(next))) {
                    characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                     characters.begin() + static_cast<std::ptrdiff_t>(after));
                    continue; // position i is examined again
                }
            }
        }
        ++i;
    }
    std::string out;
    out.reserve(text.size());
    for (const Character& character : characters)
        out += character.bytes;
    return out;
}

bool TextServices::IsGreek(char32_t character) const
{
    for (const GreekLetter& row : GreekLetters)
        if (character == row.capital || character == row.small)
            return true;
    return false;
}

} // namespace Plinthos::Text
