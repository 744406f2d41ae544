/*
 * Finds how far a caller's quantity moves when its nodes are displaced one at a time. CalculeESD
 * picks the nodes that matter and sums the squares CalculeESDOneNode returns, taking the root once
 * at the end. f takes no arguments and sees a displacement only through the nodes' own state, so
 * each node is restored before the next one moves.
 */
#include "language/nodes/NodeMethods.h"

#include <cmath>

namespace Dovrakel::Math::Nodes {

double NodeMethods::CalculeESD(const std::function<double()>& f, const CarrierToCalcule* data,
                               const CarrierReflection* reflection, const CarrierAlias* point,
                               const std::vector<Node*>* nodesA, const std::vector<Node*>* nodesB)
{
    f();
    double sum = 0.0;
    for (const std::vector<Node*>* nodes : {nodesB, nodesA}) {
        if (nodes == nullptr) continue;
        for (Node* node : *nodes) {
            if (node == nullptr) continue;
            const double esd = node->get_ESD();
            // A zero would add nothing, and a NaN would make the whole sum NaN.
            if (esd == 0.0 || std::isnan(esd)) continue;
            sum += CalculeESDOneNode(f, data, reflection, point, *node);
        }
    }
    return std::sqrt(sum);
}

double NodeMethods::CalculeESDOneNode(const std::function<double()>& f, const CarrierToCalcule* data,
                                      const CarrierReflection* reflection, const CarrierAlias* point, Node& node)
{
    node.BeforeCalculeDerivative(data, reflection, point, false);
    node.PreCalculeNode();
    const double forward = f();
    // The backward step is chosen while the node is still displaced forward.
    node.BeforeCalculeDerivative(data, reflection, point, true);
    node.PreCalculeNode();
    const double backward = f();
    // Clearing the flag alone is not enough: the node was last pre-calculated while displaced, so
    // it is pre-calculated again.
    node.InDerivative = false;
    node.PreCalculeNode();
    // For f = s*s at s = 3, step 0.5 and ESD 0.2: (12.25 - 6.25) / 1 * 0.2 = 1.2, returned as
    // 1.44. Squaring makes the sign of Delta irrelevant.
    const double slope = (forward - backward) / (2.0 * node.Delta) * node.get_ESD();
    return slope * slope;
}

}  // namespace Dovrakel::Math::Nodes
