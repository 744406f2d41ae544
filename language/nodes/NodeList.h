#pragma once
// A function with an argument list: FUNC(a b c). The arguments are operands of
// the expression grammar separated by blanks, each parsed into its own root
// node; an argument that needs operators stands in parentheses.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class NodeList : public Node {
public:
    explicit NodeList(IPoolNode* pools);

    // One root node per argument, in the order of the text.
    std::vector<std::unique_ptr<Node>> Arguments;

    std::string_view GetTypeName() const override;

    // True when any argument answers true.
    bool get_IsExpDependent() const override;
    bool get_IsXPeakDependent() const override;
    bool get_IsDReflectionDependent() const override;
    bool get_IsIPeakDependent() const override;
    bool get_IsXDependent() const override;
    bool get_IsHKLDependent() const override;
    bool get_IsFwhmDependent() const override;

    // Reads the argument text one operand at a time with the shared operand
    // pattern. The n-th operand re-parses into the n-th existing argument, so
    // an unchanged argument keeps its tree and caches; surplus arguments of a
    // longer previous text are dropped; then the count is checked. Text that
    // is not an operand (a quoted text, a bracketed group, an operator between
    // arguments) records 1210 "Syntax Error in {0} function: "text"" and ends
    // the reading, without a count check.
    void Process(const std::optional<std::string>& text, int32_t line) override;

    // Nothing without arguments; otherwise the arguments first, then the cache.
    void PreCalculeNode() override;

    void ClearDependence() override;
    void ProcessDependence() override;
    void GetNodeWithESD(NodeQueue& queue) override;
    void CleanESD() override;
    void VerifyVariableAlias() override;

    // The argument-count check at the end of Process; the base checks nothing.
    virtual void verifyCondictionsProcess();

protected:
    // Records `code` "Function {0} must have {count} decimal parameters"
    // unless there are exactly `count` arguments.
    void RequireArgumentCount(size_t count, int32_t code);
    // The arguments as the node list of an error report.
    std::vector<Node*> ArgumentNodes() const;
};

}  // namespace Dovrakel::Math::Nodes
