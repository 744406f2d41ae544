// Uncertainty propagation through expressions and variables: forward
// differences for an expression's own value, central differences for a
// derived quantity; every displaced node restored and every cache refreshed.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/refinement/UncertaintyPropagation.h"
#include "language/CarrierAlias.h"
#include "language/nodes/NodeBin.h"
#include "language/nodes/NodeList.h"
#include "language/nodes/NodeMethods.h"
#include "tests/language/nodes/VariableHarness.h"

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

// An expression root that counts how often it is walked for its sources of uncertainty.
class CountedRoot : public Node {
public:
    CountedRoot(Dovrakel::Math::Nodes::IPoolNode* pools, std::unique_ptr<Node> child, int& walks)
        : Node(pools), walks_(walks)
    {
        Child = std::move(child);
        VariablesDependet = Child->VariablesDependet;
    }
    void GetNodeWithESD(Dovrakel::Math::Nodes::NodeQueue& queue) override
    {
        ++walks_;
        Node::GetNodeWithESD(queue);
    }

private:
    int& walks_;
};

struct ChainCase {
    const char* Name;
    const char* Step;  // the expression of v<i>, with P for v<i-1> and Q for v<i-2>
};

TEST_F(UncertaintyTest, TheUncertaintiesOfAChainWalkEachExpressionOnce)
{
    const std::vector<ChainCase> cases = {
        {"each from the one before", "P + 1"},
        {"each reading the one before twice", "(P + P)/2"},
        {"each from the two before", "P - Q + 1"},
    };
    constexpr int n = 400;
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.Name);
        pools.Clear();
        std::string script = "v0 = 1\nv1 = 1\n";
        for (int i = 2; i < n; ++i) {
            std::string step = c.Step;
            for (const auto& [mark, back] : {std::pair{'P', 1}, std::pair{'Q', 2}})
                for (size_t at = step.find(mark); at != std::string::npos; at = step.find(mark))
                    step.replace(at, 1, "v" + std::to_string(i - back));
            script += "v" + std::to_string(i) + " = " + step + "\n";
        }
        // Made and their dependences worked out; nothing evaluated, as the
        // sources are found without a value.
        Build(script);
        for (const int32_t key : *pools.get_VariableKeys()) pools.VariablesRead(key)->ProcessDependence();
        ASSERT_TRUE(Errors().empty());
        int walks = 0;
        for (int i = 2; i < n; ++i) {
            Variable* v = Find("v" + std::to_string(i));
            v->Child = std::make_unique<CountedRoot>(&pools, std::move(v->Child), walks);
        }
        Dovrakel::Objects::Refinement::PropagateUncertainties(pools, {});
        EXPECT_EQ(walks, n - 2);
        EXPECT_EQ(Find("v" + std::to_string(n - 1))->ESD, 0.0);
    }
}

}  // namespace
}  // namespace VariablesTest
