/*
 * Checks a byte budget that several reservations share. A reservation asks for its new total with
 * Resize, and the budget grants growth only while the sum of all holdings stays within the limit.
 * A refused request leaves the earlier size held, and shrinking, Reset or destruction gives bytes
 * back. The last test adds a scoped refusal that blocks growth on one thread while others go on
 * reserving.
 */
#include "foundation/CacheBudget.h"
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Plinthos::CacheBudget;
using Plinthos::CacheRefusal;
using Plinthos::CacheReservation;

TEST(CacheBudget, ReservationsShareTheLimitAndGiveBytesBack)
{
    CacheBudget budget(100);
    CacheReservation a(budget), b(budget);
    EXPECT_TRUE(a.Resize(60));
    EXPECT_FALSE(b.Resize(41));  // 60 + 41 > 100: nothing is taken
    EXPECT_EQ(budget.Held(), 60u);
    EXPECT_TRUE(b.Resize(40));
    EXPECT_FALSE(a.Resize(61));  // growth refused, the 60 held stay
    EXPECT_EQ(a.Bytes(), 60u);
    EXPECT_TRUE(a.Resize(10));
    EXPECT_EQ(budget.Held(), 50u);
    {
        // The 40 bytes pass to the new owner, so Held stays 10 + 40 = 50; leaving the scope
        // destroys that owner and brings it to 10.
        CacheReservation moved = std::move(b);
        EXPECT_EQ(b.Bytes(), 0u);
        EXPECT_EQ(budget.Held(), 50u);
    }
    EXPECT_EQ(budget.Held(), 10u);
    a.Reset();
    EXPECT_EQ(budget.Held(), 0u);
    EXPECT_FALSE(CacheReservation(budget).Resize(101));
}

TEST(CacheBudget, ConcurrentReservationsNeverPassTheLimit)
{
    CacheBudget budget(1000);
    std::vector<std::thread> threads;
    std::vector<int> taken(8, 0);
    std::vector<CacheReservation> held;
    for (int t = 0; t < 8; ++t) held.emplace_back(budget);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Eight threads make 8000 one-byte requests for 1000 bytes, so the limit is reached
            // whatever the interleaving.
            for (int k = 0; k < 1000; ++k)
                if (held[t].Resize(held[t].Bytes() + 1)) ++taken[t];
        });
    for (std::thread& thread : threads) thread.join();
    int sum = 0;
    for (int n : taken) sum += n;
    EXPECT_EQ(sum, 1000);
    EXPECT_EQ(budget.Held(), 1000u);
}

// A refusal is its thread's: there nothing is reserved, and a reservation
// made there never grows, wherever it is resized; other threads reserve as
// before, and shrinking gives bytes back as before.
TEST(CacheBudget, RefusalHoldsOnItsThreadAndForWhatWasMadeThere)
{
    CacheBudget budget(100);
    CacheReservation before(budget);
    std::optional<CacheReservation> made;
    {
        const CacheRefusal refusal;
        EXPECT_FALSE(budget.TryReserve(1));
        EXPECT_TRUE(budget.TryReserve(0));
        EXPECT_FALSE(before.Resize(10));
        made.emplace(budget);
        std::thread([&] { EXPECT_TRUE(budget.TryReserve(5)); }).join();
    }
    EXPECT_TRUE(before.Resize(10));
    EXPECT_FALSE(made->Resize(1));
    std::thread([&] { EXPECT_FALSE(made->Resize(1)); }).join();
    CacheReservation moved = std::move(*made);
    EXPECT_FALSE(moved.Resize(1));
    // 10 from the resized reservation and 5 taken directly by the other thread, which no
    // reservation object gives back.
    EXPECT_EQ(budget.Held(), 15u);
    budget.Release(5);
    EXPECT_TRUE(before.Resize(0));
    EXPECT_EQ(budget.Held(), 0u);
}

}  // namespace
