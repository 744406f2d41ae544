#pragma once
// The compiled-in table of the 530 space-group settings, in International Tables Vol. B
// order (number 1 to 230, the settings of one number together). Constant data, complete
// before the program starts and never changed: any thread reads it without a lock.

#include "spacegroups/SpaceGroupInfo.h"

#include <cstdint>
#include <span>

namespace Dovrakel::Crystallography {

class Symbols {
public:
    static constexpr std::int32_t Count = 530;

    // Every row in index order; row i has Index i.
    static std::span<const SpaceGroupInfo> Table() noexcept;

    // A copy of row index (0..Count-1); any other index is a programming fault and throws
    // std::out_of_range.
    static SpaceGroupInfo Row(std::int32_t index);
};

}  // namespace Dovrakel::Crystallography
