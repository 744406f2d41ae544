/*
 * Stores recorded additions as runs over one flat value array, each run holding the offset of its
 * first value. Adding point by point opens a run here and then counts it up, while Commit appends
 * a finished run whose values already sit past the recorded ones. Replay clips each run to the
 * requested points, and Reach bounds them all.
 */
#include "profiles/PatternAdditions.h"

#include <algorithm>
#include <memory>

namespace Dovrakel::Objects::Profiles {

void PatternAdditions::Open(std::int32_t p)
{
    runs_.push_back({segment_, p, step_, 0, size_});
    open_ = true;
}

void PatternAdditions::Grow(std::size_t more)
{
    Reallocate(std::max({capacity_ * 2, size_ + more, LeastRoom}));
}

void PatternAdditions::Fit()
{
    // With 1000 values the limit is 2256, so a capacity of 4096 shrinks to 1500.
    if (capacity_ <= 2 * size_ + LeastRoom) return;
    Reallocate(std::max(size_ + size_ / 2, LeastRoom));
}

void PatternAdditions::Reallocate(std::size_t capacity)
{
    // The new room is uninitialised and only size_ values move, so uncommitted values and pointers
    // from Reserve do not survive.
    auto values = std::make_unique_for_overwrite<double[]>(capacity);
    std::copy(values_.get(), values_.get() + size_, values.get());
    values_ = std::move(values);
    capacity_ = capacity;
}

void PatternAdditions::Commit(std::size_t first, int step, std::size_t count)
{
    // Closed even for zero values, so a later Add opens its own run instead of extending this one.
    open_ = false;
    if (count == 0) return;
    runs_.push_back({segment_, static_cast<std::int32_t>(first), step, static_cast<std::uint32_t>(count), size_});
    size_ += count;
}

PatternAdditions::Extent PatternAdditions::Reach() const
{
    Extent extent;
    for (const Run& run : runs_) {
        // An empty run would wrap the unsigned count - 1.
        if (run.count == 0) continue;
        const std::int64_t end = run.first + run.step * static_cast<std::int64_t>(run.count - 1);
        const auto segment = static_cast<std::size_t>(run.segment);
        const std::int64_t a = Extent::Place(segment, static_cast<std::size_t>(std::min<std::int64_t>(run.first, end)));
        const std::int64_t b = Extent::Place(segment, static_cast<std::size_t>(std::max<std::int64_t>(run.first, end)));
        extent.first = std::min(extent.first, a);
        extent.last = std::max(extent.last, b);
    }
    return extent;
}

void PatternAdditions::Replay(std::size_t segment, std::size_t from, std::size_t to, double* y) const
{
    const auto lo = static_cast<std::int64_t>(from);
    const auto hi = static_cast<std::int64_t>(to);  // one past the last point
    for (const Run& run : runs_) {
        if (run.segment != static_cast<std::int32_t>(segment)) continue;
        const std::int64_t first = run.first;
        const auto count = static_cast<std::int64_t>(run.count);
        const double* v = values_.get() + run.offset;
        if (run.step > 0) {
            // Points first + k for k in [0, count).
            const std::int64_t begin = std::max<std::int64_t>(0, lo - first);
            const std::int64_t end = std::min(count, hi - first);
            for (std::int64_t k = begin; k < end; ++k) y[first + k] += v[k];
        } else {
            // Points first − k.
            const std::int64_t begin = std::max<std::int64_t>(0, first - hi + 1);
            // First 10, count 4 and range [8, 10) give k = 1 and 2, points 9 and 8.
            const std::int64_t end = std::min(count, first - lo + 1);
            for (std::int64_t k = begin; k < end; ++k) y[first - k] += v[k];
        }
    }
}

}  // namespace Dovrakel::Objects::Profiles
