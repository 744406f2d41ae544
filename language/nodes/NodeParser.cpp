// The expression parser's entry into a node: Node::Process and the four steps
// of the recursive descent. PLACEHOLDER until the parser is written: the
// steps parse nothing, so every text gives a node without a tree (value NaN).
// The parser replaces this whole file.

#include <cmath>

#include "language/nodes/IPoolNode.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

void Node::Process(const std::optional<std::string>& text, int32_t line)
{
    if (!std::isnan(ESD) && GetTypeName() != "Number") ESD = std::numeric_limits<double>::quiet_NaN();
    InDerivative = false;
    if (text == Text) return;
    Line = line;
    Text = text;
    int32_t position = 0;
    Child = ProcessBin1(Text.value_or(std::string()), position);
    if (IsRunCancelled()) return;
    // The parser adds here: text left over after the expression records 1210.
}

std::unique_ptr<Node> Node::ProcessBin1(const std::string&, int32_t&) { return nullptr; }
std::unique_ptr<Node> Node::ProcessBin2(const std::string&, int32_t&) { return nullptr; }
std::unique_ptr<Node> Node::ProcessBin3(const std::string&, int32_t&) { return nullptr; }
std::unique_ptr<Node> Node::ProcessUni(const std::string&, int32_t&) { return nullptr; }

}  // namespace Dovrakel::Math::Nodes
