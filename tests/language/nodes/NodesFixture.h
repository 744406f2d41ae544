#pragma once
// A fresh run state per test, and identifier makers that stand in for the
// variable references: X reads the abscissa of the point context.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "language/CarrierAlias.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "language/nodes/PendingVariableAlias.h"

namespace NodesTest {

using Dovrakel::Math::CarrierAlias;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Nodes::IPoolNode;
using Dovrakel::Math::Nodes::Node;

using Plinthos::NaN;

class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

// The abscissa of the point context, NaN without one.
class AbscissaX final : public Node {
public:
    using Node::Node;
    std::string_view GetTypeName() const override { return "VariableAlias"; }
    bool get_IsXDependent() const override { return true; }
    double GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias* point) override
    {
        return point != nullptr ? point->X : NaN;
    }
};

inline std::unique_ptr<Node> MakeWithAbscissa(const std::string& identifier, int32_t line, IPoolNode* pools,
                                              std::optional<int32_t> index)
{
    if (identifier == "X" && !index) return std::make_unique<AbscissaX>(pools);
    return std::make_unique<Dovrakel::Math::Nodes::PendingVariableAlias>(identifier, line, pools, index);
}

class NodesFixture : public ::testing::Test {
protected:
    NodesFixture()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>())
    {
        Dovrakel::Math::Nodes::SetVariableAliasMaker(&MakeWithAbscissa);
    }
    ~NodesFixture() override { Dovrakel::Math::Nodes::SetVariableAliasMaker(nullptr); }

    // A root node that has parsed `text` on line 7.
    std::unique_ptr<Node> Parse(const std::string& text)
    {
        auto root = std::make_unique<Node>(&pools);
        root->Process(text, 7);
        return root;
    }

    Dovrakel::Pools pools;
};

}  // namespace NodesTest
