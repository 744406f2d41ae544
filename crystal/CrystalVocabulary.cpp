/*
 * Maps space-group numbers and symbols to Laue codes, and codes back to text, through constant
 * tables whose positions are the enum values. A number is placed by the upper bounds of
 * consecutive ranges, a text by exact comparison with upper-case symbols. Codes used here as an
 * index or handed out as one are range-checked first, so a value cast from outside its enum gives
 * a fallback.
 */
#include "crystal/CrystalVocabulary.h"

#include "foundation/TextServices.h"
#include "language/math/DiffractionMethods.h"
#include "language/objects/WordText.h"

#include <array>

namespace Dovrakel::Crystallography::SGMethods {
namespace {

// The last space-group number of each Laue class, in code order.
constexpr std::array<std::uint8_t, LaueClassCount> LastNumberOfLaue = {
    /*-1*/ 2, /*2/m*/ 15, /*mmm*/ 74, /*4/m*/ 88, /*4/mmm*/ 142, /*-3*/ 148,
    /*-3m*/ 167, /*6/m*/ 176, /*6/mmm*/ 194, /*m-3*/ 206, /*m-3m*/ 230};

// The symbols as the cell's parameter text is compared with them (upper case).
constexpr std::array<std::string_view, LaueClassCount> UpperLaueSymbols = {
    "-1", "2/M", "MMM", "4/M", "4/MMM", "-3", "-3M", "6/M", "6/MMM", "M-3", "M-3M"};

// Indexed by the LatticeSystem value, so the order must follow that enum.
constexpr std::array<std::string_view, LatticeSystemCount> LatticeTexts = {
    /*0*/ "Cubic", /*1*/ "Hexagonal", /*2*/ "Tetragonal", /*3*/ "Rhombohedral",
    /*4*/ "Orthorhombic", /*5*/ "Monoclinic", /*6*/ "Triclinic"};

}  // namespace

std::optional<LaueClass> GetLaue(std::uint8_t number)
{
    if (number == 0) return std::nullopt;
    // The bounds ascend, so the first one not below the number marks its class: 75 passes 2, 15
    // and 74 and stops at 88, code 3 (4/m).
    for (std::uint8_t code = 0; code < LaueClassCount; ++code) {
        if (number <= LastNumberOfLaue[code]) return static_cast<LaueClass>(code);
    }
    return std::nullopt;
}

std::optional<LaueClass> GetLaue(std::string_view text)
{
    const std::string upper = Objects::ToUpperAscii(text);
    for (std::uint8_t code = 0; code < LaueClassCount; ++code) {
        if (upper == UpperLaueSymbols[code]) return static_cast<LaueClass>(code);
    }
    return std::nullopt;
}

std::optional<std::string_view> GetLaueString(LaueClass laue)
{
    return Math::DiffractionMethods::GetLaueString(static_cast<std::uint8_t>(laue));
}

std::uint8_t GetLaueIndex(LaueClass laue)
{
    const auto code = static_cast<std::uint8_t>(laue);
    return code < LaueClassCount ? code : 255;
}

std::string_view GetLatticeString(LatticeSystem lattice)
{
    const auto code = static_cast<std::uint8_t>(lattice);
    return code < LatticeSystemCount ? LatticeTexts[code] : "Unknown";
}

}  // namespace Dovrakel::Crystallography::SGMethods

namespace Dovrakel::Crystallography {

std::string ToString(const SpaceGroupInfo& info)
{
    // Works on a copy and lowers ASCII letters only, whatever the locale: "P 1 21/C 1" becomes "p
    // 1 21/c 1" before its first letter is raised again.
    std::string lower(info.HermannMauguin);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::to_string(info.Number) + " - " + Plinthos::Text::TextServices().FirstLetterToUpper(lower);
}

}  // namespace Dovrakel::Crystallography
