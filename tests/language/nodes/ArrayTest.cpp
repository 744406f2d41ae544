// Array values: bracketed lists of expressions or integers, the names of the
// data extremes and of the reflection indices, their dependences and caches.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "language/ArrayDecimal.h"
#include "language/ArrayInteger.h"
#include "language/CarrierAlias.h"
#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"
#include "tests/language/nodes/VariableHarness.h"

namespace VariablesTest {
namespace {

using Dovrakel::Math::ArrayDecimal;
using Dovrakel::Math::ArrayInteger;

// Each extreme holds an {X, Y} pair, and the eight numbers all differ, so an array that picks the
// wrong extreme or the wrong axis cannot match by accident.
class ArrayTest : public VariableHarness {
protected:
    ArrayTest()
    {
        data.XMin = {1.0, 10.0};
        data.XMax = {100.0, 20.0};
        data.YMin = {50.0, 2.0};
        data.YMax = {30.0, 500.0};
    }

    // An array with no element list and one with an empty list both give an empty vector here; a
    // node without text shows as "(none)" so that it still holds its position.
    std::vector<std::string> ElementTexts(const ArrayDecimal& array)
    {
        std::vector<std::string> texts;
        if (array.Elements)
            for (const auto& node : *array.Elements) texts.push_back(node->Text.value_or("(none)"));
        return texts;
    }

    CarrierToCalcule data;
};

TEST_F(ArrayTest, ABracketedListKeepsItsElementNodes)
{
    ArrayDecimal array(&pools);
    array.Process("[1 2 3]", 4);
    EXPECT_EQ(ElementTexts(array), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(array.get_Count(), 3);
    EXPECT_EQ(array.Text, "1 2 3");
    // The address is kept only to be compared. After the second Process the term "1" is unchanged,
    // so its node must be the same object, while the third element is dropped and the line number
    // moves to 5.
    const Node* first = (*array.Elements)[0].get();
    array.Process(" [1 2] ", 5);
    EXPECT_EQ(ElementTexts(array), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ((*array.Elements)[0].get(), first);
    EXPECT_EQ(array.Line, 5);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, SyntaxErrors)
{
    // A term is one operand: an operator between terms is no list.
    for (const char* text : {"[1 \"a\" 2]", "[1 [2] 3]", "[1 2*a]", "XMIN", "5", "xmin 5"}) {
        SCOPED_TRACE(text);
        // The pools outlive each pass of the loop, so the list is emptied first; otherwise the
        // record of one text would be compared with the next.
        pools.ErrorsClear();
        ArrayDecimal array(&pools);
        array.Process(text, 2);
        std::string inner = text;
        // The message quotes the text without its outer brackets: "[1 2*a]" is reported as "1
        // 2*a", while a text with no opening bracket, such as "xmin 5", is reported whole.
        if (inner.front() == '[') inner = inner.substr(1, inner.size() - 2);
        EXPECT_EQ(Errors(), (std::vector<std::string>{"1210 2 ArrayDecimal: Syntax Error: \"" + inner + "\""}));
    }
}

TEST_F(ArrayTest, DataExtremes)
{
    struct Extreme {
        const char* Name;
        double X, Y;
    };
    for (const Extreme& e : {Extreme{"xmin", 1, 10}, Extreme{"xmax", 100, 20}, Extreme{"ymin", 50, 2},
                             Extreme{"ymax", 30, 500}}) {
        SCOPED_TRACE(e.Name);
        ArrayDecimal array(&pools);
        array.Process(e.Name, 1);
        array.ProcessDependence();
        EXPECT_TRUE(array.get_IsArrayInternal());
        EXPECT_FALSE(array.Elements);
        EXPECT_EQ(array.get_Count(), 2);
        // The extremes depend on the experimental data but not on the peak, so they can be
        // evaluated below with a data context alone, both other arguments being null.
        EXPECT_TRUE(array.IsExpDependent);
        EXPECT_FALSE(array.get_IsPeakDependent());
        array.PreCalculeNode();
        const auto values = array.GetValue(&data, nullptr, nullptr);
        ASSERT_TRUE(values);
        EXPECT_EQ(*values, (std::vector<double>{e.X, e.Y}));
        // Without a complete data context: none.
        EXPECT_FALSE(array.GetValue(nullptr, nullptr, nullptr));
        CarrierToCalcule partial = data;
        // Only YMax is made NaN, yet all four names must then give no value: an extreme is
        // returned only when the context is complete, not just when its own pair is known.
        partial.YMax = {NaN, NaN};
        EXPECT_FALSE(array.GetValue(&partial, nullptr, nullptr));
    }
    // Another data context gives its own extremes.
    ArrayDecimal array(&pools);
    array.Process("xmin", 1);
    CarrierToCalcule other = data;
    other.XMin = {2.0, 7.0};
    // One array object serves both contexts in turn, so a result kept from the first call would
    // show up as {1, 10} in the second.
    EXPECT_EQ(*array.GetValue(&data, nullptr, nullptr), (std::vector<double>{1.0, 10.0}));
    EXPECT_EQ(*array.GetValue(&other, nullptr, nullptr), (std::vector<double>{2.0, 7.0}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, ContextDependentListsAreComputedPerContext)
{
    // The @ makes a refinable, and through the dependence on a the whole array reports get_IsFit
    // as true. The plain declaration in the next test gives false.
    Run("a = @4\n");
    ArrayDecimal array(&pools);
    // The product needs its parentheses because a list term is a single operand; written bare, 2*X
    // would be a syntax error.
    array.Process("[a (2*X)]", 1);
    array.ProcessDependence();
    EXPECT_EQ(array.VariablesDependet, (Dovrakel::Math::Nodes::VariableList{Find("a")}));
    EXPECT_TRUE(array.IsXDependent);
    EXPECT_TRUE(array.get_IsInternalDependent());
    EXPECT_FALSE(array.get_IsPeakDependent());
    EXPECT_TRUE(array.get_IsFit());
    array.PreCalculeNode();
    // The second element depends on X, which is unknown at pre-calculation, so nothing may be
    // stored. The calls below then give 2*1 = 2 and 2*3 = 6 for it, while the first stays 4.
    EXPECT_FALSE(array.Values);
    const CarrierAlias at1(nullptr, 1.0);
    const CarrierAlias at3(nullptr, 3.0);
    EXPECT_EQ(*array.GetValue(nullptr, nullptr, &at1), (std::vector<double>{4.0, 2.0}));
    EXPECT_EQ(*array.GetValue(nullptr, nullptr, &at3), (std::vector<double>{4.0, 6.0}));
    // Evaluation must not fill the cache either, or the values for one X would be returned for the
    // next.
    EXPECT_FALSE(array.Values);
}

TEST_F(ArrayTest, ContextFreeListsAreCachedUntilThePreCalculation)
{
    Run("a = 4\n");
    ArrayDecimal array(&pools);
    array.Process("[1 (2*a)]", 1);
    array.ProcessDependence();
    EXPECT_FALSE(array.get_IsInternalDependent());
    EXPECT_FALSE(array.get_IsFit());
    array.PreCalculeNode();
    const auto values = array.GetValue(nullptr, nullptr, nullptr);
    EXPECT_EQ(*values, (std::vector<double>{1.0, 8.0}));
    // Changing a variable does not invalidate the cache. With a raised from 4 to 5 the array still
    // returns 8 as its second element, and only the next PreCalculeNode brings it to 2*5 = 10, so
    // whoever changes a value has to run that step before reading.
    Find("a")->Value = 5.0;
    EXPECT_EQ(array.GetValue(nullptr, nullptr, nullptr), values);  // the same array object
    array.PreCalculeNode();
    EXPECT_EQ(*array.GetValue(nullptr, nullptr, nullptr), (std::vector<double>{1.0, 10.0}));
}

TEST_F(ArrayTest, DependenceFlagsFollowTheElements)
{
    ArrayDecimal array(&pools);
    array.Process("[FWHM 1]", 1);
    array.ProcessDependence();
    EXPECT_TRUE(array.IsFwhmDependent);
    // The same array is processed again, so a flag left by FWHM has to be cleared when the new
    // elements no longer need it, not merely set when they do.
    array.Process("[1 1]", 1);
    array.ProcessDependence();
    EXPECT_FALSE(array.IsFwhmDependent);
    EXPECT_FALSE(array.get_IsInternalDependent());
    array.Process("[DREF 1]", 1);
    array.ProcessDependence();
    EXPECT_TRUE(array.get_IsInternalDependent());
    EXPECT_TRUE(array.get_IsPeakDependent());
}

TEST_F(ArrayTest, IntegerLists)
{
    ArrayInteger array(&pools);
    array.Process("[1 0 -2]", 3);
    EXPECT_EQ(array.Elements, (std::vector<int32_t>{1, 0, -2}));
    EXPECT_EQ(array.ToString(), "[1 0 -2]");
    array.Process(" [ 1 1 1 ] ", 3);
    EXPECT_EQ(array.Elements, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(array.get_Count(), 3);
    // Process fills Elements only; Values stays empty until PreCalculeNode copies the numbers
    // over.
    EXPECT_FALSE(array.Values);
    array.PreCalculeNode();
    EXPECT_EQ(array.Values, (std::vector<int32_t>{1, 1, 1}));
    // This overload takes ready numbers instead of text. It replaces the earlier elements, and
    // nullopt leaves the list empty without recording an error.
    array.Process(std::optional<std::vector<int32_t>>{std::vector<int32_t>{4, 5}});
    EXPECT_EQ(array.ToString(), "[4 5]");
    array.Process(std::nullopt);
    EXPECT_TRUE(array.Elements.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, IntegerListErrors)
{
    struct Case {
        const char* Text;
        // The integers read before the bad term stay in the array: "[1 0 k]" keeps 1 and 0, and in
        // "[1 2.5 3]" the 3 after the bad term is not read.
        std::vector<int32_t> Kept;
        // A quoted string in the list makes the message quote the whole inner text, whereas an
        // unreadable term is quoted alone.
        std::string Error;
    };
    const std::vector<Case> cases = {
        {"[1 \"a\" 2]", {1}, "1131 1 ArrayInteger: Syntax Error: \"1 \"a\" 2\""},
        {"[1 2.5 3]", {1}, "1131 1 ArrayInteger: Syntax Error: \"2.5\""},
        {"[1 0 k]", {1, 0}, "1131 1 ArrayInteger: Syntax Error: \"k\""},
        {"[1 hkl]", {1}, "1131 1 ArrayInteger: Syntax Error: \"hkl\""},
        {"[3 +]", {3}, "1131 1 ArrayInteger: Syntax Error: \"+\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        pools.ErrorsClear();
        ArrayInteger array(&pools);
        array.Process(c.Text, 1);
        EXPECT_EQ(array.Elements, c.Kept);
        EXPECT_EQ(Errors(), (std::vector<std::string>{c.Error}));
    }
}

TEST_F(ArrayTest, TheReflectionIndices)
{
    ArrayInteger array(&pools);
    array.Process("hkl", 1);
    EXPECT_TRUE(array.get_IsArrayInternal());
    EXPECT_TRUE(array.get_IsHKLDependent());
    // The count is 3 before any reflection is known, whereas GetValue gives nothing until the
    // reflection carries its indices.
    EXPECT_EQ(array.get_Count(), 3);
    EXPECT_EQ(array.ToString(), "hkl");
    CarrierReflection reflection;
    EXPECT_FALSE(array.GetValue(&reflection));
    EXPECT_FALSE(array.GetValue(nullptr));
    reflection.HKL = std::array<int32_t, 3>{1, 0, -2};
    const auto indices = array.GetValue(&reflection);
    ASSERT_TRUE(indices);
    EXPECT_EQ(std::vector<int32_t>(indices->begin(), indices->end()), (std::vector<int32_t>{1, 0, -2}));

    array.Process("[2 2 0]", 1);
    EXPECT_FALSE(array.get_IsArrayInternal());
    // The array now holds its own numbers, so the reflection passed in, still 1 0 -2, must have no
    // influence on the result.
    const auto plain = array.GetValue(&reflection);
    EXPECT_EQ(std::vector<int32_t>(plain->begin(), plain->end()), (std::vector<int32_t>{2, 2, 0}));
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace VariablesTest
