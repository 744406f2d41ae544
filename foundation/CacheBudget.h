#pragma once
// One budget of memory for every cache that trades memory for speed: the
// per-atom structure-factor terms, the drawn curves of the reflections and
// any other. A cache reserves what it would hold before it stores it; when
// the reservation is refused it computes instead of storing. The budget is
// the process's own (one run at a time), and a reservation gives its bytes
// back when it ends, so caches of different objects share the one figure.
//
// A thread that works for a twin of the run (data/DerivativeTwin.h) holds a
// CacheRefusal: a twin keeps no cache, computing instead what a cache would
// hold, so that its memory is its model alone.

#include <atomic>
#include <cstddef>

namespace Plinthos {

class CacheBudget {
public:
    // The figure every run starts with (see the README's memory section).
    static constexpr std::size_t DefaultBytes = std::size_t{256} << 20;

    explicit CacheBudget(std::size_t limit = DefaultBytes) : limit_(limit) {}
    CacheBudget(const CacheBudget&) = delete;
    CacheBudget& operator=(const CacheBudget&) = delete;

    // Takes `bytes` when they fit beside what is held; false takes nothing.
    bool TryReserve(std::size_t bytes);
    void Release(std::size_t bytes);

    std::size_t Held() const { return held_.load(std::memory_order_relaxed); }
    std::size_t Limit() const { return limit_.load(std::memory_order_relaxed); }
    // A new limit applies to later reservations; what is held stays held.
    void SetLimit(std::size_t limit) { limit_.store(limit, std::memory_order_relaxed); }

    // The budget of the process.
    static CacheBudget& Shared();

private:
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> limit_;
};

// While one lives on a thread, nothing is reserved on that thread (TryReserve
// of any budget refuses every byte), and a reservation made there refuses to
// grow for its whole life, on whatever thread it is resized later. Nests.
class CacheRefusal {
public:
    CacheRefusal();
    ~CacheRefusal();
    CacheRefusal(const CacheRefusal&) = delete;
    CacheRefusal& operator=(const CacheRefusal&) = delete;

    // Whether the calling thread holds one.
    static bool Active();
};

// Bytes held of a budget for one cache; given back when it is reset, resized
// down or destroyed. Move-only.
class CacheReservation {
public:
    CacheReservation() = default;
    explicit CacheReservation(CacheBudget& budget) : budget_(&budget) {}
    CacheReservation(CacheReservation&& other) noexcept;
    CacheReservation& operator=(CacheReservation&& other) noexcept;
    CacheReservation(const CacheReservation&) = delete;
    CacheReservation& operator=(const CacheReservation&) = delete;
    ~CacheReservation() { Reset(); }

    // Holds `bytes` in all: true when they are held, false when the budget
    // refused the growth (then what was held before is still held).
    bool Resize(std::size_t bytes);
    void Reset() { Resize(0); }
    std::size_t Bytes() const { return bytes_; }

private:
    CacheBudget* budget_ = &CacheBudget::Shared();
    std::size_t bytes_ = 0;
    bool refuses_ = CacheRefusal::Active();  // made under a CacheRefusal
};

}  // namespace Plinthos
