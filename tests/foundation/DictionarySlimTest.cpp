/*
 * Checks a locked dictionary that keeps its entries in numbered slots. Lookups come in a throwing
 * and a non-throwing form, and so do additions. Enumeration, CopyTo and the key list follow slot
 * order, so they depend on the history of changes and not on hashing. The last two tests concern
 * the lock: it is let go when a member throws, and concurrent additions of one key have a single
 * winner.
 */
#include "foundation/DictionarySlim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Plinthos::Collections::DictionarySlim;

TEST(DictionarySlim, AddTryAddAndLookups) {
    DictionarySlim<int, std::string> d;
    d.Add(1, "one");
    EXPECT_TRUE(d.TryAdd(2, "two"));
    EXPECT_FALSE(d.TryAdd(1, "uno")); // present: nothing changes
    EXPECT_EQ(d.Get(1), "one");
    EXPECT_THROW(d.Add(1, "uno"), std::invalid_argument);
    EXPECT_EQ(d.Get(1), "one");
    EXPECT_THROW(d.Get(3), std::out_of_range);
    EXPECT_EQ(d.Find(3), std::nullopt);
    EXPECT_EQ(d.Find(2), "two");
    EXPECT_TRUE(d.ContainsKey(2));
    d.Set(2, "deux");
    d.Set(3, "trois");
    EXPECT_EQ(d.Get(2), "deux");
    EXPECT_EQ(d.Count(), 3);
    EXPECT_TRUE(d.Remove(1));
    EXPECT_FALSE(d.Remove(1));
    EXPECT_FALSE(d.ContainsKey(1));
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Snapshot().empty());
}

TEST(DictionarySlim, KeysListIsACopy) {
    DictionarySlim<int, int> d;
    d.Add(5, 50);
    const auto keys = d.GetKeysList();
    d.Add(6, 60);
    // The list taken before the second Add still holds one key, so callers may keep it while the
    // dictionary changes.
    EXPECT_EQ(keys, std::vector<int>{5});
    EXPECT_EQ(d.GetKeysList(), (std::vector<int>{5, 6}));
}

// The order depends on the changes only: insertion order, and an addition refills the most
// recently freed slot. Keys chosen so that hash order would differ.
TEST(DictionarySlim, EnumerationOrderFollowsTheSlots) {
    DictionarySlim<int, char> d;
    for (const int key : {40, 3, 1000, 7}) d.Add(key, 'a');
    d.Set(3, 'b'); // replacing keeps the place
    EXPECT_EQ(d.GetKeysList(), (std::vector<int>{40, 3, 1000, 7}));
    d.Remove(3);
    d.Remove(7);
    d.Add(5, 'c');  // takes the slot of 7
    d.Add(99, 'd'); // takes the slot of 3
    d.Add(1, 'e');  // appended
    EXPECT_EQ(d.GetKeysList(), (std::vector<int>{40, 99, 1000, 5, 1}));

    // Five entries written from index 1 fill the six places exactly; from index 2 only four
    // remain, and CopyTo throws.
    std::vector<std::pair<int, char>> pairs(6);
    d.CopyTo(pairs, 1);
    EXPECT_EQ(pairs[1], (std::pair<int, char>{40, 'a'}));
    EXPECT_EQ(pairs[5], (std::pair<int, char>{1, 'e'}));
    EXPECT_THROW(d.CopyTo(pairs, 2), std::invalid_argument);
    std::string visited;
    d.Visit([&](int, char c) { visited += c; });
    // One letter per slot in order: 40 a, 99 d, 1000 a, 5 c, 1 e.
    EXPECT_EQ(visited, "adace");
}

TEST(DictionarySlim, LockIsReleasedWhenAMemberThrows) {
    DictionarySlim<int, int> d;
    d.Add(1, 1);
    EXPECT_THROW(d.Add(1, 2), std::invalid_argument);
    EXPECT_THROW(d.Get(9), std::out_of_range);
    // Runs on another thread, since a lock left held by this one would have to stop somebody else.
    std::thread other([&] { d.Add(2, 2); });
    other.join(); // would never return if a lock had been kept
    EXPECT_EQ(d.Count(), 2);
}

TEST(DictionarySlim, ConcurrentTryAddHasOneWinnerPerKey) {
    constexpr int kThreads = 6;
    constexpr int kKeys = 3000;
    DictionarySlim<int, int> d;
    std::atomic<int> wins{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                if (d.TryAdd(k, t)) wins.fetch_add(1);
                // Nothing is removed here, so a key that is found stays, and Get cannot throw
                // between the two calls.
                if (d.ContainsKey(k)) {
                    EXPECT_LT(d.Get(k), kThreads);
                }
                // Enumerates and copies keys at 0, 500 and so on to 2500 while other threads are
                // adding.
                if (k % 500 == 0) {
                    d.Visit([](int, int) {});
                    d.GetKeysList();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Six threads try each key, 18000 attempts in all, and only 3000 may report success.
    EXPECT_EQ(wins.load(), kKeys);
    EXPECT_EQ(d.Count(), kKeys);
}
