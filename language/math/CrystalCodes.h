#pragma once
// The byte codes of the Laue classes and lattice indices that the formula classes read.
// The crystal-structure code owns these vocabularies; only the numbering is repeated here.

#include <cstdint>

namespace Dovrakel::Math {

// Laue class code: 0 "-1", 1 "2/m", 2 "mmm", 3 "4/m", 4 "4/mmm", 5 "-3", 6 "-3m", 7 "6/m",
// 8 "6/mmm", 9 "m-3", 10 "m-3m".
using LaueClassCode = std::uint8_t;

// Lattice index as handed to profile terms and preferred-orientation models.
using LatticeIndexCode = std::uint8_t;

namespace LatticeIndex {
inline constexpr LatticeIndexCode Triclinic = 0;
inline constexpr LatticeIndexCode Monoclinic = 1;      // unique axis b
inline constexpr LatticeIndexCode Orthorhombic = 2;
inline constexpr LatticeIndexCode Tetragonal = 3;
inline constexpr LatticeIndexCode Rhombohedral = 4;
inline constexpr LatticeIndexCode Hexagonal = 5;
inline constexpr LatticeIndexCode Cubic = 6;
inline constexpr LatticeIndexCode MonoclinicB = 10;    // monoclinic, axis choice 0
inline constexpr LatticeIndexCode MonoclinicC = 11;    // monoclinic, axis choice 1
inline constexpr LatticeIndexCode MonoclinicA = 12;    // monoclinic, axis choice 2
inline constexpr LatticeIndexCode Unknown = 255;
} // namespace LatticeIndex

} // namespace Dovrakel::Math
