#include "data/DataPoints.h"

namespace Dovrakel::Objects::Data {

Segments ZeroSegments(const Segments& shape)
{
    Segments zero(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) zero[i].assign(shape[i].size(), 0.0);
    return zero;
}

bool KeepsScratch(const Segments& shape)
{
    std::size_t points = 0;
    for (const auto& segment : shape) points += segment.size();
    return points <= KeptScratchPoints;
}

}  // namespace Dovrakel::Objects::Data
