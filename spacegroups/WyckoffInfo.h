#pragma once
// One Wyckoff position of a space-group setting: letter, multiplicity, site symmetry and the
// representative point, each coordinate a short token list in the free parameters x, y, z.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace Dovrakel::Objects::Atoms {

class WyckoffInfo {
public:
    // One token of a coordinate list; the byte values are part of the table's coding.
    enum class WyckPosOper : std::uint8_t {
        x = 0, y = 1, z = 2,                   // operands: the atom's coordinates
        minus = 3, plus = 4, mult = 5,         // operators, applied to the next operand
        f0 = 6, f2 = 7, f1b2 = 8, f1b3 = 9, f2b3 = 10, f1b4 = 11, f3b4 = 12,
        f1b6 = 13, f5b6 = 14, f1b8 = 15, f3b8 = 16, f5b8 = 17, f7b8 = 18,  // constant operands
    };

    // A coordinate's token list, read left to right; at most four tokens ("-y+1/4").
    class TokenList {
    public:
        static constexpr std::size_t Capacity = 4;

        constexpr TokenList() = default;
        // A fifth token is a programming fault (at compile time, a build error).
        constexpr void push_back(WyckPosOper token) {
            if (size_ == Capacity) throw std::length_error("coordinate token list holds at most four tokens");
            tokens_[size_++] = token;
        }

        constexpr std::size_t size() const noexcept { return size_; }
        constexpr bool empty() const noexcept { return size_ == 0; }
        constexpr WyckPosOper operator[](std::size_t i) const noexcept { return tokens_[i]; }
        constexpr const WyckPosOper* begin() const noexcept { return tokens_.data(); }
        constexpr const WyckPosOper* end() const noexcept { return tokens_.data() + size_; }
        constexpr operator std::span<const WyckPosOper>() const& noexcept { return {begin(), size_}; }
        operator std::span<const WyckPosOper>() const&& = delete;  // would dangle

    private:
        std::array<WyckPosOper, Capacity> tokens_{};
        std::uint8_t size_ = 0;
    };

    constexpr WyckoffInfo(char16_t letter, std::uint8_t multiplicity, std::string_view siteSymmetry,
                          TokenList x, TokenList y, TokenList z) noexcept
        : Letter(letter), Multiplicity(multiplicity), SiteSymmetry(siteSymmetry), X(x), Y(y), Z(z) {}

    char16_t Letter;              // 'a' to 'z'; '@' for the 27th position (number 47)
    std::uint8_t Multiplicity;    // equivalent points in the conventional cell, centring included
    std::string_view SiteSymmetry;  // orientation-free point-group symbol ("-42m", "3m", ...)
    TokenList X;
    TokenList Y;
    TokenList Z;
};

using WyckPosOper = WyckoffInfo::WyckPosOper;

}  // namespace Dovrakel::Objects::Atoms
