#pragma once
// Translations between the crystal codes, space-group numbers and their texts, and the
// readable form of a space-group row. Stateless; any thread may call them.

#include "crystal/CrystalCodes.h"
#include "spacegroups/SpaceGroupInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Dovrakel::Crystallography::SGMethods {

// The Laue class of a space-group number 1..230; nothing for 0 and numbers above 230.
std::optional<LaueClass> GetLaue(std::uint8_t number);

// The Laue class whose symbol the text is, compared after upper-casing, exactly and without
// trimming ("4/mmm" and "4/MMM" give 4/mmm, " 4/mmm" nothing).
std::optional<LaueClass> GetLaue(std::string_view text);

// The symbol of a Laue class ("-1", "2/m", ..., "m-3m"); nothing for a code outside the eleven.
std::optional<std::string_view> GetLaueString(LaueClass laue);

// The Laue index of the phase carrier and the spherical harmonics: the code itself, 255 for a
// code outside the eleven.
std::uint8_t GetLaueIndex(LaueClass laue);

// "Cubic", "Hexagonal", ..., "Triclinic"; "Unknown" for a code outside the seven.
std::string_view GetLatticeString(LatticeSystem lattice);

}  // namespace Dovrakel::Crystallography::SGMethods

namespace Dovrakel::Crystallography {

// "14 - P 1 21/c 1": the number, " - " and the Hermann-Mauguin symbol in lower case with an
// upper-case first letter.
std::string ToString(const SpaceGroupInfo& info);

}  // namespace Dovrakel::Crystallography
