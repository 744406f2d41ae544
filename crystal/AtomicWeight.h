#pragma once
// The compiled-in element table: symbol, name, atomic weight with its uncertainty
// and electronegativity of the 118 elements, H to Og, by atomic number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Dovrakel::Objects::Atoms {

// One element. The numeric columns are single precision on purpose: every reader
// widens them to double, so iron weighs 55.845001220703125 in every cell mass.
struct AtomicWeightInfo {
    std::string_view Symbol;        // usual capitalisation: "H", "He", "Fe"
    std::string_view Name;          // English name
    float Weight = 0.0f;            // g/mol; a long-lived isotope's mass number where no standard weight exists
    float WeightUncertainty = 0.0f; // absolute; 0 where none is given
    float Electronegativity = 0.0f; // Pauling; 0 where none is given
    std::int16_t Z = 0;             // atomic number
};

class AtomicWeight {
public:
    AtomicWeight() = delete;

    static constexpr std::size_t Count = 118;

    // The rows in order of atomic number: the element of atomic number Z is row Z - 1.
    // Constant-initialised, read without locks.
    static const std::array<AtomicWeightInfo, Count>& AtomicWeightInfos();

    // The atomic number of the element whose symbol equals the text, both upper-cased
    // (ASCII); nothing for a text that is no symbol ("D", "Fe3+", "").
    static std::optional<std::int16_t> FindZ(std::string_view symbol);
};

}  // namespace Dovrakel::Objects::Atoms
