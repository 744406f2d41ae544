/*
 * Checks a list that does its own locking, first for results and range errors on one thread, then
 * for how the lock behaves between threads. The single-threaded cases build a small list step by
 * step and compare its content through Snapshot. The threaded cases set one thread against another
 * on the same list, with promises, latches and timeouts to tell a waiting call from a finished
 * one.
 */
#include "foundation/ListSlim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using Plinthos::Collections::ListSlim;
using namespace std::chrono_literals;

TEST(ListSlim, MembersActOnTheInnerList) {
    ListSlim<std::string> list;
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("b"), 1);
    EXPECT_EQ(list.Add("a"), 2);
    list.Insert(1, "c"); // a c b a
    list.Insert(4, "d"); // at the end
    EXPECT_EQ(list.Snapshot(), (std::vector<std::string>{"a", "c", "b", "a", "d"}));
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_EQ(list.IndexOf("z"), -1);
    EXPECT_TRUE(list.Contains("d"));
    EXPECT_TRUE(list.Remove("a")); // the first one only
    EXPECT_FALSE(list.Remove("z"));
    EXPECT_EQ(list.Snapshot(), (std::vector<std::string>{"c", "b", "a", "d"}));
    list.Set(0, "x");
    EXPECT_EQ(list[0], "x");
    // The list is x, b, a, d here: index 3 drops d, then two elements from index 0 drop x and b,
    // so only a is left.
    list.RemoveAt(3);
    list.RemoveRange(0, 2);
    EXPECT_EQ(list.Snapshot(), (std::vector<std::string>{"a"}));

    std::vector<std::string> target(3);
    // Index 2 leaves exactly the one slot the single element needs; index 3 leaves none, which is
    // refused as a bad argument rather than as a bad index.
    list.CopyTo(target, 2);
    EXPECT_EQ(target[2], "a");
    EXPECT_THROW(list.CopyTo(target, 3), std::invalid_argument);

    std::string visited;
    list.Visit([&](const std::string& s) { visited += s; });
    EXPECT_EQ(visited, "a");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsReadOnly());
    EXPECT_FALSE(list.IsFixedSize());
}

TEST(ListSlim, IndicesOutsideTheListThrow) {
    ListSlim<int> list;
    list.Add(1);
    list.Add(2);
    EXPECT_THROW(list.Get(2), std::out_of_range);
    EXPECT_THROW(list.Get(-1), std::out_of_range);
    EXPECT_THROW(list.Set(2, 0), std::out_of_range);
    // Insert accepts an index equal to the count, so 3 is its first bad index for two elements,
    // while Get, Set and RemoveAt already fail at 2.
    EXPECT_THROW(list.Insert(3, 0), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(2), std::out_of_range);
    // The second argument is a length, not an end: one plus two reaches past the two elements.
    EXPECT_THROW(list.RemoveRange(1, 2), std::out_of_range);
    EXPECT_THROW(list.RemoveRange(-1, 1), std::out_of_range);
    // The refused calls must leave the list as it was.
    EXPECT_EQ(list.Count(), 2);
}

TEST(ListSlim, SnapshotIsACopy) {
    ListSlim<int> list;
    list.Add(1);
    const auto snapshot = list.Snapshot();
    list.Add(2);
    EXPECT_EQ(snapshot, std::vector<int>{1});
}

TEST(ListSlim, LockIsReleasedWhenAMemberThrows) {
    auto* list = new ListSlim<int>; // leaked only if the writer below stays blocked
    EXPECT_THROW(list->Get(0), std::out_of_range);
    std::promise<void> done;
    auto finished = done.get_future();
    // Add needs the lock for writing, so it can finish on this other thread only if Get gave the
    // lock back while its exception was leaving.
    std::thread writer([&done, list] {
        list->Add(7);
        done.set_value();
    });
    if (finished.wait_for(10s) != std::future_status::ready) {
        // FAIL returns from the test, and destroying a thread that is still joinable would end the
        // whole program, so it is detached first.
        writer.detach();
        FAIL() << "Add stayed blocked after Get threw";
    }
    writer.join();
    EXPECT_EQ(list->Get(0), 7);
    delete list;
}

namespace {
// An element whose move into the list blocks until released: it holds Add inside the write lock.
struct Gate {
    std::latch entered{1};
    std::latch release{1};
};
struct Held {
    Gate* gate = nullptr;
    explicit Held(Gate* g) : gate(g) {}
    // Only a move from an element that still has its gate blocks. Both sides end with a null gate,
    // so later moves, such as those of a growing list, pass straight through and count neither
    // latch down twice.
    Held(Held&& other) noexcept : gate(other.gate) {
        other.gate = nullptr;
        if (gate) {
            gate->entered.count_down();
            gate->release.wait();
            gate = nullptr;
        }
    }
    Held& operator=(Held&&) = default;
};
} // namespace

TEST(ListSlim, ReaderWaitsBehindWriterAndThenContinues) {
    Gate gate;
    ListSlim<Held> list;
    std::thread writer([&] { list.Add(Held(&gate)); });
    gate.entered.wait(); // the writer is inside Add now
    std::promise<int> seen;
    auto count = seen.get_future();
    std::thread reader([&] { seen.set_value(list.Count()); });
    // A reader that starts late also ends in this timeout, so a busy machine cannot make the check
    // fail.
    EXPECT_EQ(count.wait_for(50ms), std::future_status::timeout);
    gate.release.count_down();
    EXPECT_EQ(count.get(), 1); // it saw the finished Add
    writer.join();
    reader.join();
}

TEST(ListSlim, ConcurrentWritersAndReaders) {
    constexpr int kWriters = 4;
    constexpr int kPerWriter = 2000;
    ListSlim<int> list;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            // Each writer adds its own block, for example 2000 to 3999 for writer 1, so all values
            // are distinct and the sorted list must equal its indices.
            for (int i = 0; i < kPerWriter; ++i) list.Add(w * kPerWriter + i);
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int round = 0; !stop.load(); ++round) {
                const int n = list.Count();
                if (n > 0) {
                    // Count and Get lock separately, but the list only grows in this test, so
                    // index n - 1 stays valid between them.
                    EXPECT_GE(list.Get(n - 1), 0);
                }
                // No writer adds -1, so the search has to pass over the whole list.
                list.IndexOf(-1);
                if (round % 32 == 0) {
                    long sum = 0;
                    list.Visit([&](int v) { sum += v; });
                    EXPECT_GE(static_cast<int>(list.Snapshot().size()), n);
                }
                std::this_thread::yield();
            }
        });
    }
    // The writers occupy the first four places of the vector. They are joined before stop is set,
    // so that the readers keep running for as long as anything is being added.
    for (int w = 0; w < kWriters; ++w) threads[static_cast<std::size_t>(w)].join();
    stop.store(true);
    for (std::size_t t = kWriters; t < threads.size(); ++t) threads[t].join();
    ASSERT_EQ(list.Count(), kWriters * kPerWriter);
    auto items = list.Snapshot();
    std::sort(items.begin(), items.end());
    for (int i = 0; i < kWriters * kPerWriter; ++i) ASSERT_EQ(items[static_cast<std::size_t>(i)], i);
}
