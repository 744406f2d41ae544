// Expressions around the deepest tree the parser accepts (Node::MaximumDepth),
// each parsed, asked its flags, pre-calculated, evaluated and destroyed on a
// worker thread of the thread pool, whose stack is the smallest a tree is
// walked on (the builder parses and evaluates the variables in its parallel
// loops): one level under the bound evaluates, one over records error 1210
// naming the bound, and nothing overflows the stack.

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "NodesFixture.h"

namespace NodesTest {
namespace {

constexpr int32_t Bound = Node::MaximumDepth;

// Runs body on a worker thread of a thread-pool arena (not on this thread).
void OnWorkerThread(const std::function<void()>& body)
{
    const oneapi::tbb::global_control workers(oneapi::tbb::global_control::max_allowed_parallelism, 2);
    oneapi::tbb::task_arena arena(2, 0);  // no slot for this thread: a worker runs the task
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<bool> done;
    arena.enqueue([&] {
        const bool elsewhere = std::this_thread::get_id() != caller;
        body();
        done.set_value(elsewhere);
    });
    EXPECT_TRUE(done.get_future().get()) << "the body ran on the calling thread";
}

std::string Repeat(const std::string& piece, int32_t n)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) text += piece;
    return text;
}

// n terms joined by the operator: a tree n levels high under its root.
std::string Chain(const std::string& first, const std::string& op, const std::string& term, int32_t n)
{
    return first + Repeat(op + term, n - 1);
}

struct Case {
    const char* Name;
    std::string Text;     // evaluated at x = 2
    double Value;         // when it is accepted
    bool Refused;         // error 1210 naming the bound
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.Name; }

// The tree of n nested groups around a number is n + 2 levels high (the
// root, the groups, the number); a chain of n terms n + 1; a call of a
// one-argument function adds one level like a group.
const Case Cases[] = {
    {"GroupsUnderTheBound", Repeat("(", Bound - 2) + "1" + Repeat(")", Bound - 2), 1, false},
    {"GroupsOverTheBound", Repeat("(", Bound - 1) + "1" + Repeat(")", Bound - 1), 0, true},
    {"GroupsFarOverTheBound", Repeat("(", 100000) + "1" + Repeat(")", 100000), 0, true},
    {"SumUnderTheBound", Chain("1", "+", "1", Bound - 1), Bound - 1, false},
    {"SumOverTheBound", Chain("1", "+", "1", Bound), 0, true},
    {"SumOfAHundredThousandTerms", Chain("1", "+", "1", 100000), 0, true},
    {"SumOfXUnderTheBound", Chain("X", "+", "X", Bound - 1), 2.0 * (Bound - 1), false},
    {"SumOfXOverTheBound", Chain("X", "+", "X", Bound), 0, true},
    {"PowersUnderTheBound", Chain("X", "^", "1", Bound - 1), 2, false},
    {"PowersOverTheBound", Chain("X", "^", "1", Bound), 0, true},
    {"PowersOfFiftyThousandTerms", Chain("X", "^", "1", 50000), 0, true},
    {"ProductsOverTheBound", Chain("X", "*", "1", Bound), 0, true},
    {"CallsUnderTheBound", Repeat("abs(", Bound - 2) + "X" + Repeat(")", Bound - 2), 2, false},
    {"CallsOverTheBound", Repeat("abs(", Bound - 1) + "X" + Repeat(")", Bound - 1), 0, true},
    {"SumInsideGroupsOverTheBound", "(((" + Chain("X", "-", "1", Bound - 3) + ")))", 0, true},
    // A list function's call is two levels: the call and the root of its argument.
    {"ListCallsUnderTheBound", Repeat("randon(", Bound / 2 - 1) + "X" + Repeat(" 0)", Bound / 2 - 1), 2, false},
    {"ListCallsOverTheBound", Repeat("randon(", Bound / 2) + "X" + Repeat(" 0)", Bound / 2), 0, true},
};

class DepthTest : public NodesFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(DepthTest, AcceptedUnderTheBoundRefusedOverIt)
{
    const Case& c = GetParam();
    double value = NaN;
    OnWorkerThread([&] {
        auto root = std::make_unique<Node>(&pools);
        root->Process(c.Text, 3);
        if (!pools.get_IsCancel()) {
            root->get_IsInternalDependent();
            root->PreCalculeNode();
            const CarrierAlias point(nullptr, 2.0);
            value = root->GetValue(nullptr, nullptr, &point);
        }
        root.reset();
    });
    const auto errors = pools.ErrorsRead();
    if (!c.Refused) {
        EXPECT_TRUE(errors.empty()) << errors.front().ErrorToString();
        EXPECT_EQ(value, c.Value);
        return;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 1210);
    EXPECT_EQ(errors[0].Line, 3);
    EXPECT_EQ(errors[0].Object, "Node");
    EXPECT_EQ(errors[0].Detail,
              "Expression nested deeper than " + std::to_string(Bound) + " levels (" + c.Text.substr(0, 40) + "...)");
}

INSTANTIATE_TEST_SUITE_P(Bound, DepthTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

using DepthOfAGroup = NodesFixture;

// A group too deep for the bound is refused by the group itself, in its text.
TEST_F(DepthOfAGroup, IsRefusedInTheGroupsOwnText)
{
    const std::string inner = Chain("1", "+", "1", Bound);
    auto root = Parse("2*(" + inner + ")");
    const auto errors = pools.ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Object, "Parenthesis");
    EXPECT_EQ(errors[0].Detail,
              "Expression nested deeper than " + std::to_string(Bound) + " levels (" + inner.substr(0, 40) + "...)");
}

}  // namespace
}  // namespace NodesTest
