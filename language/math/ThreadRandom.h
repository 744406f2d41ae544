#pragma once
// Uniform pseudo-random doubles from one generator per thread. Every thread's generator is
// seeded from a master seed drawn once per process and the thread's own stream number, so
// threads never share a generator and no two threads draw the same sequence.

#include <cstdint>

namespace Dovrakel::Math {

class ThreadRandom {
public:
    ThreadRandom() = delete;

    // A uniform double in [0, 1) from the calling thread's generator.
    static double NextDouble();

    // The master seed of the process (drawn from the system's entropy source at first use).
    static std::uint64_t MasterSeed();

    // Replaces the master seed and restarts the stream numbering: every thread reseeds at its
    // next draw, the first thread to draw getting stream 0. Meant for reproducible tests.
    static void SetMasterSeed(std::uint64_t seed);
};

} // namespace Dovrakel::Math
