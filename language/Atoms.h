// Keywords of the X-ray scattering species by which a script declares an atom
// (element symbols such as FE, ions such as FE3+), for the syntax messages:
// an atom keyword is answered with the statement forms of AtomSymbol.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace Dovrakel::Basic {

class Atoms {
public:
    static constexpr std::size_t NeutralCount = 101;  // H, D, T, HISO, then HE to CF
    static constexpr std::size_t KeyCount = 217;      // then the ions and valence species

    // Upper-case keywords in order: the neutral species by atomic number, then
    // the ions and valence species (CVAL, SIVAL) in order of their elements.
    static const std::array<std::string_view, KeyCount>& ScatteringKeys();
};

}  // namespace Dovrakel::Basic
