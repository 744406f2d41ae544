#pragma once
// The global operator new replaced by one that counts while `counting` is
// raised. A test program includes this in exactly one of its files.

#include <cstdlib>
#include <new>

#include "AllocationCounter.h"

// Kept out of line: inlined into a caller, the compiler would pair the
// library's new with this free and warn about a mismatch that is not there.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (ProfilesTest::counting.load(std::memory_order_relaxed)) ProfilesTest::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The no-throw form too: left to the library (or to a sanitizer's own), its
// blocks would come back through the free below.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (ProfilesTest::counting.load(std::memory_order_relaxed)) ProfilesTest::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
