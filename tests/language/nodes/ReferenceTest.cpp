// References in expressions: the internal identifiers read their contexts,
// declared variables are found by name in any letter case, and lookups
// after the build record undeclared names.

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "language/CarrierAlias.h"
#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"
#include "language/nodes/NodeBin.h"
#include "language/nodes/VariableAlias.h"
#include "tests/language/nodes/VariableHarness.h"

namespace VariablesTest {
namespace {

using Dovrakel::Math::CarrierAliasProfile;
using Dovrakel::Math::Nodes::VariableAlias;

// Evaluates references in two ways: internal identifiers against three contexts filled with known
// numbers, and declared variables against the table that the program text has put into the pools.
// Expression parses a text and works out its dependences, after which a test reads flags, keys and
// values from the root. A reference finds its variable through the pools, so tests that change the
// table refresh the key list before they evaluate again. The last tests cover cycles and
// evaluation from several threads.
class ReferenceTest : public VariableHarness {
protected:
    // The point keeps the address of the profile, so profile has to stay declared before point,
    // since members are built in that order.
    ReferenceTest() : point(&profile, 25.0)
    {
        data.XMin = {1.0, 10.0};
        data.XMax = {100.0, 20.0};
        data.YMin = {50.0, 2.0};
        data.YMax = {30.0, 500.0};
        reflection.HKL = std::array<int32_t, 3>{1, 0, -2};
        reflection.XPeak = 28.4432;
        reflection.IPeak = 1000.0;
        reflection.DReflection = 3.1356;
        profile.Fwhm = 0.125;
        point.XL = 0.5;
    }

    std::unique_ptr<Node> Expression(const std::string& text)
    {
        auto root = std::make_unique<Node>(&pools);
        root->Process(text, 1);
        // Parsing alone is not enough: this step fills the dependence flags and the variable list
        // that the tests read.
        root->ProcessDependence();
        return root;
    }

    // A failed cast is noted but does not end the test, so a caller checks the pointer before
    // using it.
    const VariableAlias* AliasOf(const Node& root)
    {
        const auto* alias = dynamic_cast<const VariableAlias*>(root.Child.get());
        EXPECT_NE(alias, nullptr);
        return alias;
    }

    CarrierToCalcule data;
    CarrierReflection reflection;
    CarrierAliasProfile profile;
    CarrierAlias point;
};

struct IdentifierCase {
    const char* Text;
    uint8_t Kind;
    double InContext;  // value with the three contexts of the fixture
    const char* Flag;  // the one context flag it sets, or ""
};

TEST_F(ReferenceTest, InternalIdentifiersReadTheirContexts)
{
    // The ranges have two entries and HKL three, so YMIN[2] and HKL[3] lie past the end and read
    // NaN, as HKL does without an index. A point's XL sets no flag at all.
    const std::vector<IdentifierCase> cases = {
        {"xpeak", 1, 28.4432, "XPeak"}, {"XPeak", 1, 28.4432, "XPeak"}, {"IPEAK", 2, 1000.0, "IPeak"},
        {"dref", 3, 3.1356, "DRef"},    {"FWHM", 4, 0.125, "Fwhm"},      {"X", 5, 25.0, "X"},
        {"xl", 6, 0.5, ""},             {"HKL[0]", 7, 1.0, "HKL"},       {"HKL[2]", 7, -2.0, "HKL"},
        {"HKL[3]", 7, NaN, "HKL"},      {"HKL", 7, NaN, "HKL"},          {"XMIN[0]", 8, 1.0, "Exp"},
        {"xmax[1]", 9, 20.0, "Exp"},    {"YMIN[1]", 10, 2.0, "Exp"},     {"YMIN[2]", 10, NaN, "Exp"},
        {"YMAX[0]", 11, 30.0, "Exp"},
    };
    for (const IdentifierCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto root = Expression(c.Text);
        const VariableAlias* alias = AliasOf(*root);
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->Kind, c.Kind);
        const double value = root->GetValue(&data, &reflection, &point);
        if (std::isnan(c.InContext))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_EQ(value, c.InContext);
        // With all contexts missing, each identifier answers NaN.
        EXPECT_TRUE(std::isnan(root->GetValue(nullptr, nullptr, nullptr)));

        const std::string flag = c.Flag;
        // Exactly the named flag may be set; an extra one would make a tree count as dependent on
        // a context it never reads.
        EXPECT_EQ(root->get_IsXPeakDependent(), flag == "XPeak");
        EXPECT_EQ(root->get_IsIPeakDependent(), flag == "IPeak");
        EXPECT_EQ(root->get_IsDReflectionDependent(), flag == "DRef");
        EXPECT_EQ(root->get_IsFwhmDependent(), flag == "Fwhm");
        EXPECT_EQ(root->get_IsXDependent(), flag == "X");
        EXPECT_EQ(root->get_IsHKLDependent(), flag == "HKL");
        EXPECT_EQ(root->get_IsExpDependent(), flag == "Exp");
        // Internal identifiers are not variables, so they add nothing to the list.
        EXPECT_TRUE(root->VariablesDependet->empty());
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ReferenceTest, DeclaredVariablesInAnyLetterCase)
{
    Run("a = 2\nb = A*3 + a\n");
    ASSERT_TRUE(Errors().empty());
    // Both spellings reach the same variable: 2*3 + 2 = 8.
    EXPECT_EQ(Find("b")->Value, 8.0);

    auto root = Expression("2*A");
    const auto* alias = dynamic_cast<const VariableAlias*>(static_cast<const Dovrakel::Math::Nodes::NodeBin*>(
                                                                root->Child.get())->Right.get());
    ASSERT_NE(alias, nullptr);
    // The node keeps the name as written in the expression, while its key is that of the declared
    // a.
    EXPECT_EQ(alias->ToString(), "VarAlias A");
    EXPECT_EQ(alias->Key.load(), Find("a")->Key);
    EXPECT_EQ(*root->VariablesDependet, (Dovrakel::Math::Nodes::VariableList{Find("a")}));
    EXPECT_TRUE(root->get_IsJustAVariableDecimal() == false);
    // Parentheses do not matter here. The plain number a qualifies, but b, declared by a formula,
    // does not, and neither does the product 2*A.
    EXPECT_TRUE(Expression("(a)")->get_IsJustAVariableDecimal());
    EXPECT_FALSE(Expression("(b)")->get_IsJustAVariableDecimal());
}

TEST_F(ReferenceTest, TheFirstKeyOfTheSnapshotWinsBetweenLetterCases)
{
    Run("A = 1\na = 2\nb = a*1\n");
    ASSERT_TRUE(Errors().empty());
    // The exact spelling has no priority: a*1 takes the earlier A = 1 although a = 2 exists.
    EXPECT_EQ(Find("b")->Value, 1.0);
}

TEST_F(ReferenceTest, UndeclaredNamesRecordOnlyAfterTheBuild)
{
    // During the build a name may still be declared further on, so a failed lookup stays silent.
    pools.set_IsBuilding(true);
    auto root = Expression("c + 1");
    EXPECT_TRUE(Errors().empty());
    pools.set_IsBuilding(false);
    // Looks the names up again once the flag is off, and this time records the missing one.
    root->VerifyVariableAlias();
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"1240 1 VariableAlias: Variable \"c\" not found. It was not declared"}));
}

TEST_F(ReferenceTest, BlankIdentifier)
{
    // The constructor itself reports the blank name, before any lookup or evaluation.
    VariableAlias alias(" ", 6, &pools);
    EXPECT_EQ(alias.Kind, 0);
    EXPECT_TRUE(alias.Identifier.empty());
    EXPECT_EQ(Errors(), (std::vector<std::string>{"1240 6 VariableAlias: Identifier is null or empty"}));
}

TEST_F(ReferenceTest, AReferenceFollowsItsVariableAcrossRuns)
{
    Run("a = 2\n");
    auto root = Expression("a + 1");
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 3.0);

    // The next run declares a under another key.
    pools.VariablesRemove(Find("a")->Key);
    auto moved = std::make_shared<Variable>(&pools);
    moved->Identifier = "a";
    moved->Value = 5.0;
    moved->Key = 7;
    ASSERT_TRUE(pools.VariablesTryAdd(moved));
    // The lookup works on a prepared key list, so it is rebuilt after the table has changed.
    pools.VariablesProcessKeyList();
    // The tree is not parsed again; the same node finds the variable under key 7 and gives 5 + 1.
    EXPECT_EQ(root->GetValue(nullptr, nullptr, nullptr), 6.0);

    // And then not at all.
    pools.VariablesRemove(7);
    pools.VariablesProcessKeyList();
    EXPECT_TRUE(std::isnan(root->GetValue(nullptr, nullptr, nullptr)));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"1240 1 VariableAlias: Variable \"a\" not found. It was not declared"}));
}

TEST_F(ReferenceTest, CachedUntilTheNextPreCalculation)
{
    Run("a = 2\n");
    auto root = Expression("a*3 + X");
    root->PreCalculeNode();
    // 2*3 + 25 = 31.
    EXPECT_EQ(root->GetValue(nullptr, nullptr, &point), 31.0);
    Find("a")->Value = 4.0;
    // The sum depends on X and is worked out anew, but its part a*3 still holds the cached 6.
    // Pre-calculating again makes that part 12, hence 37 below.
    EXPECT_EQ(root->GetValue(nullptr, nullptr, &point), 31.0);
    root->PreCalculeNode();
    EXPECT_EQ(root->GetValue(nullptr, nullptr, &point), 37.0);
}

TEST_F(ReferenceTest, UncertaintyReadsNaNWhateverWasSet)
{
    VariableAlias alias("a", 1, &pools);
    alias.set_ESD(0.5);
    EXPECT_TRUE(std::isnan(alias.get_ESD()));
    // The setter does store the number in the field; the getter just does not return it.
    EXPECT_EQ(alias.ESD, 0.5);
}

TEST_F(ReferenceTest, ACycleAnswersNaNInsteadOfRecursing)
{
    Build("a = b + 1\nb = a*2\n");
    Variable* a = Find("a");
    a->ProcessDependence();
    // Both errors are there before any evaluation. The calls below must still end, although a
    // needs b and b needs a.
    ASSERT_EQ(pools.ErrorsCount(), 2);
    EXPECT_TRUE(std::isnan(a->GetValue(nullptr, nullptr, nullptr)));
    EXPECT_FALSE(a->get_IsInternalDependent());
    EXPECT_TRUE(a->GetVariablesFitDependence().empty());
}

TEST_F(ReferenceTest, ConcurrentEvaluationsResolveTheSameKey)
{
    // References made while building, before their variables exist.
    pools.set_IsBuilding(true);
    std::vector<std::unique_ptr<Node>> roots;
    for (int i = 0; i < 8; ++i) roots.push_back(Expression("a + b*X"));
    Run("a = 1\nb = 2\nc = a + b\n");
    ASSERT_TRUE(Errors().empty());
    for (auto& root : roots) root->PreCalculeNode();
    Variable* c = Find("c");

    // Expressions through the table, and the variable c directly, as the
    // builder's parallel evaluation does.
    std::vector<double> results(roots.size() * 200);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = t; i < results.size(); i += 4) {
                const CarrierAlias at(nullptr, static_cast<double>(i));
                results[i] = roots[i % roots.size()]->GetValue(nullptr, nullptr, &at) +
                             c->GetValue(nullptr, nullptr, nullptr);
            }
        });
    for (auto& thread : threads) thread.join();
    // At X = i the expression gives 1 + 2i, and c adds 1 + 2 = 3.
    for (size_t i = 0; i < results.size(); ++i) ASSERT_EQ(results[i], 4.0 + 2.0 * static_cast<double>(i)) << i;
}

}  // namespace
}  // namespace VariablesTest
