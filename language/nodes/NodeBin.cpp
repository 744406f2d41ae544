/*
 * Carries out the tree walks and the evaluation of an operator with two operands, leaving the
 * arithmetic to Operate. Each walk visits Left before Right, which keeps variables and uncertainty
 * sources in the order of the text. Pre-calculation refreshes the operands and then this node's
 * cache, which GetValue consults first. Either operand may be missing; the node then evaluates to
 * NaN.
 */
#include "language/nodes/NodeBin.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {
using Plinthos::NaN;
}

NodeBin::NodeBin(IPoolNode* pools) : Node(pools) {}

std::string_view NodeBin::GetTypeName() const { return "NodeBin"; }

// Generates one override per context flag; Right is not asked once Left has answered true.
#define DOVRAKEL_NODEBIN_FLAG(name) \
    bool NodeBin::name() const { return (Left && Left->name()) || (Right && Right->name()); }
DOVRAKEL_NODEBIN_FLAG(get_IsExpDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsXPeakDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsDReflectionDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsIPeakDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsXDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsHKLDependent)
DOVRAKEL_NODEBIN_FLAG(get_IsFwhmDependent)
#undef DOVRAKEL_NODEBIN_FLAG

void NodeBin::PreCalculeNode()
{
    if (Left) Left->PreCalculeNode();
    if (Right) Right->PreCalculeNode();
    // Cleared after the operands are refreshed and before GetValue runs, since GetValue would
    // return an old number unchanged. A context-dependent node stays NaN and is evaluated on each
    // call.
    Value = NaN;
    if (!get_IsInternalDependent()) Value = GetValue(nullptr, nullptr, nullptr);
}

double NodeBin::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                         const CarrierAlias* point)
{
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    if (!Left || !Right) return NaN;
    // Both operands are evaluated once: the NaN test below reuses them, so an
    // operand that draws random numbers is not drawn again.
    const double left = Left->GetValue(data, reflection, point);
    const double right = Right->GetValue(data, reflection, point);
    const double r = Operate(left, right);
    if (!std::isnan(r)) return r;
    // A NaN operand has its cause further down, so only a NaN produced by the operator itself is
    // recorded, such as infinity minus infinity.
    if (std::isnan(left) || std::isnan(right)) return NaN;
    const std::string name(GetTypeName());
    // Borrowed pointers; Left and Right keep ownership.
    const std::vector<Node*> operands{Left.get(), Right.get()};
    Pools->AddErrorNode(TerminalLevel, Line, 2210, name, "The operation " + name + " returns NaN.", &operands,
                        false);
    return NaN;
}

void NodeBin::ClearDependence()
{
    if (IsRunCancelled()) return;
    VariablesDependet.reset();
    if (Left) Left->ClearDependence();
    if (Right) Right->ClearDependence();
}

void NodeBin::ProcessDependence()
{
    // A cancelled run keeps the previous list untouched.
    if (IsRunCancelled()) return;
    // A fresh list: the previous one may be shared with the root above.
    auto list = std::make_shared<VariableList>();
    VariablesDependet = list;
    if (Left) {
        Left->ProcessDependence();
        // Entries are appended without removing repeats, so a variable found in both operands
        // appears twice.
        if (Left->VariablesDependet) list->insert(list->end(), Left->VariablesDependet->begin(), Left->VariablesDependet->end());
    }
    // A cancellation during the Left walk leaves a list that holds Left's variables only.
    if (IsRunCancelled()) return;
    if (Right) {
        Right->ProcessDependence();
        if (Right->VariablesDependet)
            list->insert(list->end(), Right->VariablesDependet->begin(), Right->VariablesDependet->end());
    }
}

void NodeBin::GetNodeWithESD(NodeQueue& queue)
{
    if (Left) Left->GetNodeWithESD(queue);
    if (Right) Right->GetNodeWithESD(queue);
}

void NodeBin::CleanESD()
{
    if (Left) Left->CleanESD();
    if (Right) Right->CleanESD();
    // The operands are reset first, then this node's uncertainty is marked as not known.
    ESD = NaN;
}

void NodeBin::VerifyVariableAlias()
{
    if (Left) Left->VerifyVariableAlias();
    if (Right) Right->VerifyVariableAlias();
}

}  // namespace Dovrakel::Math::Nodes
