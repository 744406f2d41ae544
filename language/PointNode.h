#pragma once
// A pair of expression nodes with the pair of values they gave: the form in which
// a script object hands two related quantities (such as f' and f'') to a record.

#include <optional>

#include "language/CarrierToCalcule.h"

namespace Dovrakel::Math {

namespace Nodes {
class Node;
}

// The nodes belong to the script object that declared them; each may be absent, and
// Values stays absent until the pair is first set. A new PointNode holds nothing.
struct PointNode {
    Nodes::Node* X = nullptr;
    Nodes::Node* Y = nullptr;
    std::optional<Point> Values;
};

}  // namespace Dovrakel::Math
