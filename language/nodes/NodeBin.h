#pragma once
// An operator with two operands. The operand walk (context flags, caching,
// variable dependence, uncertainty sources) lives here; the five operators
// (Operators.h) supply the arithmetic.

#include <memory>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class NodeBin : public Node {
public:
    explicit NodeBin(IPoolNode* pools);

    std::unique_ptr<Node> Left;
    std::unique_ptr<Node> Right;

    std::string_view GetTypeName() const override;

    // Left's flag or Right's; a missing operand counts false.
    bool get_IsExpDependent() const override;
    bool get_IsXPeakDependent() const override;
    bool get_IsDReflectionDependent() const override;
    bool get_IsIPeakDependent() const override;
    bool get_IsXDependent() const override;
    bool get_IsHKLDependent() const override;
    bool get_IsFwhmDependent() const override;

    void PreCalculeNode() override;

    // The cached value, else Left op Right in the same contexts. A NaN result
    // from two operands that are numbers records 2210 "The operation {0}
    // returns NaN." naming both operands; a NaN operand gives NaN silently.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;

    void ClearDependence() override;
    void ProcessDependence() override;
    void GetNodeWithESD(NodeQueue& queue) override;
    void CleanESD() override;
    void VerifyVariableAlias() override;

protected:
    virtual double Operate(double left, double right) const = 0;
};

}  // namespace Dovrakel::Math::Nodes
