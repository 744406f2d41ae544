#include "data/DataPoints.h"

namespace Dovrakel::Objects::Data {

Segments ZeroSegments(const Segments& shape)
{
    Segments zero(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) zero[i].assign(shape[i].size(), 0.0);
    return zero;
}

}  // namespace Dovrakel::Objects::Data
