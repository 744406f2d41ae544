/*
 * Hands out uniform doubles from a thread-local Mersenne Twister, so a draw takes no lock once the
 * engine is seeded. A process-wide state holds the seed, the next stream number and a generation
 * count; a draw compares that count with the thread's own and reseeds when they differ. Setting a
 * new master seed raises the count, and threads notice it at their next draw.
 */
#include "language/math/ThreadRandom.h"

#include <atomic>
#include <mutex>
#include <random>

namespace Dovrakel::Math {

namespace {

struct MasterState {
    std::mutex lock;
    std::uint64_t seed;
    std::uint64_t nextStream = 0;
    std::atomic<std::uint64_t> generation{1};

    MasterState()
    {
        std::random_device device;
        seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
};

MasterState& Master()
{
    // A function-local static is built once, at first use, even when several threads arrive
    // together.
    static MasterState state;
    return state;
}

struct ThreadState {
    std::uint64_t generation = 0; // 0: never seeded
    std::mt19937_64 engine;
};

thread_local ThreadState current;

std::mt19937_64& Engine()
{
    MasterState& master = Master();
    const std::uint64_t generation = master.generation.load(std::memory_order_acquire);
    if (current.generation != generation) {
        std::uint64_t seed;
        std::uint64_t stream;
        {
            std::lock_guard guard(master.lock);
            seed = master.seed;
            stream = master.nextStream++;
            // Read again under the lock that guards its changes, so it belongs to the seed just
            // copied; the value loaded earlier may be older and would cause a second reseed.
            current.generation = master.generation.load(std::memory_order_relaxed);
        }
        std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                               static_cast<std::uint32_t>(stream), static_cast<std::uint32_t>(stream >> 32)};
        current.engine.seed(sequence);
    }
    return current.engine;
}

} // namespace

// The top 53 bits of a 64-bit draw, scaled by 2^−53: every double k·2^−53, k < 2^53, equally
// likely; 1 never occurs.
double ThreadRandom::NextDouble()
{
    return static_cast<double>(Engine()() >> 11) * 0x1.0p-53;
}

std::uint64_t ThreadRandom::MasterSeed()
{
    MasterState& master = Master();
    std::lock_guard guard(master.lock);
    return master.seed;
}

void ThreadRandom::SetMasterSeed(std::uint64_t seed)
{
    MasterState& master = Master();
    std::lock_guard guard(master.lock);
    master.seed = seed;
    master.nextStream = 0;
    master.generation.fetch_add(1, std::memory_order_release);
}

} // namespace Dovrakel::Math
