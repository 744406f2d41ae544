#pragma once
// A parenthesised group: parses the text inside the parentheses into Child
// (with the parser of the plain node, so its errors name "Parenthesis" and the
// text of the group) and answers its child's value.

#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class Parenthesis final : public Node {
public:
    explicit Parenthesis(IPoolNode* pools);

    std::string_view GetTypeName() const override;

    // The cached value, else the child's value (NaN without child); never adds Delta.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
};

}  // namespace Dovrakel::Math::Nodes
