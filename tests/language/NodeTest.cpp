// Expression nodes on hand-built trees: the value cache and the evaluation
// rule, context flags, the shared dependence list, the derivative
// displacement, forward-difference uncertainty and CompareTo.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "language/CarrierAlias.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "language/nodes/Variable.h"

namespace {

using Dovrakel::Math::CarrierAlias;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Nodes::IPoolNode;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Math::Nodes::NodeQueue;
using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Math::Nodes::VariableList;

using Plinthos::NaN;

// Adds nothing to the interface; the fixture can create one only while IDovrakelTextServices has
// no pure virtual methods.
class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

// A literal: fixed value, optional uncertainty, displaced by Delta; counts how
// often it is evaluated.
class Literal : public Node {
public:
    Literal(IPoolNode* pools, double v, double esd = 0.0) : Node(pools)
    {
        Value = v;
        ESD = esd;
    }
    std::string_view GetTypeName() const override { return "Literal"; }
    // The value is fixed at construction, so the empty body keeps it when a parent such as Product
    // pre-calculates its operands.
    void PreCalculeNode() override {}
    // The context is ignored. Delta counts only while InDerivative is set, so a leftover step does
    // no harm afterwards: with Value 2.0 and Delta 0.0002 the answer is 2.0002 during a derivative
    // and 2.0 otherwise.
    double GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*) override
    {
        ++evaluations;
        return Value + (InDerivative ? Delta : 0.0);
    }
    // Queues this literal as a source of uncertainty, at most once per queue. The explicit NaN
    // test is needed because NaN != 0.0 is true, so the first condition alone would let a NaN
    // uncertainty through.
    void GetNodeWithESD(NodeQueue& queue) override
    {
        if (ESD != 0.0 && !std::isnan(ESD) && std::find(queue.begin(), queue.end(), this) == queue.end())
            queue.push_back(this);
    }
    // The uncertainty is an input given to the constructor, not a result, so cleaning leaves it in
    // place.
    void CleanESD() override {}
    int evaluations = 0;
};

// The abscissa of the point context, NaN without one.
class AbscissaX : public Node {
public:
    using Node::Node;
    bool get_IsXDependent() const override { return true; }
    // Without a point the NaN spreads through any product above, which is how a missing context
    // shows at the root.
    double GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias* point) override
    {
        return point != nullptr ? point->X : NaN;
    }
};

// A leaf that sets one of the seven context flags (index in declaration order).
class FlagLeaf : public Node {
public:
    // An index from 0 to 6 makes exactly one of the getters below true; any other index would make
    // none true.
    FlagLeaf(IPoolNode* pools, int flag) : Node(pools), flag_(flag) {}
    bool get_IsExpDependent() const override { return flag_ == 0; }
    bool get_IsXPeakDependent() const override { return flag_ == 1; }
    bool get_IsDReflectionDependent() const override { return flag_ == 2; }
    bool get_IsIPeakDependent() const override { return flag_ == 3; }
    bool get_IsXDependent() const override { return flag_ == 4; }
    bool get_IsHKLDependent() const override { return flag_ == 5; }
    bool get_IsFwhmDependent() const override { return flag_ == 6; }

private:
    int flag_;
};

// A reference to a declared variable: its dependence list is that variable.
class Reference : public Node {
public:
    // The variable is not owned and must outlive the reference. The tests declare it before the
    // tree, so it is destroyed after it.
    Reference(IPoolNode* pools, Variable* v) : Node(pools), variable_(v) {}
    std::string_view GetTypeName() const override { return "VariableAlias"; }
    // NaN in the node's own Value means that nothing is cached, and the variable is then read
    // live; once Value is set, later changes of the variable are not seen through this node.
    double GetValue(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*) override
    {
        return std::isnan(Value) ? variable_->get_Value() : Value;
    }
    // Makes a new one-entry list on each call. The entry is a pointer, so later changes to the
    // variable's flags are visible through the list.
    void ProcessDependence() override { VariablesDependet = std::make_shared<VariableList>(VariableList{variable_}); }
    // Queues the variable rather than the reference, so two references to one variable give one
    // source. Unlike Literal, a NaN uncertainty is queued too, since NaN != 0.0 holds; the NaN
    // case of ForwardDifferenceUncertainty relies on this.
    void GetNodeWithESD(NodeQueue& queue) override
    {
        if (variable_->ESD != 0.0 && std::find(queue.begin(), queue.end(), variable_) == queue.end())
            queue.push_back(variable_);
    }
    std::string GetNodeString(bool) override { return "resolved " + variable_->Identifier; }

private:
    Variable* variable_;
};

// Product of two operands, built the way the operator nodes are.
class Product : public Node {
public:
    Product(IPoolNode* pools, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
        : Node(pools), Left(std::move(left)), Right(std::move(right))
    {
    }
    // Only the X flag is combined from the operands. It has to reach this node, because an
    // abscissa-dependent product must not keep a cached Value from one point to the next.
    bool get_IsXDependent() const override { return Left->get_IsXDependent() || Right->get_IsXDependent(); }
    // The operands come first, so that whatever Node::PreCalculeNode then asks of this product
    // rests on operands that are already pre-calculated.
    void PreCalculeNode() override
    {
        Left->PreCalculeNode();
        Right->PreCalculeNode();
        Node::PreCalculeNode();
    }
    // A set Value is returned without touching the operands. NaN doubles as the mark for an empty
    // cache, so a product whose true result is NaN is evaluated again on each call.
    double GetValue(const CarrierToCalcule* d, const CarrierReflection* r, const CarrierAlias* p) override
    {
        if (!std::isnan(Value)) return Value;
        return Left->GetValue(d, r, p) * Right->GetValue(d, r, p);
    }
    // Starts from an empty list, so repeated calls do not pile up entries. Each operand must build
    // its own list before it is read here, as the pointer is dereferenced unchecked. Nothing
    // removes duplicates: a*a gives two entries for a.
    void ProcessDependence() override
    {
        VariablesDependet = std::make_shared<VariableList>();
        for (Node* operand : {Left.get(), Right.get()}) {
            operand->ProcessDependence();
            VariablesDependet->insert(VariablesDependet->end(), operand->VariablesDependet->begin(),
                                      operand->VariablesDependet->end());
        }
    }
    // Drops only this node's hold on its list. The root shares the same object, which therefore
    // lives until the root lets go as well.
    void ClearDependence() override
    {
        VariablesDependet.reset();
        Left->ClearDependence();
        Right->ClearDependence();
    }
    // One queue runs through both operands, so the duplicate check in the leaves also covers a
    // source that appears on both sides.
    void GetNodeWithESD(NodeQueue& queue) override
    {
        Left->GetNodeWithESD(queue);
        Right->GetNodeWithESD(queue);
    }
    std::unique_ptr<Node> Left, Right;
};

// Googletest builds a new fixture for each test, so a test that stops its run through ErrorsWrite
// does not hand its pools object to the next one.
class NodeTest : public ::testing::Test {
protected:
    NodeTest()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>())
    {
    }

    // Wraps an expression in a plain Node, which takes ownership of it. The root keeps the address
    // of the fixture's pools and must not outlive the fixture.
    std::unique_ptr<Node> Root(std::unique_ptr<Node> child)
    {
        auto root = std::make_unique<Node>(&pools);
        root->Child = std::move(child);
        return root;
    }

    Dovrakel::Pools pools;
};

TEST_F(NodeTest, ConstructionDefaults)
{
    Node node(&pools);
    // NaN marks a value not yet known, while an uncertainty of 0 means there is none to propagate.
    EXPECT_TRUE(std::isnan(node.Value));
    EXPECT_EQ(node.ESD, 0.0);
    EXPECT_EQ(node.Delta, 0.0);
    EXPECT_EQ(node.TerminalLevel, 5);
    EXPECT_FALSE(node.Text.has_value());
    EXPECT_EQ(node.GetTypeName(), "Node");
    EXPECT_EQ(node.ToString(), "Dovrakel.Math.Nodes.Node");
}

TEST_F(NodeTest, AContextFreeTreeAnswersFromItsCache)
{
    auto three = std::make_unique<Literal>(&pools, 3.0);
    // Ownership moves into the tree below, so the raw pointer is kept to read the counter; it is
    // valid as long as root lives.
    Literal* threeRaw = three.get();
    auto root = Root(std::make_unique<Product>(&pools, std::move(three), std::make_unique<Literal>(&pools, std::numbers::pi)));
    root->PreCalculeNode();
    EXPECT_DOUBLE_EQ(root->Value, 9.42477796076938);
    // Taken after the pre-calculation, which may itself evaluate the literal; only evaluations
    // caused by the next GetValue would raise the count.
    const int evaluated = threeRaw->evaluations;
    EXPECT_DOUBLE_EQ(root->GetValue(nullptr, nullptr, nullptr), 9.42477796076938);
    EXPECT_EQ(threeRaw->evaluations, evaluated);  // nothing below the root is evaluated
}

TEST_F(NodeTest, AnXDependentTreeIsRecomputedPerPoint)
{
    auto root = Root(std::make_unique<Product>(&pools, std::make_unique<Literal>(&pools, 3.0),
                                               std::make_unique<AbscissaX>(&pools)));
    root->PreCalculeNode();
    // Pre-calculation must leave both caches at NaN. A number in either of them would be returned
    // for every point, whatever its abscissa.
    EXPECT_TRUE(std::isnan(root->Value));
    EXPECT_TRUE(std::isnan(static_cast<Product*>(root->Child.get())->Value));
    for (double x : {2.0, 5.5, -1.0}) {
        CarrierAlias point(nullptr, x);
        EXPECT_EQ(root->GetValue(nullptr, nullptr, &point), 3.0 * x);
    }
    EXPECT_TRUE(std::isnan(root->GetValue(nullptr, nullptr, nullptr)));
    // A carrier made without an abscissa has to act like no point at all: AbscissaX passes its X
    // on unchanged, so that X must be NaN for the product to be NaN.
    CarrierAlias outside;
    EXPECT_TRUE(std::isnan(root->GetValue(nullptr, nullptr, &outside)));
}

TEST_F(NodeTest, DeltaIsAddedOnlyWhileInDerivative)
{
    auto root = Root(std::make_unique<Literal>(&pools, 2.5));
    root->PreCalculeNode();
    // Here the step sits on the root, not on the literal, so the root itself has to add it: 2.5 +
    // 0.5 = 3.0. Had the displaced 3.0 been cached, the later read would give 3.5.
    root->Delta = 0.5;
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 2.5);
    root->InDerivative = true;
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 3.0);
    // Pre-calculating while displaced caches the undisplaced value: the step counts once.
    root->PreCalculeNode();
    EXPECT_EQ(root->Value, 2.5);
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 3.0);
    root->InDerivative = false;
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 2.5);
}

TEST_F(NodeTest, AnEmptyRootIsNaNWithoutFlagsOrVariables)
{
    Node root(&pools);
    root.PreCalculeNode();
    EXPECT_TRUE(std::isnan(root.GetValue(nullptr, nullptr, nullptr)));
    EXPECT_FALSE(root.get_IsInternalDependent());
    EXPECT_FALSE(root.get_IsFit());
    // Asked before ProcessDependence has run, so the count must be 0 without a list having been
    // built.
    EXPECT_EQ(root.get_CountVariablesDependet(), 0);
    root.ProcessDependence();
    ASSERT_TRUE(root.VariablesDependet);
    EXPECT_TRUE(root.VariablesDependet->empty());
    EXPECT_EQ(root.GetNodeString(false), "");
}

TEST_F(NodeTest, ContextFlagsPassThroughAndCombine)
{
    // Flags in order: Exp, XPeak, DReflection, IPeak, X, HKL, Fwhm.
    const bool peak[] = {false, true, true, true, false, true, true};
    // The two groups overlap but neither contains the other: DReflection and IPeak are in the peak
    // group only, X is in this one only, and Exp is in neither although it still counts as
    // internal.
    const bool otherInternal[] = {false, true, false, false, true, true, true};
    for (int flag = 0; flag < 7; ++flag) {
        auto root = Root(std::make_unique<FlagLeaf>(&pools, flag));
        const bool answers[] = {root->get_IsExpDependent(),  root->get_IsXPeakDependent(),
                                root->get_IsDReflectionDependent(), root->get_IsIPeakDependent(),
                                root->get_IsXDependent(),    root->get_IsHKLDependent(),
                                root->get_IsFwhmDependent()};
        // Checks all seven answers for each leaf, so a root that forwards one flag as another
        // fails as well.
        for (int other = 0; other < 7; ++other) EXPECT_EQ(answers[other], other == flag) << flag;
        EXPECT_TRUE(root->get_IsInternalDependent()) << flag;
        EXPECT_EQ(root->get_IsPeakDependent(), peak[flag]) << flag;
        EXPECT_EQ(root->get_IsDependentOtherInternalVariable(), otherInternal[flag]) << flag;
    }
}

TEST_F(NodeTest, DependenceListIsSharedAndCountsEveryOccurrence)
{
    Variable a(&pools);
    a.Identifier = "a";
    a.Refine = true;
    a.Value = 2.0;
    // 2*a + a stands here as a*a: the variable appears twice.
    auto root = Root(std::make_unique<Product>(&pools, std::make_unique<Reference>(&pools, &a),
                                               std::make_unique<Reference>(&pools, &a)));
    root->ProcessDependence();
    EXPECT_EQ(root->get_CountVariablesDependet(), 2);
    EXPECT_EQ(root->VariablesDependet, root->Child->VariablesDependet);  // the same list object
    EXPECT_TRUE(root->get_IsFit());
    EXPECT_FALSE(root->get_IsCalculeDerivative());
    // The dependence list is not rebuilt after this change or the next; the root's answers follow
    // because the list points to the variable itself.
    a.IsCalculeDerivative = true;
    EXPECT_TRUE(root->get_IsCalculeDerivative());
    a.Child = std::make_unique<Node>(&pools);  // an expression variable is not refinable
    EXPECT_FALSE(root->get_IsFit());

    root->ClearDependence();
    EXPECT_FALSE(root->VariablesDependet);
    EXPECT_FALSE(root->Child->VariablesDependet);

    // A cancelled run leaves the lists as they are.
    root->ProcessDependence();
    // This copy keeps the list alive, so the comparison below really tests for the same object and
    // not for a new one at a reused address.
    const auto list = root->VariablesDependet;
    pools.ErrorsWrite(1, 1, "Interpreter", "");
    root->ClearDependence();
    EXPECT_EQ(root->VariablesDependet, list);
}

TEST_F(NodeTest, GetNodeStringResolvesAReference)
{
    Variable a(&pools);
    a.Identifier = "a";
    auto root = Root(std::make_unique<Reference>(&pools, &a));
    root->Text = "a";
    // With false the root gives its own Text; with true the answer comes from the reference below
    // it.
    EXPECT_EQ(root->GetNodeString(false), "a");
    EXPECT_EQ(root->GetNodeString(true), "resolved a");
}

TEST_F(NodeTest, CompareToOrdersByValueWithNaNSmallest)
{
    Node node(&pools);
    node.Value = 2.5;
    Node nan(&pools);
    Node lower(&pools);
    lower.Value = 1.0;
    Variable v(&pools);
    v.Value = 3.0;
    struct Case {
        const Node* self;
        std::any other;
        int expected;
    };
    // std::any keeps the exact type, so int, int16_t, double, Node*, const Node* and Variable* are
    // separate cases to recognise. An empty any and null pointers rank below a number. NaN is
    // below even -1e308 and equal to another NaN, which plain double comparison would not give.
    const Case cases[] = {
        {&node, std::any(3), -1},
        {&node, std::any(2.5), 0},
        {&node, std::any(int16_t{1}), 1},
        {&node, std::any(), 1},
        {&node, std::any(nullptr), 1},
        {&node, std::any(static_cast<Node*>(nullptr)), 1},
        {&node, std::any(static_cast<const Node*>(&lower)), 1},
        {&node, std::any(&v), -1},
        {&node, std::any(static_cast<Node*>(&nan)), 1},
        {&nan, std::any(-1e308), -1},
        {&nan, std::any(NaN), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].self->CompareTo(cases[i].other), cases[i].expected) << "case " << i;
    try {
        // Text is refused even when it reads as a number equal to the node's value.
        node.CompareTo(std::any(std::string("2.5")));
        FAIL() << "a text compared";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Object is not a double");
    }
}

TEST_F(NodeTest, ForwardDifferenceUncertainty)
{
    // 2{0.1}*3: d/ds = 3, so 0.3; a step of 1e-4 relative.
    auto source = std::make_unique<Literal>(&pools, 2.0, 0.1);
    Literal* sourceRaw = source.get();
    auto root = Root(std::make_unique<Product>(&pools, std::move(source), std::make_unique<Literal>(&pools, 3.0)));
    root->PreCalculeNode();
    root->CalculeESD(nullptr, nullptr, nullptr);
    // The step is 2.0 * 0.0001 = 0.0002, which moves the product from 6 to 6.0006. The slope
    // 0.0006 / 0.0002 = 3 times the uncertainty 0.1 gives 0.3; the tolerance takes up the rounding
    // of the difference.
    EXPECT_NEAR(root->ESD, 0.3, 1e-9);
    // The step stays stored after the run; it is InDerivative going back to false that takes it
    // out of the literal's value.
    EXPECT_EQ(sourceRaw->Delta, 2.0 * 0.0001);
    EXPECT_FALSE(sourceRaw->InDerivative);
    // The product answers from its cache while Value is set, so the caches cannot stay in force
    // during the displaced evaluation. Afterwards they must hold 6.0 again and not 6.0006.
    EXPECT_EQ(root->Value, 6.0);  // caches restored

    // A value that depends on the abscissa gets 0 by rule.
    auto xRoot = Root(std::make_unique<Product>(&pools, std::make_unique<AbscissaX>(&pools),
                                                std::make_unique<Literal>(&pools, 2.0, 0.1)));
    xRoot->CalculeESD(nullptr, nullptr, nullptr);
    EXPECT_EQ(xRoot->ESD, 0.0);

    // A source with a NaN uncertainty makes the result NaN.
    sourceRaw->ESD = NaN;
    // A variable behind a reference is used because Literal leaves itself out of the queue when
    // its uncertainty is NaN, so the NaN would not reach the root as a source.
    Variable withNaN(&pools);
    withNaN.ESD = NaN;
    auto nanRoot = Root(std::make_unique<Reference>(&pools, &withNaN));
    nanRoot->CalculeESD(nullptr, nullptr, nullptr);
    EXPECT_TRUE(std::isnan(nanRoot->ESD));

    root->CleanESD();
    // Cleaning leaves NaN and not 0, which keeps a cleared result apart from the 0 given to
    // abscissa-dependent values.
    EXPECT_TRUE(std::isnan(root->ESD));
}

TEST_F(NodeTest, DerivativeStep)
{
    struct Case {
        double value;
        bool backward;
        double delta;
    };
    // The step is the value times 1e-4, negated when going backwards. For 0 that product would be
    // 0 and for NaN it would be NaN, neither usable as a divisor, so a fixed 1e-10 takes its
    // place.
    const Case cases[] = {{2.0, false, 2e-4}, {2.0, true, -2e-4}, {0.0, false, 1e-10}, {NaN, true, -1e-10}};
    for (const Case& c : cases) {
        auto root = Root(std::make_unique<Literal>(&pools, c.value));
        root->CalculeDeltaDerivative(c.backward);
        EXPECT_EQ(root->Delta, c.delta) << c.value << (c.backward ? " backwards" : " forwards");
    }
    // Displacing needs an uncertainty; a cancelled run leaves nodes undisplaced.
    Node plain(&pools);
    plain.Child = std::make_unique<Literal>(&pools, 1.0);
    // ESD is still 0 here, so the call must leave the node undisplaced.
    plain.BeforeCalculeDerivative(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(plain.InDerivative);
    plain.ESD = 0.1;
    plain.BeforeCalculeDerivative(nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(plain.InDerivative);
    pools.ErrorsWrite(1, 1, "Interpreter", "");
    // InDerivative is still true from the call before, so the stopped run has to clear it
    // actively; it also sets the uncertainty of 0.1 back to 0.
    plain.BeforeCalculeDerivative(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(plain.InDerivative);
    EXPECT_EQ(plain.ESD, 0.0);
}

}  // namespace
