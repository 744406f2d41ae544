// Run state: error records and the cancellation rule, terminal text, the
// variable table, the node-error report while refining and not, the problem
// lists, and concurrent use of all of it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Constants.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/NumberServices.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/ReentrantSharedMutex.h"
#include "language/nodes/Variable.h"

namespace {

using Dovrakel::Pools;
using Dovrakel::Math::CarrierAlias;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Math::Nodes::VariableList;

using Plinthos::NaN;

// Fills the constructor's second argument; no test here needs any text behaviour from it.
class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

// A node that reads a declared variable through the run state, as a
// reference does.
class ReadVariable : public Node {
public:
    // The key is kept and not the Variable, so each evaluation looks the variable up in the table
    // again and sees its current value.
    ReadVariable(Dovrakel::Math::Nodes::IPoolNode* pools, int32_t key) : Node(pools), key_(key) {}
    double GetValue(const CarrierToCalcule* d, const CarrierReflection* r, const CarrierAlias* p) override
    {
        // Pools is here the member inherited from Node, which hides the class name brought in by
        // the using declaration.
        return Pools->VariablesValue(key_, d, r, p);
    }

private:
    int32_t key_;
};

// A leaf with a fixed value.
class Fixed : public Node {
public:
    // The value is set once, here, and the empty PreCalculeNode below keeps a precalculation from
    // replacing it.
    Fixed(Dovrakel::Math::Nodes::IPoolNode* pools, double v) : Node(pools) { Value = v; }
    void PreCalculeNode() override {}
};

// Times two of its child.
class Twice : public Node {
public:
    using Node::Node;
    double GetValue(const CarrierToCalcule* d, const CarrierReflection* r, const CarrierAlias* p) override
    {
        // A Value other than NaN counts as a stored result and is returned as it is; only NaN
        // leads to the child. Nothing in this class stores the result, so a node left at NaN
        // evaluates its child on every call.
        return std::isnan(Value) ? 2.0 * Child->GetValue(d, r, p) : Value;
    }
};

// Stands for a reference to a plain variable, for the blame rule.
class AliasLike : public Node {
public:
    using Node::Node;
    // This type name and the true flag below are what make a parent node count as a mere
    // reference, so that the variable behind it is blamed in its place.
    std::string_view GetTypeName() const override { return "VariableAlias"; }
    bool get_IsJustAVariableDecimal() const override { return true; }
};

class PoolsTest : public ::testing::Test {
protected:
    PoolsTest()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>())
    {
    }

    // A plain variable (no expression) under its key.
    Variable* Plain(int32_t key, const std::string& id, double value, bool refine)
    {
        auto v = std::make_shared<Variable>(&pools);
        v->Key = key;
        v->Identifier = id;
        v->Value = value;
        v->Refine = refine;
        // An empty list, not a null one: the variable is known to depend on nothing.
        v->VariablesDependet = std::make_shared<VariableList>();
        Variable* raw = v.get();
        // The table becomes the owner and raw stays usable until the key is removed or the run is
        // cleared. A key already in use makes the add fail.
        EXPECT_TRUE(pools.VariablesTryAdd(std::move(v)));
        return raw;
    }

    // A variable whose expression is twice the variable under `of`.
    Variable* TwiceOf(int32_t key, const std::string& id, Variable* of)
    {
        auto v = std::make_shared<Variable>(&pools);
        v->Key = key;
        v->Identifier = id;
        auto twice = std::make_unique<Twice>(&pools);
        // The source is read by key through the table, so it must still be there whenever this
        // variable is evaluated.
        twice->Child = std::make_unique<ReadVariable>(&pools, of->Key);
        v->Child = std::move(twice);
        // Only the direct source is listed. A test that needs the whole chain has to append the
        // further sources itself, as the one on derived variables does.
        v->VariablesDependet = std::make_shared<VariableList>(VariableList{of});
        Variable* raw = v.get();
        EXPECT_TRUE(pools.VariablesTryAdd(std::move(v)));
        return raw;
    }

    // A root node whose expression depends on the given variables.
    std::unique_ptr<Node> ExpressionOver(VariableList variables, double value = NaN)
    {
        auto root = std::make_unique<Node>(&pools);
        // The value sits in the child and the root's own Value is left alone, so a check of the
        // root has to evaluate it.
        root->Child = std::make_unique<Fixed>(&pools, value);
        root->VariablesDependet = std::make_shared<VariableList>(std::move(variables));
        return root;
    }

    // Nodes and variables hold a pointer to this object. As a fixture member it outlives the nodes
    // that a test body owns.
    Pools pools;
};

TEST_F(PoolsTest, ErrorsWriteDropsOnlyIdenticalRecords)
{
    // This first record is what the first row of the table repeats, so that row must leave the
    // count at 1.
    pools.ErrorsWrite(3, 2210, "Sum", "x");
    struct Case {
        int line;
        int code;
        const char* source;
        const char* detail;
        int countAfter;
    };
    // The rows build on each other: countAfter includes the records left by the rows above, so
    // moving a row changes the numbers after it.
    const Case cases[] = {
        {3, 2210, "Sum", "x", 1},       // identical: dropped
        {3, 2210, "Sum", "y", 2},       // detail differs
        {4, 2210, "Sum", "x", 3},       // line differs
        {3, 2220, "Sum", "x", 4},       // code differs
        {3, 2210, "Divide", "x", 5},    // source differs
        {3, 2210, "Divide", "x", 5},
    };
    for (const Case& c : cases) {
        pools.ErrorsWrite(c.line, c.code, c.source, c.detail);
        EXPECT_EQ(pools.ErrorsCount(), c.countAfter) << c.line << " " << c.code << " " << c.source << " " << c.detail;
    }
    const auto errors = pools.ErrorsRead();
    // The message is derived from the code: 2210 gives the NaN text and 2220 the limits text.
    // Index 3 is the record of the row where the code differs, since the starting record takes
    // index 0 and the first row adds none.
    EXPECT_EQ(errors[0].Message, "Data value is NaN");
    EXPECT_EQ(errors[3].Message, "Data value outside allowed limits");
    EXPECT_EQ(errors[1].Detail, "y");

    // The data-file reader's append keeps no duplicate test.
    pools.ErrorsAppend(errors[0]);
    // The five distinct records plus the appended copy of the first.
    EXPECT_EQ(pools.ErrorsCount(), 6);
}

TEST_F(PoolsTest, CancelRule)
{
    struct Case {
        const char* name;
        bool error, optimizing, cancelOptimization, async;
        bool cancelled;
    };
    // A run is cancelled by an error, by an asynchronous cancel, or by a cancelled optimisation
    // while optimizing. That last flag alone does nothing, which the fourth and fifth rows show
    // against each other.
    const Case cases[] = {
        {"Nothing", false, false, false, false, false},
        {"AnError", true, false, false, false, true},
        {"OptimizingAlone", false, true, false, false, false},
        {"CancelOptimizationOutsideARefinement", false, false, true, false, false},
        {"CancelOptimizationWhileOptimizing", false, true, true, false, true},
        {"AsyncCancel", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one run, so each first drops the errors and then writes all three flags;
        // otherwise the error of the second row would cancel the rows after it.
        pools.ErrorsClear();
        if (c.error) pools.ErrorsWrite(1, 1, "Interpreter", "");
        pools.set_IsOptimizing(c.optimizing);
        pools.CancelOptimizationWrite(c.cancelOptimization);
        pools.CancelAsyncWrite(c.async, false);
        EXPECT_EQ(pools.get_IsCancel(), c.cancelled);
    }
}

TEST_F(PoolsTest, AsyncCancelCancelsTheTokenAndANewSourceStartsClean)
{
    // Taken before the cancellation, so it belongs to the first source and shows whether a token
    // handed out earlier is still notified.
    const auto token = pools.get_Token();
    int called = 0;
    auto registration = token.Register([&called] { ++called; });
    // Writing false leaves the token alone, whatever the second argument says; only the write of
    // true cancels it.
    pools.CancelAsyncWrite(false, true);
    EXPECT_FALSE(token.IsCancellationRequested());
    pools.CancelAsyncWrite(true, true);
    EXPECT_TRUE(token.IsCancellationRequested());
    // Checked straight after the write with no waiting, so the callback must run inside
    // CancelAsyncWrite, and exactly once.
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(pools.CancelAsyncRead());
    EXPECT_TRUE(pools.get_ReportInterruption());

    pools.CancelAsyncWrite(false, true);
    // Lowering the flag is followed by a new source, because code that starts now has to get a
    // token that is not cancelled already.
    pools.NewTokenSource();
    EXPECT_FALSE(pools.get_Token().IsCancellationRequested());
    EXPECT_FALSE(pools.get_IsCancel());
}

TEST_F(PoolsTest, TerminalWriteIndentsWithBlanksOrTabs)
{
    pools.TerminalWrite(2, "End");
    pools.TerminalWrite(0, "Start");
    // Without a sink an indent step is four blanks, so level 2 gives eight. The line break comes
    // before the text, not after it, so the terminal text does not end in one.
    EXPECT_EQ(pools.get_TerminalText(), "\r\n        End\r\nStart");

    std::vector<std::string> sunk;
    // Once set, the sink gets each line in one call, with its leading line break and one tab per
    // indent step in place of four blanks.
    pools.set_TerminalSink([&sunk](const std::string& line) { sunk.push_back(line); });
    pools.TerminalWrite(2, "End");
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], "\r\n\t\tEnd");
    EXPECT_EQ(pools.get_TerminalText(), "\r\n        End\r\nStart");  // unchanged while a sink is set
}

// A progress line is written as any line is, but it is no report: what a pass keeps depends on
// the report count, and a line written because the pass took long must not change it.
TEST_F(PoolsTest, AProgressLineIsWrittenButCountsAsNoReport)
{
    // Only the difference counts: a progress line adds 0 and a TerminalWrite adds 1. The layout of
    // both is the same, eight blanks at level 2.
    const std::uint64_t before = pools.get_ReportCount();
    pools.TerminalProgress(2, "Cycle 1, derivatives: 3 of 9 variables (5 s)");
    EXPECT_EQ(pools.get_TerminalText(), "\r\n        Cycle 1, derivatives: 3 of 9 variables (5 s)");
    EXPECT_EQ(pools.get_ReportCount(), before);
    pools.TerminalWrite(1, "Cycle 2");
    EXPECT_EQ(pools.get_ReportCount(), before + 1);
}

TEST_F(PoolsTest, VariableTableKeysOrderAndFaults)
{
    Variable* a = Plain(0, "a", 1.0, false);
    Plain(1, "b", 2.0, false);
    Plain(-1, "$1", 3.0, true);

    auto other = std::make_shared<Variable>(&pools);
    other->Key = 1;
    other->Identifier = "c";
    // A taken key is refused and the variable already stored stays, so key 1 still belongs to "b"
    // and the count remains 3.
    EXPECT_FALSE(pools.VariablesTryAdd(other));
    EXPECT_EQ(pools.VariablesIdentifier(1), "b");
    EXPECT_EQ(pools.VariablesCount(), 3);

    // A removed key's place goes to the next key added.
    pools.VariablesRemove(1);
    Plain(7, "d", 4.0, false);
    pools.VariablesProcessKeyList();
    // The keys were added as 0, 1, -1 and then 7. Since 7 takes the place of 1, the list is
    // neither sorted nor in order of adding, and code that walks it must not assume either.
    EXPECT_EQ(*pools.get_VariableKeys(), (std::vector<int32_t>{0, 7, -1}));
    const auto table = pools.VariablesRead();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].second, a);

    // Reading an absent key throws, and so does asking whether it is null; VariablesContainsKey is
    // the test that answers without throwing.
    EXPECT_THROW(pools.VariablesRead(1), std::out_of_range);
    EXPECT_THROW(pools.VariablesIsNull(1), std::out_of_range);
    EXPECT_FALSE(pools.VariablesContainsKey(1));
    // A plain variable has no expression to evaluate, so its stored value comes back even with all
    // three carriers null.
    EXPECT_EQ(pools.VariablesValue(0, nullptr, nullptr, nullptr), 1.0);

    // The view that script objects hold reads a key without a missing one throwing.
    const Dovrakel::IPools& run = pools;
    EXPECT_EQ(run.VariablesRead(0), a);
    EXPECT_EQ(run.FindVariable(0), a);
    EXPECT_EQ(run.FindVariable(1), nullptr);
}

TEST_F(PoolsTest, ReentrantVariablesLockRefusesAWriteInsideARead)
{
    Dovrakel::ReentrantSharedMutex mutex;
    mutex.lock_shared();
    mutex.lock_shared();
    // The thread itself holds two read locks, so waiting for the readers to leave would never end;
    // the mutex throws instead. Both read locks are still held after the exception and have to be
    // released one by one.
    EXPECT_THROW(mutex.lock(), std::logic_error);
    mutex.unlock_shared();
    mutex.unlock_shared();
    mutex.lock();
    mutex.lock();
    // The other direction is allowed: the thread that holds the write lock may read. Each lock
    // call needs its own unlock, here two for the two writes.
    mutex.lock_shared();
    mutex.unlock_shared();
    mutex.unlock();
    mutex.unlock();
}

TEST_F(PoolsTest, DerivedVariablesFollowTheirSources)
{
    Variable* a = Plain(0, "a", 1.5, true);
    Variable* b = TwiceOf(1, "b", a);
    Variable* c = TwiceOf(2, "c", b);
    c->VariablesDependet->push_back(a);  // the closure of c: b, then a
    // Called once the table and the dependency lists are complete, before anything is calculated
    // from them.
    pools.VariablesProcessKeyList();

    pools.CalculeAllVariables();
    // With a = 1.5, b is 2 * 1.5 = 3 and c is 2 * 3 = 6. c reads b, so b has to be up to date
    // first.
    EXPECT_EQ(b->Value, 3.0);
    EXPECT_EQ(c->Value, 6.0);

    // Assigning Value directly informs no one: b and c keep 3 and 6 until the dependent variables
    // are calculated again.
    a->Value = 2.0;
    pools.CalculeAllVariablesThatDependOf(a->Key);
    EXPECT_EQ(b->Value, 4.0);
    // 2 * 4 = 8. A c calculated from the old b would have stayed at 6.
    EXPECT_EQ(c->Value, 8.0);
}

TEST_F(PoolsTest, DovrakelFolderFallsBackToTheProgramsFolder)
{
    for (const char* blank : {"", "  \t"}) {
        // A blank folder counts as not set, and another, non-empty one is returned. It ends in a
        // slash, as the folder set below does, so a file name can be appended directly.
        pools.set_ProgramFolder(blank);
        const std::string folder = pools.get_DovrakelFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), '/');
        EXPECT_NE(folder, blank);
    }
    pools.set_ProgramFolder("/opt/dovrakel/");
    EXPECT_EQ(pools.get_DovrakelFolder(), "/opt/dovrakel/");
}

TEST_F(PoolsTest, AddErrorNodeOutsideARefinementRecordsOnce)
{
    Variable* a = Plain(0, "a", 1.0, true);
    auto expression = ExpressionOver({a});
    // The cast picks the overload for a single node. A null node is ignored: no record, no charge,
    // result false.
    EXPECT_FALSE(pools.AddErrorNode(5, 3, 2210, "Sum", "x", static_cast<Node*>(nullptr)));
    EXPECT_EQ(pools.ErrorsCount(), 0);
    // False although an error is recorded: the result tells whether a variable was newly charged,
    // not whether the report was kept.
    EXPECT_FALSE(pools.AddErrorNode(5, 3, 2210, "Sum", "x", expression.get()));
    EXPECT_FALSE(pools.AddErrorNode(5, 3, 2210, "Sum", "x", expression.get()));
    const std::vector<Node*> nodes{expression.get()};
    // The overload for a list of nodes makes the same record, so it is dropped as identical and
    // the count stays at 1.
    EXPECT_FALSE(pools.AddErrorNode(5, 3, 2210, "Sum", "x", &nodes, false));
    EXPECT_EQ(pools.ErrorsCount(), 1);
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    EXPECT_TRUE(pools.get_IsCancel());
}

TEST_F(PoolsTest, AddErrorNodeWhileRefiningChargesTheRefinableVariables)
{
    Variable* a = Plain(0, "a", 1.0, true);
    Variable* fixed = Plain(1, "f", 1.0, false);
    Variable* b = TwiceOf(2, "b", a);  // not refinable: charges a
    // The variable that is not refinable comes first, to show that it is passed over and not taken
    // as the culprit.
    auto expression = ExpressionOver({fixed, a});
    pools.set_IsOptimizing(true);

    EXPECT_TRUE(pools.AddErrorNode(5, 3, 2210, "Sum", "x is NaN", expression.get()));
    // While refining, the error is attached to the charged variable and the error list stays
    // empty.
    EXPECT_EQ(pools.ErrorsCount(), 0);
    EXPECT_EQ(pools.VariablesProblemRead(), (std::vector<Variable*>{a}));
    ASSERT_NE(a->Error, nullptr);
    EXPECT_EQ(a->Error->Message, "Data value is NaN");
    EXPECT_EQ(a->Error->Object, "Sum");
    EXPECT_EQ(a->Error->Detail, "x is NaN");
    EXPECT_EQ(a->Error->Line, 3);
    EXPECT_EQ(a->Error->Code, 2210);
    EXPECT_TRUE(pools.get_isCancelOptimiation());
    EXPECT_TRUE(pools.get_IsCancel());

    // Again: nothing new is attached, but the optimisation is cancelled again.
    pools.CancelOptimizationWrite(false);
    // Here the reported node is the variable b itself. It cannot be refined, so the charge moves
    // on to a, its source; a is already listed, and the result is false.
    EXPECT_FALSE(pools.AddErrorNode(5, 3, 2210, "Sum", "x is NaN", b));
    EXPECT_EQ(pools.VariablesProblemCount(), 1);
    EXPECT_TRUE(pools.get_isCancelOptimiation());

    // While the problem search runs, the optimisation is left alone.
    pools.VariablesProblemClear();
    pools.CancelOptimizationWrite(false);
    pools.set_IsSearchingProblems(true);
    // Clearing the problem list makes a chargeable again, so the result is true once more, but the
    // flag lowered above stays down.
    EXPECT_TRUE(pools.AddErrorNode(5, 3, 2210, "Sum", "x is NaN", b));
    EXPECT_FALSE(pools.get_isCancelOptimiation());
    EXPECT_TRUE(pools.VariablesProblemContain(a));
    // The lookup takes a variable or its key; 0 is the key of a.
    EXPECT_TRUE(pools.VariablesProblemContain(0));
    EXPECT_FALSE(pools.VariablesProblemContain(fixed));
    EXPECT_EQ(pools.get_TerminalText(), "");
}

TEST_F(PoolsTest, AddErrorNodeWithoutRefinableVariablesOnlyWritesAHint)
{
    Variable* fixed = Plain(1, "f", 1.0, false);
    auto expression = ExpressionOver({fixed});
    pools.set_IsOptimizing(true);
    const std::vector<Node*> nodes{expression.get()};

    // The last argument marks the call as nested and silences the hint, so that only the outermost
    // call writes it.
    EXPECT_FALSE(pools.AddErrorNode(2, 7, 2210, "Divide", "x is NaN", &nodes, true));
    EXPECT_EQ(pools.get_TerminalText(), "");  // nested: no hint
    EXPECT_FALSE(pools.AddErrorNode(2, 7, 2210, "Divide", "x is NaN", &nodes, false));
    EXPECT_EQ(pools.get_TerminalText(),
              "\r\n        No variable directly associated with the error: Data value is NaN. x is NaN. Line 7.");
    EXPECT_EQ(pools.ErrorsCount(), 0);
    // With no variable to blame there is nothing to take back, so the refinement goes on and no
    // error is recorded.
    EXPECT_FALSE(pools.get_isCancelOptimiation());
}

TEST_F(PoolsTest, NodeProblemKinds)
{
    struct Case {
        const char* name;
        uint8_t kind;
        double limit;
        double value;
        const char* text;  // null: no problem
        // As the texts show, 0 asks for a larger value, 1 for a smaller one and 2 for an
        // adjustment without a direction.
        uint8_t direction;
    };
    // The kind selects the test. For kind 2 the sign of the limit gives both the advice and the
    // side that counts as faulty: with -1, NaN and -2 are reported and 2 is not; with 0 only NaN
    // is. Kinds 4 and 5 print the limit with three significant digits, so 0.123456 becomes 0.123
    // and 1234.5 becomes 1.23E+03.
    const Case cases[] = {
        {"NegativeValue", 1, 0, -1, "The FWHM of Gauss is negative. Consider slightly increasing its value", 0},
        {"ZeroIsNotNegative", 1, 0, 0, nullptr, 0},
        {"NaNWithNegativeLimit", 2, -1, NaN, "The FWHM of Gauss is NaN. Consider slightly increasing its value", 0},
        {"NegativeWithNegativeLimit", 2, -1, -2, "The FWHM of Gauss is NaN. Consider slightly increasing its value", 0},
        {"PositiveWithNegativeLimit", 2, -1, 2, nullptr, 0},
        {"PositiveWithPositiveLimit", 2, 1, 2, "The FWHM of Gauss is NaN. Consider slightly decreasing its value", 1},
        {"NaNWithZeroLimit", 2, 0, NaN, "The FWHM of Gauss is NaN. Consider slightly adjusting its value", 2},
        {"NegativeWithZeroLimit", 2, 0, -2, nullptr, 0},
        {"NotPositive", 3, 0, -1, "The FWHM of Gauss is negative or zero. Consider slightly increasing its value", 0},
        {"BelowTheLimit", 4, 0.123456, -1,
         "The FWHM of Gauss is less than 0.123. Consider slightly increasing its value", 0},
        {"AboveTheLimit", 5, 1234.5, 1,
         "The FWHM of Gauss is greater than 1.23E+03. Consider slightly decreasing its value", 1},
        {"NotAboveTheLimit", 5, 1, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row expects exactly one problem or none, so what the row before has left must go
        // first.
        pools.NodesProblemWithoutVariablesClear();
        // The empty variable list leaves no variable to blame, so the node itself has to appear in
        // the problem.
        auto node = ExpressionOver({}, c.value);
        pools.ProcessNodeProblemsWhitoutVariables({node.get()}, "FWHM", "Gauss", c.kind, c.limit);
        const auto problems = pools.NodesProblemWithoutVariablesRead();
        if (c.text == nullptr) {
            // No list and an empty list both mean that nothing was reported.
            EXPECT_TRUE(!problems || problems->empty());
            continue;
        }
        ASSERT_TRUE(problems && problems->size() == 1);
        EXPECT_EQ((*problems)[0].Text, c.text);
        EXPECT_EQ((*problems)[0].Direction, c.direction);
        EXPECT_EQ((*problems)[0].Nodes, std::vector<Node*>{node.get()});
    }
    auto node = ExpressionOver({}, NaN);
    // Kinds run from 1 to 5. A NaN limit is refused for kind 2 because it has no sign to choose
    // the advice by.
    EXPECT_THROW(pools.ProcessNodeProblemsWhitoutVariables({node.get()}, "FWHM", "Gauss", 6, 0), std::invalid_argument);
    EXPECT_THROW(pools.ProcessNodeProblemsWhitoutVariables({node.get()}, "FWHM", "Gauss", 2, NaN),
                 std::invalid_argument);
}

TEST_F(PoolsTest, NodeProblemsBlameOnceAndPreferVariables)
{
    // Before the first report there is no list at all, so a reader has to test the optional before
    // using it.
    EXPECT_FALSE(pools.NodesProblemWithoutVariablesRead().has_value());
    auto width = ExpressionOver({}, NaN);
    pools.ProcessNodeProblemsWhitoutVariables({width.get()}, "FWHM", "Gauss", 2, -1);
    // Only the object name differs. The node decides whether something is already blamed, so no
    // second entry is made.
    pools.ProcessNodeProblemsWhitoutVariables({width.get()}, "FWHM", "Lorentz", 2, -1);
    ASSERT_EQ(pools.NodesProblemWithoutVariablesRead()->size(), 1u);  // already blamed

    // A node that is only a reference to a plain variable blames the variable.
    Variable* w = Plain(0, "w", -1.0, false);
    Node reference(&pools);
    reference.Child = std::make_unique<AliasLike>(&pools);
    reference.VariablesDependet = std::make_shared<VariableList>(VariableList{w});
    // AliasLike carries no value, so the faulty one is set on the root directly.
    reference.Value = -1.0;
    pools.ProcessNodeProblemsWhitoutVariables({&reference}, "FWHM", "Gauss", 1, 0);
    const auto problems = *pools.NodesProblemWithoutVariablesRead();
    ASSERT_EQ(problems.size(), 2u);
    // The entry names w and not the reference, so the advice points at the declaration whose value
    // has to change.
    EXPECT_EQ(problems[1].Nodes, std::vector<Node*>{w});

    // A refinable variable already listed as a problem, showing the fault, explains it.
    Variable* r = Plain(1, "r", -1.0, true);
    auto over = ExpressionOver({r}, -1.0);
    // Has to come before the report: the node is spared only because r is listed already. r is -1
    // and so negative itself, which accounts for the negative expression, and the count stays at
    // 2.
    ASSERT_TRUE(pools.VariablesProblemAdd(r->Key));
    pools.ProcessNodeProblemsWhitoutVariables({over.get()}, "FWHM", "Gauss", 1, 0);
    EXPECT_EQ(pools.NodesProblemWithoutVariablesRead()->size(), 2u);
}

TEST_F(PoolsTest, ClearEmptiesTheRunButKeepsFoldersAndFlags)
{
    Plain(0, "a", 1.0, true);
    ASSERT_TRUE(pools.VariablesProblemAdd(0));
    pools.ErrorsWrite(1, 1, "Interpreter", "");
    pools.TerminalWrite(0, "x");
    pools.set_Lines({4, 9});
    pools.set_WorkFolder("/work/");
    pools.set_IsOptimizing(true);
    pools.set_IsSimulating(true);
    pools.set_isCalculatingDerivative(true);
    pools.CancelOptimizationWrite(true);

    // The simulation and derivative flags and the cancelled optimisation are reset, while
    // IsOptimizing and the work folder survive. With the errors gone and the cancellation lowered,
    // the run is not cancelled although it is still optimizing.
    pools.Clear();
    EXPECT_EQ(pools.VariablesCount(), 0);
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    EXPECT_EQ(pools.ErrorsCount(), 0);
    EXPECT_EQ(pools.get_TerminalText(), "");
    EXPECT_TRUE(pools.get_Lines()->empty());
    EXPECT_FALSE(pools.get_isCancelOptimiation());
    EXPECT_FALSE(pools.get_IsSimulating());
    EXPECT_FALSE(pools.get_isCalculatingDerivative());
    EXPECT_TRUE(pools.get_IsOptimizing());
    EXPECT_EQ(pools.get_WorkFolder(), "/work/");
    EXPECT_FALSE(pools.get_IsCancel());
}

TEST_F(PoolsTest, ConstructionTakesMissingServicesFromTheContainerOrFails)
{
    try {
        // A null service is accepted only if the container can supply it. Here it cannot, and the
        // exception has to name the parameter that was null.
        Pools missing(nullptr, std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>());
        FAIL() << "constructed without a lexer";
    } catch (const Plinthos::DependencyInjection::ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "processTextServices");
    }
}

// Writers, readers and evaluations through the table at the same time; run
// under ThreadSanitizer by `make check-tsan`.
TEST_F(PoolsTest, ConcurrentUseIsClean)
{
    Variable* a = Plain(0, "a", 1.25, true);
    // The chain gives the expected value used below: 1.25, then 2.5, then 5.0 for key 2.
    Variable* b = TwiceOf(1, "b", a);
    TwiceOf(2, "c", b);
    pools.VariablesProcessKeyList();
    // Makes AddErrorNode charge a and add no error record, which the exact error count at the end
    // depends on.
    pools.set_IsOptimizing(true);
    auto expression = ExpressionOver({a});

    constexpr int threads = 4;
    constexpr int rounds = 200;
    // The threads only count mismatches, and a single check after the join reports them.
    std::atomic<int> wrongValues{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<std::unique_ptr<Node>> blamed;  // alive while their entries are compared
            for (int i = 0; i < rounds; ++i) {
                // One call goes through the table three times, since c reads b and b reads a,
                // while another thread is adding and removing keys.
                if (pools.VariablesValue(2, nullptr, nullptr, nullptr) != 5.0) ++wrongValues;
                // The line number keeps the threads apart and i % 50 repeats each detail four
                // times, so every thread leaves 50 records out of 200 writes.
                pools.ErrorsWrite(t, 2210, "Sum", std::to_string(i % 50));
                pools.TerminalWrite(1, "line");
                (void)pools.ErrorsRead();
                (void)pools.get_IsCancel();
                (void)pools.get_VariableKeys();
                pools.AddErrorNode(5, 3, 2210, "Sum", "x", expression.get());
                // A new node each round, because a node already blamed would add no entry.
                blamed.push_back(std::make_unique<Node>(&pools));
                pools.NodesProblemWithoutVariablesAdd({blamed.back().get()}, "t", 0);
                (void)pools.NodesProblemWithoutVariablesRead();
            }
        });
    }
    // One thread changes the table meanwhile.
    workers.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            auto v = std::make_shared<Variable>(&pools);
            // Keys 100 to 299 do not meet 0, 1 and 2, so the variables the other threads evaluate
            // are never replaced or removed.
            v->Key = 100 + i;
            v->Identifier = "v";
            pools.VariablesTryAdd(v);
            pools.VariablesProcessKeyList();
            // Every second variable is taken out again, which leaves 100 of the 200 and, with the
            // first three, 103 in the table.
            if (i % 2 == 0) pools.VariablesRemove(100 + i);
            (void)pools.VariablesRead();
        }
    });
    for (auto& w : workers) w.join();

    EXPECT_EQ(wrongValues.load(), 0);
    EXPECT_EQ(pools.ErrorsCount(), threads * 50);
    // Four threads blame a 200 times each, and it is still listed once.
    EXPECT_EQ(pools.VariablesProblemCount(), 1);
    EXPECT_EQ(pools.VariablesCount(), 3 + rounds / 2);
    // The threads' lines mix in no fixed order, but they are all equal, so the length shows
    // whether one was lost: 800 lines of 10 characters, 8000 in all.
    EXPECT_EQ(pools.get_TerminalText().size(), static_cast<size_t>(threads * rounds) * std::string("\r\n    line").size());
}

}  // namespace
