#pragma once
// Uncertainty of any quantity that a caller computes from several expression
// nodes: each node with an uncertainty is displaced forward and backward, the
// quantity recomputed, and the contributions added in quadrature (central
// differences, correlations ignored):
//   ESD(f)^2 = sum over the nodes s of ((f(s + h) - f(s - h)) / 2h * ESD(s))^2

#include <functional>
#include <vector>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class NodeMethods {
public:
    NodeMethods() = delete;

    // Uncertainty of the value of f, which reads the nodes of A and B (either
    // may be null; null entries are skipped) through the objects that use
    // them. f is called once first; its result is not used.
    static double CalculeESD(const std::function<double()>& f, const CarrierToCalcule* data,
                             const CarrierReflection* reflection, const CarrierAlias* point,
                             const std::vector<Node*>* nodesA, const std::vector<Node*>* nodesB);

    // One node's squared contribution; the node is left undisplaced and
    // pre-calculated.
    static double CalculeESDOneNode(const std::function<double()>& f, const CarrierToCalcule* data,
                                    const CarrierReflection* reflection, const CarrierAlias* point, Node& node);
};

}  // namespace Dovrakel::Math::Nodes
