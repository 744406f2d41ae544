#pragma once
// SEAM: the set of symmetrised spherical harmonics as far as the surface
// results records hold one: its index list, its symmetry codes and the order
// reached. The harmonics themselves (indexing by Laue class, evaluation) come
// with the preferred-orientation work, which replaces this header.

#include <cstdint>
#include <vector>

namespace Dovrakel::Objects::Diffraction {

struct SHJarvinen {
    // One harmonic: order l, index m and the cosine (true) or sine kind.
    struct Index {
        std::int32_t L = 0;
        std::int32_t M = 0;
        bool Cosine = true;
    };

    std::vector<Index> Indexes;  // empty for a new set
    std::uint8_t LaueCode = 0;
    std::uint8_t LatticeCode = 0;
    std::uint8_t AxisCode = 0;
    std::int32_t Order = -1;  // -1: not indexed
};

}  // namespace Dovrakel::Objects::Diffraction
