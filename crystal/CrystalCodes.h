#pragma once
// The byte codes of the crystal model: lattice systems, Laue classes and lattice indices.
// This header owns their numbering; the formula classes below the crystal layer repeat the
// numbering (language/math/CrystalCodes.h) and the asserts at the end keep the two equal.

#include "language/math/CrystalCodes.h"

#include <cstdint>
#include <type_traits>

namespace Dovrakel::Crystallography {

// Lattice system, as stored in a space-group row and selecting the lattice class.
enum class LatticeSystem : std::uint8_t {
    Cubic = 0,
    Hexagonal = 1,     // trigonal and hexagonal groups on hexagonal axes (":H" settings too)
    Tetragonal = 2,
    Rhombohedral = 3,  // only the ":R" settings of the seven rhombohedral groups
    Orthorhombic = 4,
    Monoclinic = 5,
    Triclinic = 6,
};
inline constexpr std::uint8_t LatticeSystemCount = 7;

// Laue class; a missing class travels as std::optional<LaueClass>.
enum class LaueClass : std::uint8_t {
    Minus1 = 0,    // "-1"     groups 1-2
    TwoM = 1,      // "2/m"    3-15
    Mmm = 2,       // "mmm"    16-74
    FourM = 3,     // "4/m"    75-88
    FourMmm = 4,   // "4/mmm"  89-142
    Minus3 = 5,    // "-3"     143-148
    Minus3M = 6,   // "-3m"    149-167
    SixM = 7,      // "6/m"    168-176
    SixMmm = 8,    // "6/mmm"  177-194
    MMinus3 = 9,   // "m-3"    195-206
    MMinus3M = 10, // "m-3m"   207-230
};
inline constexpr std::uint8_t LaueClassCount = 11;

// Lattice index handed to profile terms and spherical harmonics; its own numbering, with the
// monoclinic unique axis folded in when the lattice knows it.
enum class LatticeIndex : std::uint8_t {
    Triclinic = 0,
    Monoclinic = 1,    // monoclinic with an axis choice outside 0..2
    Orthorhombic = 2,
    Tetragonal = 3,
    Rhombohedral = 4,
    Hexagonal = 5,
    Cubic = 6,
    MonoclinicB = 10,  // monoclinic, axis choice 0 (unique axis b)
    MonoclinicC = 11,  // monoclinic, axis choice 1 (unique axis c)
    MonoclinicA = 12,  // monoclinic, axis choice 2 (unique axis a)
    Unknown = 255,
};

// The lower layer's copies of the numbering.
static_assert(std::is_same_v<std::underlying_type_t<LaueClass>, Math::LaueClassCode>);
static_assert(std::is_same_v<std::underlying_type_t<LatticeIndex>, Math::LatticeIndexCode>);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Triclinic) == Math::LatticeIndex::Triclinic);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Monoclinic) == Math::LatticeIndex::Monoclinic);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Orthorhombic) == Math::LatticeIndex::Orthorhombic);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Tetragonal) == Math::LatticeIndex::Tetragonal);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Rhombohedral) == Math::LatticeIndex::Rhombohedral);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Hexagonal) == Math::LatticeIndex::Hexagonal);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Cubic) == Math::LatticeIndex::Cubic);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::MonoclinicB) == Math::LatticeIndex::MonoclinicB);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::MonoclinicC) == Math::LatticeIndex::MonoclinicC);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::MonoclinicA) == Math::LatticeIndex::MonoclinicA);
static_assert(static_cast<Math::LatticeIndexCode>(LatticeIndex::Unknown) == Math::LatticeIndex::Unknown);

}  // namespace Dovrakel::Crystallography
