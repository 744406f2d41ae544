/*
 * Gives checked access to single rows: an index below 0 or from 530 up throws before the table is
 * read.
 */
#include "spacegroups/Symbols.h"

#include <stdexcept>
#include <string>

namespace Dovrakel::Crystallography {

SpaceGroupInfo Symbols::Row(std::int32_t index) {
    if (index < 0 || index >= Count) {
        throw std::out_of_range("space-group table has no row " + std::to_string(index));
    }
    return Table()[static_cast<std::size_t>(index)];
}

}  // namespace Dovrakel::Crystallography
