// Trees the parser builds: the identifier seam, array indices, re-parsing,
// literal uncertainties through the operand walk, context dependence and the
// value cache (random draws included), and the argument nodes of a list
// function kept across re-reads.

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "NodesFixture.h"
#include "language/nodes/ListFunctions.h"
#include "language/nodes/NodeBin.h"
#include "language/nodes/Number.h"

namespace NodesTest {
namespace {

using Dovrakel::Math::Nodes::NodeBin;
using Dovrakel::Math::Nodes::Randon;
using Seen = std::tuple<std::string, int32_t, std::optional<int32_t>>;

// Checks the shape and the state of parsed trees rather than just their values. Identifiers reach
// the tree through a replaceable maker function, and the first test swaps in one that logs its
// calls to this global list before it builds the usual node. The other tests call Process,
// PreCalculeNode and GetValue in that order where they need a cache, and look at the child nodes,
// Value, ESD and Line in between. Since the list outlives a fixture, a test that reads it has to
// clear it first.
std::vector<Seen> seen;

// Passing the call on to the fixture's maker keeps the tree complete, so the test can go on to
// inspect it.
std::unique_ptr<Node> Recording(const std::string& identifier, int32_t line, IPoolNode* pools,
                                std::optional<int32_t> index)
{
    seen.emplace_back(identifier, line, index);
    return MakeWithAbscissa(identifier, line, pools, index);
}

using NodeTreeTest = NodesFixture;

TEST_F(NodeTreeTest, IdentifiersGoThroughTheSeamAndConstantsDoNot)
{
    seen.clear();
    // Replaces the maker set by the fixture's constructor; the fixture's destructor resets it, so
    // nothing has to be restored here.
    Dovrakel::Math::Nodes::SetVariableAliasMaker(&Recording);
    auto root = Parse("a + b[2] * $3{1} - Pi");
    for (const auto& e : pools.ErrorsRead()) ADD_FAILURE() << e.ErrorToString();
    // Calls come in the order of the text. The index of b arrives apart from its name, the {1} of
    // $3 is not part of the identifier, and Pi makes no call because it becomes a Number.
    EXPECT_EQ(seen, (std::vector<Seen>{{"a", 7, std::nullopt}, {"b", 7, 2}, {"$3", 7, std::nullopt}}));
    // (a + (b[2] * $3)) - Pi
    ASSERT_NE(root->Child, nullptr);
    EXPECT_EQ(root->Child->GetTypeName(), "Subtract");
    // The cast is unchecked and relies on the top operator being binary, as the type name above
    // confirms.
    const auto* sum = static_cast<const NodeBin*>(static_cast<const NodeBin*>(root->Child.get())->Left.get());
    EXPECT_EQ(sum->GetTypeName(), "Sum");
    EXPECT_EQ(sum->Right->GetTypeName(), "Multiply");
    EXPECT_EQ(static_cast<const NodeBin*>(root->Child.get())->Right->GetTypeName(), "Number");
}

// The index is the integer directly after "[".
TEST_F(NodeTreeTest, ArrayIndexThatIsNotAnIntegerRecords1230)
{
    for (const char* text : {"1 + b[x]", "b[ 2 ]"}) {
        // Each text gets its own pools, since an error cancels the run and would spoil the next
        // parse.
        Dovrakel::Pools own(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                            std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>());
        Node root(&own);
        root.Process(text, 2);
        const auto errors = own.ErrorsRead();
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].Code, 1230);
        EXPECT_EQ(errors[0].Object, "Node");
        // The second text fails because of the blank after the bracket, although the 2 itself is
        // an integer.
        EXPECT_EQ(errors[0].Detail, "Wrong format index of Array b: ");
    }
}

TEST_F(NodeTreeTest, SameTextKeepsTreeAndLine)
{
    Node root(&pools);
    root.Process("1+2", 3);
    const Node* tree = root.Child.get();
    root.Process("1+2", 9);
    EXPECT_EQ(root.Child.get(), tree);
    EXPECT_EQ(root.Line, 3);
    root.Process("1+3", 9);
    EXPECT_NE(root.Child.get(), nullptr);
    EXPECT_EQ(root.Line, 9);
    EXPECT_EQ(root.GetValue(nullptr, nullptr, nullptr), 4);
}

TEST_F(NodeTreeTest, NewTextAfterClearedParseErrorParsesWhole)
{
    Node root(&pools);
    root.Process("2 + b[x]", 1);
    ASSERT_EQ(pools.ErrorsCount(), 1);
    pools.ErrorsClear();
    // Parsing stopped at the index, after "2 +" had been read. The result 3 shows that nothing of
    // that start is left in the tree.
    root.Process("1 + 2", 1);
    EXPECT_EQ(pools.ErrorsCount(), 0);
    EXPECT_EQ(root.GetValue(nullptr, nullptr, nullptr), 3);
}

TEST_F(NodeTreeTest, LiteralUncertainties)
{
    // The ± sign is optional, and an unreadable uncertainty such as {x} counts as 0 without an
    // error.
    const std::vector<std::pair<std::string, double>> literals{
        {"1.5{0.2}", 0.2}, {"1.25{±0.03}", 0.03}, {"1.25{0.03}", 0.03}, {"1.5{x}", 0.0}, {"2", 0.0}};
    for (const auto& [text, esd] : literals) {
        auto root = Parse(text);
        ASSERT_NE(root->Child, nullptr) << text;
        EXPECT_EQ(root->Child->get_ESD(), esd) << text;
    }
    // Through the operators: 2{0.1}*3 has 0.3; two literal sources add in quadrature.
    const std::vector<std::pair<std::string, double>> propagated{
        {"2{0.1}*3", 0.3}, {"2{0.1} + 2{0.1}", std::sqrt(2.0) * 0.1}, {"RANDON(2{0.1} 0)*3", 0.3}};
    for (const auto& [text, esd] : propagated) {
        auto root = Parse(text);
        root->PreCalculeNode();
        // Runs after the pre-calculation and leaves its result in root->ESD.
        root->CalculeESD(nullptr, nullptr, nullptr);
        EXPECT_NEAR(root->ESD, esd, 1e-9) << text;
    }
    EXPECT_EQ(pools.ErrorsCount(), 0);
}

TEST_F(NodeTreeTest, ContextDependentTreesAreRecomputedAndOthersCached)
{
    const CarrierAlias point(nullptr, 2.0);
    // With X = 2 each text gives 6, for instance sqrt(2*2)*3 and 2*3.
    for (const char* text : {"3*X", "sqrt(X*X)*3", "RANDON(X 0)*3", "(X)*PSVOIGTHGAUSS(3 0)"}) {
        auto root = Parse(text);
        root->PreCalculeNode();
        EXPECT_TRUE(root->get_IsXDependent()) << text;
        EXPECT_FALSE(root->get_IsPeakDependent()) << text;
        // A tree that depends on X must not keep a value, or later points would get the result of
        // an earlier one.
        EXPECT_TRUE(std::isnan(root->Child->Value)) << text;
        EXPECT_DOUBLE_EQ(root->GetValue(nullptr, nullptr, &point), 6.0) << text;
        EXPECT_TRUE(std::isnan(root->GetValue(nullptr, nullptr, nullptr))) << text;
    }
    auto constant = Parse("3*PI");
    constant->PreCalculeNode();
    EXPECT_FALSE(constant->get_IsInternalDependent());
    // Without such a dependence the pre-calculation itself stores the product in the child.
    EXPECT_EQ(constant->Child->Value, 3 * 3.141592653589793);
    EXPECT_EQ(pools.ErrorsCount(), 0);
}

TEST_F(NodeTreeTest, RandomDrawOncePerPreCalculationUnlessContextDependent)
{
    auto root = Parse("RANDON(0 1)");
    root->PreCalculeNode();
    const double first = root->GetValue(nullptr, nullptr, nullptr);
    // Centre 0 and half-width 1 give a draw from -1 up to, but not including, 1.
    EXPECT_GE(first, -1.0);
    EXPECT_LT(first, 1.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), first);
    // A new pre-calculation renews the stored draw; the five reads before it all return the old
    // one.
    root->PreCalculeNode();
    EXPECT_NE(root->GetValue(nullptr, nullptr, nullptr), first);

    auto perPoint = Parse("RANDONGAUSS(X 1)");
    perPoint->PreCalculeNode();
    const CarrierAlias point(nullptr, 10.0);
    const double a = perPoint->GetValue(nullptr, nullptr, &point);
    const double b = perPoint->GetValue(nullptr, nullptr, &point);
    // The X in the first argument keeps the result out of the cache, so two calls at the same
    // point draw twice.
    EXPECT_NE(a, b);
    EXPECT_EQ(pools.ErrorsCount(), 0);
}

TEST_F(NodeTreeTest, ListArgumentsKeepTheirNodesAcrossReads)
{
    Randon randon(&pools);
    // The list function is used without a root node and takes the bare text between its
    // parentheses.
    randon.Process("1 2", 4);
    ASSERT_EQ(randon.Arguments.size(), 2u);
    // Plain pointers into nodes that the list owns, kept to compare identities after the next
    // read.
    const Node* first = randon.Arguments[0].get();
    const Node* firstTree = first->Child.get();
    const Node* second = randon.Arguments[1].get();
    const Node* secondTree = second->Child.get();

    randon.Process("1 3", 4);
    ASSERT_EQ(randon.Arguments.size(), 2u);
    EXPECT_EQ(randon.Arguments[0].get(), first);
    EXPECT_EQ(first->Child.get(), firstTree);  // unchanged term: not re-parsed
    EXPECT_EQ(randon.Arguments[1].get(), second);
    // The argument node stays and gets a new tree, as its term went from 2 to 3.
    EXPECT_NE(second->Child.get(), secondTree);
    EXPECT_EQ(randon.Arguments[1]->GetValue(nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(pools.ErrorsCount(), 0);

    randon.Process("1", 5);
    EXPECT_EQ(randon.Arguments.size(), 1u);
    const auto errors = pools.ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 5);
    EXPECT_EQ(errors[0].Detail, "Function Randon must have 2 decimal parameters");
}

}  // namespace
}  // namespace NodesTest
