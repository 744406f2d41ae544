#pragma once
// Test helper: writes a token list back in the table's notation, one text per token byte
// ("-y+1/4" for minus, y, plus, f1b4), so expected rows can be written as printed.

#include "spacegroups/WyckoffInfo.h"

#include <cstdint>
#include <string>

namespace Dovrakel::Tests {

inline std::string TokenText(const Objects::Atoms::WyckoffInfo::TokenList& list) {
    // Indexed by the token's byte value: x 0 ... f7b8 18.
    static const char* const text[] = {"x",   "y",   "z",   "-",   "+",   "*",   "0",
                                       "2",   "1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                       "5/6", "1/8", "3/8", "5/8", "7/8"};
    std::string out;
    for (auto token : list) {
        const auto value = static_cast<std::uint8_t>(token);
        out += value < std::size(text) ? text[value] : "?";
    }
    return out;
}

inline std::string LetterText(char16_t letter) {
    return letter < 128 ? std::string(1, static_cast<char>(letter)) : std::string("?");
}

}  // namespace Dovrakel::Tests
