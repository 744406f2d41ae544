// Uncertainty propagation through expressions and variables: forward
// differences for an expression's own value, central differences for a
// derived quantity; every displaced node restored and every cache refreshed.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "language/CarrierAlias.h"
#include "language/nodes/NodeBin.h"
#include "language/nodes/NodeList.h"
#include "language/nodes/NodeMethods.h"
#include "tests/variables/VariableHarness.h"

namespace VariablesTest {
namespace {

using Dovrakel::Math::Nodes::NodeBin;
using Dovrakel::Math::Nodes::NodeList;
using Dovrakel::Math::Nodes::NodeMethods;

// Every node of a tree, parents first.
void Walk(Node* node, std::vector<Node*>& nodes)
{
    if (node == nullptr) return;
    nodes.push_back(node);
    Walk(node->Child.get(), nodes);
    if (auto* bin = dynamic_cast<NodeBin*>(node)) {
        Walk(bin->Left.get(), nodes);
        Walk(bin->Right.get(), nodes);
    }
    if (auto* list = dynamic_cast<NodeList*>(node))
        for (auto& argument : list->Arguments) Walk(argument.get(), nodes);
}

struct State {
    std::vector<double> Values;
    std::vector<bool> Displaced;
};

State Snapshot(Node* root)
{
    std::vector<Node*> nodes;
    Walk(root, nodes);
    State state;
    for (Node* n : nodes) {
        state.Values.push_back(n->Value);
        state.Displaced.push_back(n->InDerivative);
    }
    return state;
}

void ExpectSameCaches(const State& before, const State& after)
{
    ASSERT_EQ(before.Values.size(), after.Values.size());
    for (size_t i = 0; i < before.Values.size(); ++i) {
        if (std::isnan(before.Values[i]))
            EXPECT_TRUE(std::isnan(after.Values[i])) << i;
        else
            EXPECT_EQ(before.Values[i], after.Values[i]) << i;
        EXPECT_FALSE(after.Displaced[i]) << i;
    }
}

class UncertaintyTest : public VariableHarness {
protected:
    std::unique_ptr<Node> Expression(const std::string& text)
    {
        auto root = std::make_unique<Node>(&pools);
        root->Process(text, 1);
        root->ProcessDependence();
        root->PreCalculeNode();
        return root;
    }
};

struct EsdCase {
    const char* Text;
    double Esd;
};

TEST_F(UncertaintyTest, ExpressionsPropagateTheirSources)
{
    Run("a = 2{±0.1}\nb = 0{±0.1}\n");
    ASSERT_TRUE(Errors().empty());
    const std::vector<EsdCase> cases = {
        {"2{0.1}", 0.1},
        {"2{0.1}*3", 0.3},
        {"2", 0.0},
        {"2{0.1} + 2{0.1}", std::sqrt(2.0) * 0.1},  // two independent sources
        {"a + a", 0.2},                             // one source, queued once
        {"a*a", 0.40002},                           // forward difference: 2a + step
        {"0{0.1}*5", 0.5},                          // a zero value steps by 1e-10
        {"X*2{0.1}", 0.0},                          // depends on the abscissa
        {"b*3 + 1", 0.3},
    };
    const Dovrakel::Math::CarrierAlias point(nullptr, 2.0);
    for (const EsdCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto root = Expression(c.Text);
        const State before = Snapshot(root.get());
        root->CalculeESD(nullptr, nullptr, &point);
        EXPECT_NEAR(root->ESD, c.Esd, 1e-9);
        ExpectSameCaches(before, Snapshot(root.get()));
    }
    EXPECT_FALSE(Find("a")->InDerivative);
    EXPECT_EQ(Find("a")->Value, 2.0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UncertaintyTest, VariablesAsSources)
{
    Run("a = 2{±0.1}\nb = 3*a\nc = 5\n");
    Variable* a = Find("a");
    Variable* b = Find("b");
    Variable* c = Find("c");

    // A plain variable is queued once however often it is used, and not at all without uncertainty.
    Dovrakel::Math::Nodes::NodeQueue queue;
    a->GetNodeWithESD(queue);
    a->GetNodeWithESD(queue);
    c->GetNodeWithESD(queue);
    EXPECT_EQ(queue, (Dovrakel::Math::Nodes::NodeQueue{a}));

    // An expression forgets its uncertainty and computes it from its sources.
    b->CleanESD();
    EXPECT_TRUE(std::isnan(b->ESD));
    queue.clear();
    b->GetNodeWithESD(queue);
    EXPECT_EQ(queue, (Dovrakel::Math::Nodes::NodeQueue{a}));
    b->CalculeESD(nullptr, nullptr, nullptr);
    EXPECT_NEAR(b->ESD, 0.3, 1e-9);
    EXPECT_EQ(b->Value, 6.0);
    EXPECT_FALSE(a->InDerivative);

    // A plain variable keeps its uncertainty; a NaN one becomes 0.
    a->CleanESD();
    EXPECT_EQ(a->ESD, 0.1);
    c->ESD = NaN;
    c->CalculeESD(nullptr, nullptr, nullptr);
    EXPECT_EQ(c->ESD, 0.0);
}

TEST_F(UncertaintyTest, ANaNUncertaintyIsNoSource)
{
    Run("a = 2{±0.1}\nd = 1\n");
    Find("d")->ESD = NaN;
    // A NaN uncertainty is never queued as a source: d contributes nothing.
    auto root = Expression("a + d");
    root->CalculeESD(nullptr, nullptr, nullptr);
    EXPECT_NEAR(root->ESD, 0.1, 1e-9);
}

TEST_F(UncertaintyTest, DerivedQuantityByCentralDifferences)
{
    Run("a = 3{±0.1}\nb = 2{±0.05}\n");
    auto product = Expression("a*a*b");
    const std::function<double()> f = [&] {
        product->PreCalculeNode();
        return product->GetValue(nullptr, nullptr, nullptr);
    };
    std::vector<Node*> nodesA{Find("a"), nullptr};
    std::vector<Node*> nodesB{Find("b")};
    // d/da = 2ab = 12, d/db = a^2 = 9: sqrt((12*0.1)^2 + (9*0.05)^2)
    const double esd = NodeMethods::CalculeESD(f, nullptr, nullptr, nullptr, &nodesA, &nodesB);
    EXPECT_NEAR(esd, std::hypot(1.2, 0.45), 1e-6);
    EXPECT_NEAR(NodeMethods::CalculeESDOneNode(f, nullptr, nullptr, nullptr, *Find("b")), 0.45 * 0.45, 1e-7);
    EXPECT_FALSE(Find("a")->InDerivative);
    EXPECT_FALSE(Find("b")->InDerivative);
    EXPECT_EQ(f(), 18.0);
    EXPECT_EQ(NodeMethods::CalculeESD(f, nullptr, nullptr, nullptr, nullptr, nullptr), 0.0);
}

}  // namespace
}  // namespace VariablesTest
