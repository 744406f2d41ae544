/*
 * Routes the making of identifier nodes through one replaceable function pointer. The pointer
 * starts at MakePending and is never null, so parsing works before any maker is installed.
 * Changing it affects later calls only; nodes already built stay as they are.
 */
#include "language/nodes/PendingVariableAlias.h"

#include <atomic>
#include <limits>

namespace Dovrakel::Math::Nodes {

namespace {

std::unique_ptr<Node> MakePending(const std::string& identifier, int32_t line, IPoolNode* pools,
                                  std::optional<int32_t> arrayIndex)
{
    return std::make_unique<PendingVariableAlias>(identifier, line, pools, arrayIndex);
}

std::atomic<VariableAliasMaker> maker{&MakePending};

}  // namespace

void SetVariableAliasMaker(VariableAliasMaker value)
{
    // The release store pairs with the acquire load in MakeVariableAlias: a thread that sees the
    // new maker also sees what was written before its installation.
    maker.store(value != nullptr ? value : &MakePending, std::memory_order_release);
}

std::unique_ptr<Node> MakeVariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools,
                                        std::optional<int32_t> arrayIndex)
{
    return maker.load(std::memory_order_acquire)(identifier, line, pools, arrayIndex);
}

PendingVariableAlias::PendingVariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools,
                                           std::optional<int32_t> arrayIndex)
    : Node(pools), Identifier(identifier), ArrayIndex(arrayIndex)
{
    Line = line;
}

std::string_view PendingVariableAlias::GetTypeName() const { return "VariableAlias"; }

double PendingVariableAlias::GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*)
{
    // NaN carries through +, -, * and /, but std::pow gives 1 for a NaN base with exponent 0.
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace Dovrakel::Math::Nodes
