#pragma once
// The function names of the expression language and the node kind each makes.

#include <memory>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class FunctionTable {
public:
    FunctionTable() = delete;

    // The node for an upper-cased function name, on the run state; null for a
    // name not in the table. The twelve one-argument functions parse their
    // argument text as one expression, the nine list functions (NodeList)
    // read an argument list; both through their Process.
    static std::unique_ptr<Node> Create(std::string_view upperName, IPoolNode* pools);
};

}  // namespace Dovrakel::Math::Nodes
