// The reports of parallel loops: an iteration's reports wait in its journal
// while it runs and it alone sees them; the loop hands them to the run in
// index order, up to the first iteration that stopped, whatever the thread
// count and the order in which the threads came; loops nest.

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/CancellableFor.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/ReportJournal.h"
#include "language/nodes/Variable.h"

namespace {

using Dovrakel::Pools;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Math::Nodes::Variable;
using Dovrakel::Math::Nodes::VariableList;

// An empty body is enough to make a concrete type here, so the tests get a valid second
// constructor argument without supplying any text behaviour.
class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

class OrderedReportsTest : public ::testing::Test {
protected:
    OrderedReportsTest()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>())
    {
        auto v = std::make_shared<Variable>(&pools);
        v->Key = 0;
        v->Identifier = "a";
        v->Value = 1.0;
        // Only a refinable variable can be charged with a node error while refining, so without
        // this flag the reports below would find nothing to blame.
        v->Refine = true;
        v->VariablesDependet = std::make_shared<VariableList>();
        // The pointer is taken before the move, because v is null afterwards; from then on the
        // table keeps the variable alive.
        a = v.get();
        // A constructor cannot use the ASSERT macros, which return from the function, so a refused
        // key is recorded as a non-fatal failure.
        EXPECT_TRUE(pools.VariablesTryAdd(std::move(v)));
        expression = std::make_unique<Node>(&pools);
        expression->VariablesDependet = std::make_shared<VariableList>(VariableList{a});
    }

    // Declared before expression, hence destroyed after it: the node holds a pointer to pools and
    // must go first.
    Pools pools;
    Variable* a = nullptr;
    std::unique_ptr<Node> expression;  // an expression of a
};

TEST_F(OrderedReportsTest, AJournalsReportsWaitForItsPublicationAndOnlyItSeesThem)
{
    // With optimizing off, AddErrorNode would write an error record and return false; here it has
    // to charge a instead.
    pools.set_IsOptimizing(true);
    Dovrakel::ReportJournal journal;
    {
        const Dovrakel::JournalScope scope(pools, journal);
        pools.TerminalWrite(1, "first");
        // True means that a variable was newly charged. The second call returns false because this
        // journal already charges a, so "again" is dropped and "a is NaN" is the detail that is
        // published later.
        EXPECT_TRUE(pools.AddErrorNode(3, 4, 2210, "Sum", "a is NaN", expression.get()));
        EXPECT_FALSE(pools.AddErrorNode(3, 4, 2210, "Sum", "again", expression.get()));
        EXPECT_TRUE(pools.get_isCancelOptimiation());
        EXPECT_TRUE(pools.get_IsCancel());
        EXPECT_EQ(pools.VariablesProblemCount(), 1);
        EXPECT_TRUE(pools.VariablesProblemContain(a));
        pools.ErrorsWrite(5, 2220, "Scale", "x");
        pools.ErrorsWrite(5, 2220, "Scale", "x");
        // The second of two identical records is dropped inside the journal too. The charge
        // against a is not counted here, since it is kept with the variable and not among the
        // errors.
        EXPECT_EQ(pools.ErrorsCount(), 1);
        // The journal scope applies to the thread that opened it. This thread has none, so it
        // reads the state of the run, which has no error and no cancellation yet. It is joined
        // while the scope is still open, otherwise the check would prove nothing.
        std::thread other([&] {
            EXPECT_FALSE(pools.get_IsCancel());
            EXPECT_EQ(pools.ErrorsCount(), 0);
        });
        other.join();
    }
    // Closing the scope publishes nothing: the reports stay in the journal, and the run still
    // looks untouched, a->Error included.
    EXPECT_FALSE(journal.Empty());
    EXPECT_FALSE(pools.get_IsCancel());
    EXPECT_EQ(pools.ErrorsCount(), 0);
    EXPECT_EQ(pools.VariablesProblemCount(), 0);
    EXPECT_EQ(a->Error, nullptr);
    EXPECT_EQ(pools.get_TerminalText(), "");

    // Publication applies the terminal line, the charge, the error record and the cancellation
    // together, and leaves the journal empty. Indent 1 turns into four blanks, so the text is a
    // line break, four blanks and "first".
    pools.PublishJournal(journal);
    EXPECT_TRUE(journal.Empty());
    EXPECT_EQ(pools.get_TerminalText(), "\r\n    first");
    EXPECT_EQ(pools.VariablesProblemRead(), (std::vector<Variable*>{a}));
    ASSERT_NE(a->Error, nullptr);
    EXPECT_EQ(a->Error->Detail, "a is NaN");
    EXPECT_TRUE(pools.get_isCancelOptimiation());
    EXPECT_EQ(pools.ErrorsCount(), 1);
}

struct LoopCase {
    const char* name;
    int threads;
    bool searching;  // the problem search: a report cancels nothing, and no iteration stops
};

std::string LoopName(const testing::TestParamInfo<LoopCase>& info) { return info.param.name; }
// Without this overload gtest would print a failing parameter as raw bytes.
void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

// Joining the fixture with WithParamInterface lets the parameterized test use pools, a and
// expression next to GetParam().
class OrderedLoops : public OrderedReportsTest, public testing::WithParamInterface<LoopCase> {};

// Three iterations blame a, the later indices first in time; every iteration writes a line.
TEST_P(OrderedLoops, ReportsReachTheRunInIndexOrder)
{
    const LoopCase& c = GetParam();
    pools.set_IsOptimizing(true);
    // While searching, a report still charges a but does not cancel the optimisation, so RunGoesOn
    // stays true and no iteration cuts the output short.
    pools.set_IsSearchingProblems(c.searching);
    constexpr std::size_t n = 48;
    // Kept in ascending order, because front() is taken as the first index that blames and back()
    // as the last.
    const std::vector<std::size_t> blaming{7, 23, 40};
    std::atomic<int> ran = 0;
    // Iteration 7 polls this flag for at most 200 sleeps of 1 ms. The bound is needed on one
    // thread, where iteration 40 cannot run while 7 is waiting.
    std::atomic<bool> lastDone = false;
    oneapi::tbb::task_arena(c.threads).execute([&] {
        Dovrakel::CancellableFor(pools, n, [&](std::size_t i) {
            ++ran;
            // The first of them waits a little for the last, where threads allow.
            if (i == blaming.front())
                for (int k = 0; k < 200 && !lastDone.load(); ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Written before the blame, so the line of iteration 7 belongs to its journal and is
            // published although that iteration then stops.
            pools.TerminalWrite(0, std::to_string(i));
            for (std::size_t b : blaming)
                if (i == b) pools.AddErrorNode(3, 4, 2210, "Sum", std::to_string(i), expression.get());
            if (i == blaming.back()) lastDone = true;
            // Evaluated inside the iteration, so it sees the iteration's own cancellation. When
            // refining it is false for 7, 23 and 40 and true for the others.
            return Dovrakel::RunGoesOn(pools, pools.get_Token());
        });
    });
    EXPECT_EQ(ran.load(), static_cast<int>(n)) << "every iteration runs";
    // Refining ends the output at iteration 7, giving the eight lines "0" to "7"; searching gives
    // all 48. Iterations after 7 have run as well, but their reports are discarded.
    const std::size_t last = c.searching ? n - 1 : blaming.front();
    std::string lines;
    for (std::size_t i = 0; i <= last; ++i) lines += "\r\n" + std::to_string(i);
    EXPECT_EQ(pools.get_TerminalText(), lines);
    ASSERT_NE(a->Error, nullptr);
    // Iteration 40 may blame a earlier in time, yet index order decides. When searching, the
    // reports of 23 and 40 are also handed over, but by then a is already charged.
    EXPECT_EQ(a->Error->Detail, "7");
    EXPECT_EQ(pools.VariablesProblemCount(), 1);
    EXPECT_EQ(pools.get_isCancelOptimiation(), !c.searching);
}

// Each mode runs on one thread and on eight with the same expected values, so a result that
// depends on scheduling shows up as a difference between the cases.
INSTANTIATE_TEST_SUITE_P(Threads, OrderedLoops,
                         testing::Values(LoopCase{"RefiningOnOneThread", 1, false},
                                         LoopCase{"RefiningOnEightThreads", 8, false},
                                         LoopCase{"SearchingOnOneThread", 1, true},
                                         LoopCase{"SearchingOnEightThreads", 8, true}),
                         LoopName);

TEST_F(OrderedReportsTest, NestedLoopsPublishIntoTheEnclosingIteration)
{
    oneapi::tbb::task_arena(8).execute([&] {
        Dovrakel::CancellableFor(pools, 4, [&](std::size_t outer) {
            pools.TerminalWrite(0, std::to_string(outer));
            // The inner loop runs inside an outer iteration, so its ordered lines go into that
            // iteration's journal right after the line with the outer index, and reach the run
            // only with it.
            Dovrakel::CancellableFor(pools, 16, [&](std::size_t inner) {
                pools.TerminalWrite(0, std::to_string(outer) + "." + std::to_string(inner));
                return true;
            });
            return true;
        });
    });
    // Builds the text a plain sequential run would give: "0", "0.0" to "0.15", "1" and so on, 4 *
    // 17 = 68 lines.
    std::string lines;
    for (int outer = 0; outer < 4; ++outer) {
        lines += "\r\n" + std::to_string(outer);
        for (int inner = 0; inner < 16; ++inner) lines += "\r\n" + std::to_string(outer) + "." + std::to_string(inner);
    }
    EXPECT_EQ(pools.get_TerminalText(), lines);
}

// An error stops the iteration that made it, as it would on one thread; the
// others go on, and the loop reports what the first of them did.
TEST_F(OrderedReportsTest, AnIterationSeesItsOwnErrorAndNoOneElses)
{
    // -1 marks an iteration that never ran. Each iteration writes only its own element, so the
    // vector needs no lock.
    std::vector<int> sawCancel(32, -1);
    oneapi::tbb::task_arena(8).execute([&] {
        Dovrakel::CancellableFor(pools, sawCancel.size(), [&](std::size_t i) {
            const bool before = pools.get_IsCancel();
            if (i % 4 == 3) pools.ErrorsWrite(static_cast<int32_t>(i), 2220, "Scale", "");
            // 2 stands for a cancellation seen before the iteration's own error and 1 for one seen
            // after it. Iteration 3 gives 0 + 1 = 1 and iteration 4 gives 0; a 2 or 3 would mean
            // that another iteration's error leaked in.
            sawCancel[i] = (before ? 2 : 0) + (pools.get_IsCancel() ? 1 : 0);
            return !pools.get_IsCancel();
        });
    });
    for (std::size_t i = 0; i < sawCancel.size(); ++i) EXPECT_EQ(sawCancel[i], i % 4 == 3 ? 1 : 0) << i;
    ASSERT_EQ(pools.ErrorsCount(), 1);
    EXPECT_EQ(pools.ErrorsRead().front().Line, 3);
}

}  // namespace
