#pragma once
// One row of the space-group table: a setting's key, symbols, lattice-system code, centro flag
// and Wyckoff positions. A value type; copies share the table's strings and position array.

#include "spacegroups/WyckoffInfo.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Dovrakel::Crystallography {

struct SpaceGroupInfo {
    // The empty record: no space group (Number 0, Index -1, empty strings and positions).
    constexpr SpaceGroupInfo() noexcept = default;

    // Stores its arguments unchanged. The views must outlive the row; the table's rows view
    // static storage.
    constexpr SpaceGroupInfo(std::int32_t index, std::uint8_t number, std::string_view key,
                             std::string_view hermannMauguin, std::string_view hall,
                             std::uint8_t latticeSystem, std::uint8_t centro,
                             std::span<const Objects::Atoms::WyckoffInfo> wyckoff) noexcept
        : Index(index), Number(number), Key(key), HermannMauguin(hermannMauguin), Hall(hall),
          LatticeSystem(latticeSystem), Centro(centro), Wyckoff(wyckoff) {}

    std::int32_t Index = -1;          // place in the table, 0..529
    std::uint8_t Number = 0;          // International Tables number 1..230; 0 = not found
    std::string_view Key;             // "14:B1", "68:1BA-C", "166:H", "230", ...
    std::string_view HermannMauguin;  // upper case, blank-separated ("P 1 21/C 1", "R -3 M:H")
    std::string_view Hall;            // upper-case Hall (1981) symbol ("-P 2YBC", "-R 3 2\"")
    std::uint8_t LatticeSystem = 0;   // 0 Cubic .. 6 Triclinic
    std::uint8_t Centro = 0;          // 1 when the Hall symbol begins with "-"
    std::span<const Objects::Atoms::WyckoffInfo> Wyckoff;  // general position first, "a" last
};

}  // namespace Dovrakel::Crystallography
