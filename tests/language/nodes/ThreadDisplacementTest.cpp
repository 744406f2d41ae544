// A variable displaced for one thread only: the expressions of that thread
// see the displaced value, another thread sees the current one at the same
// time, no shared cache keeps the displaced value, and what the displaced
// evaluation would report is not recorded but marks the displacement failed.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "language/nodes/ThreadDisplacement.h"
#include "tests/language/nodes/VariableHarness.h"

namespace VariablesTest {
namespace {

using Dovrakel::Math::Nodes::ThreadDisplacement;

class ThreadDisplacementTest : public VariableHarness {};

TEST_F(ThreadDisplacementTest, OnlyTheDisplacingThreadSeesTheStep)
{
    Run("a = @2\nk = a*3\n");
    Variable& a = *Find("a");
    Variable& k = *Find("k");
    std::promise<void> displaced;
    std::promise<void> read;
    std::future<double> inside = std::async(std::launch::async, [&] {
        const ThreadDisplacement displacement(&a, 0.5);
        displaced.set_value();
        read.get_future().wait();  // the other thread reads while this one is displaced
        return k.GetValue(nullptr, nullptr, nullptr);
    });
    displaced.get_future().wait();
    EXPECT_EQ(a.get_Value(), 2.0);
    EXPECT_EQ(k.GetValue(nullptr, nullptr, nullptr), 6.0);
    read.set_value();
    EXPECT_EQ(inside.get(), 7.5);
    // The cache of k still holds the value at the current a.
    EXPECT_EQ(k.Value, 6.0);
    EXPECT_FALSE(a.IsCalculeDerivative);
}

TEST_F(ThreadDisplacementTest, AReportWhileDisplacedMarksItFailed)
{
    // The minimum of c follows a: a displaced by 0.5 puts c below it.
    Run("a = @2\nc = 2 min a - 0.05\n");
    Variable& a = *Find("a");
    Variable& c = *Find("c");
    {
        const ThreadDisplacement inLimits(&a, 0.01);
        EXPECT_EQ(c.GetValue(nullptr, nullptr, nullptr), 2.0);
        EXPECT_FALSE(inLimits.Failed());
    }
    {
        const ThreadDisplacement beyond(&a, 0.5);
        EXPECT_EQ(c.GetValue(nullptr, nullptr, nullptr), 2.0);
        EXPECT_TRUE(beyond.Failed());
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(c.OutOfLimits);
    // Without a displacement the same violation is reported as ever.
    a.Value = 2.5;
    c.GetValue(nullptr, nullptr, nullptr);
    EXPECT_TRUE(c.OutOfLimits);
    EXPECT_FALSE(Errors().empty());
}

}  // namespace
}  // namespace VariablesTest
