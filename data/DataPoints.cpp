/*
 * Helpers that shape, compare and size up the per-file arrays of points.
 */
#include "data/DataPoints.h"

#include <cstring>

namespace Dovrakel::Objects::Data {

Segments ZeroSegments(const Segments& shape)
{
    Segments zero(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) zero[i].assign(shape[i].size(), 0.0);
    return zero;
}

bool SameBits(const Segments& a, const Segments& b)
{
    if (a.size() != b.size()) return false;
    // Sizes are compared first so that memcmp stays within both arrays; empty segments skip it, as
    // their data pointer may be null.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(double)) != 0))
            return false;
    return true;
}

bool KeepsScratch(const Segments& shape)
{
    std::size_t points = 0;
    for (const auto& segment : shape) points += segment.size();
    // The total over all segments counts, limit included: 131072 points are kept, 131073 are not.
    return points <= KeptScratchPoints;
}

}  // namespace Dovrakel::Objects::Data
