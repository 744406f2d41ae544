#pragma once
// Compile-time reading of the coordinate notation of the generated space-group table:
// "x", "-1/4", "-y+1/4", "1/2-x", "2*x", "" (empty). One character or fraction per token.

#include "spacegroups/WyckoffInfo.h"

#include <string_view>

namespace Dovrakel::Objects::Atoms {

// Turns the text of one coordinate into its tokens. Only evaluated at compile time: a text
// outside the notation, or of more than four tokens, reaches a throw and fails the build.
consteval WyckoffInfo::TokenList ParseTokens(std::string_view text) {
    using Op = WyckPosOper;
    struct Constant {
        std::string_view text;
        Op token;
    };
    constexpr Constant constants[] = {
        {"0", Op::f0}, {"2", Op::f2}, {"1/2", Op::f1b2}, {"1/3", Op::f1b3}, {"2/3", Op::f2b3},
        {"1/4", Op::f1b4}, {"3/4", Op::f3b4}, {"1/6", Op::f1b6}, {"5/6", Op::f5b6},
        {"1/8", Op::f1b8}, {"3/8", Op::f3b8}, {"5/8", Op::f5b8}, {"7/8", Op::f7b8},
    };
    WyckoffInfo::TokenList list;
    std::size_t i = 0;
    while (i < text.size()) {
        if (list.size() == WyckoffInfo::TokenList::Capacity) throw "coordinate of more than four tokens";
        const char c = text[i];
        if (c == 'x' || c == 'y' || c == 'z' || c == '-' || c == '+' || c == '*') {
            list.push_back(c == 'x'   ? Op::x
                           : c == 'y' ? Op::y
                           : c == 'z' ? Op::z
                           : c == '-' ? Op::minus
                           : c == '+' ? Op::plus
                                      : Op::mult);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '/')) ++end;
        const std::string_view number = text.substr(i, end - i);
        bool found = false;
        for (const Constant& k : constants) {
            if (k.text == number) {
                list.push_back(k.token);
                found = true;
            }
        }
        if (!found) throw "unknown constant in a coordinate";
        i = end;
    }
    return list;
}

}  // namespace Dovrakel::Objects::Atoms
