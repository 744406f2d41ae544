#pragma once
// A bound of a numeric property as a class's syntax table gives it.

#include <optional>

namespace Dovrakel::Objects {

// No number leaves the property unbounded on that side; a number other than
// the current bound replaces it together with its inclusion.
template <class T>
void TakeTableBound(const std::optional<T>& number, T unbounded, T& bound, bool& isInclusive, bool inclusive)
{
    if (!number) {
        bound = unbounded;
        return;
    }
    if (*number != bound) {
        bound = *number;
        isInclusive = inclusive;
    }
}

}  // namespace Dovrakel::Objects
