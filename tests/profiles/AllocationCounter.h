#pragma once
// The allocations of the profile test program, counted while `counting` is
// raised; the replaced global operator new is in CountingNew.h.

#include <atomic>

namespace ProfilesTest {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

}  // namespace ProfilesTest
