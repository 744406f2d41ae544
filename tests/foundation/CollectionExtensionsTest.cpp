/*
 * Checks free functions that work on different kinds of sequence: two comparisons, a search, a
 * count, an emptiness test and a visitor. The inputs include a list that cannot tell its own size
 * and a null pointer, so the helpers may not rely on a size member or on a sequence being there.
 */
#include "foundation/CollectionExtensions.h"

#include <gtest/gtest.h>

#include <forward_list>
#include <string>
#include <vector>

namespace Ext = Plinthos::Collections::Extensions;

TEST(CollectionExtensions, IsEqualAndIsAllEqual) {
    struct Case {
        std::vector<std::int32_t> a, b;
        bool equal, allEqual;
    };
    // IsEqual needs the same order, while IsAllEqual needs equal lengths and shared values: {1, 3}
    // fails against {1, 2} because 3 is not found there.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true, true},
        {{1, 2}, {2, 1}, false, true},
        {{1, 1}, {1, 2}, false, true}, // repetitions are not counted
        {{1, 2}, {1, 2, 3}, false, false},
        {{1, 3}, {1, 2}, false, false},
        {{}, {}, false, false}, // two empty lists are not equal
        {{1}, {}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ext::IsEqual(c.a, c.b), c.equal) << testing::PrintToString(c.a) << testing::PrintToString(c.b);
        EXPECT_EQ(Ext::IsAllEqual(c.a, c.b), c.allEqual) << testing::PrintToString(c.a) << testing::PrintToString(c.b);
    }
}

TEST(CollectionExtensions, IndexCountAndEmptiness) {
    const std::forward_list<std::string> words{"a", "b", "a"}; // no size of its own
    EXPECT_EQ(Ext::GetIndexOf(words, std::string("a")), 0);
    EXPECT_EQ(Ext::GetIndexOf(words, std::string("b")), 1);
    EXPECT_EQ(Ext::GetIndexOf(words, std::string("z")), -1);
    EXPECT_EQ(Ext::Count(words), 3);
    EXPECT_EQ(Ext::Count(std::vector<int>(4)), 4);

    const std::vector<int>* none = nullptr;
    EXPECT_TRUE(Ext::IsNullOrEmpty(none));
    EXPECT_TRUE(Ext::IsNullOrEmpty(std::vector<int>{}));
    EXPECT_FALSE(Ext::IsNullOrEmpty(words));
    EXPECT_TRUE(Ext::IsNullOrEmpty(std::forward_list<int>{}));
}

TEST(CollectionExtensions, ForeachVisitsInOrderAndReturnsTheSequence) {
    std::vector<int> values{3, 1, 2};
    std::string order;
    auto& same = Ext::Foreach(values, [&](int v) { order += std::to_string(v); });
    EXPECT_EQ(&same, &values);
    // Taking the element by reference lets the visitor change the caller's vector; the digits
    // gathered earlier keep the old values.
    Ext::Foreach(same, [&](int& v) { v *= 10; });
    EXPECT_EQ(order, "312");
    EXPECT_EQ(values, (std::vector<int>{30, 10, 20}));
}
