/*
 * Counts the bytes caches hold against a limit, using atomics instead of a lock. A reservation
 * asks its budget only for growth and hands back what it drops, while a per-thread counter makes
 * TryReserve refuse during a CacheRefusal.
 */
#include "foundation/CacheBudget.h"
#include <utility>

namespace Plinthos {

namespace {

thread_local int refusals = 0;

}  // namespace

CacheRefusal::CacheRefusal() { ++refusals; }
CacheRefusal::~CacheRefusal() { --refusals; }
bool CacheRefusal::Active() { return refusals > 0; }

bool CacheBudget::TryReserve(std::size_t bytes)
{
    if (bytes > 0 && CacheRefusal::Active()) return false;
    std::size_t held = held_.load(std::memory_order_relaxed);
    do {
        const std::size_t limit = Limit();
        // Testing bytes > limit first keeps limit - bytes from wrapping. With limit 100 and 70
        // held, 40 is refused (70 > 60) and 30 fits. A failed exchange reloads held, so the test
        // repeats.
        if (bytes > limit || held > limit - bytes) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

void CacheBudget::Release(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

CacheBudget& CacheBudget::Shared()
{
    static CacheBudget budget;
    return budget;
}

CacheReservation::CacheReservation(CacheReservation&& other) noexcept
    : budget_(other.budget_), bytes_(std::exchange(other.bytes_, 0)), refuses_(other.refuses_)
{
}

CacheReservation& CacheReservation::operator=(CacheReservation&& other) noexcept
{
    if (this != &other) {
        // Must come before budget_ changes, so the old bytes return to their own budget.
        Reset();
        budget_ = other.budget_;
        bytes_ = std::exchange(other.bytes_, 0);
        refuses_ = other.refuses_;
    }
    return *this;
}

bool CacheReservation::Resize(std::size_t bytes)
{
    if (bytes > bytes_) {
        if (refuses_ || !budget_->TryReserve(bytes - bytes_)) return false;
    } else if (bytes < bytes_) {
        budget_->Release(bytes_ - bytes);
    }
    bytes_ = bytes;
    return true;
}

}  // namespace Plinthos
