#pragma once
// The additions a drawing would make into a calculated pattern, kept in the
// order it made them so that they can be made later, a range of points at a
// time. Each point then receives exactly the additions it would have
// received, in the same order, so the sums are the same to the bit however
// the points are shared out. Consecutive additions on neighbouring points
// (a walk out from a peak, either way) are kept as one run: an index, a
// direction and the values. A drawing announces each walk with Start and
// then adds its points in the walk's order, or writes a walk's values
// straight into the room Reserve gives and keeps them with Commit.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Dovrakel::Objects::Profiles {

class PatternAdditions {
public:
    // The data segment the next additions fall on.
    void set_Segment(std::size_t segment)
    {
        segment_ = static_cast<std::int32_t>(segment);
        open_ = false;
    }

    // A walk over the points i, i + step, i + 2·step, … (step ±1) begins:
    // its additions are kept as one run while they follow each other.
    void Start(std::size_t i, int step)
    {
        next_ = static_cast<std::int32_t>(i);
        step_ = step;
        open_ = false;
    }

    // Records y[i] += v on the current segment.
    void Add(std::size_t i, double v)
    {
        const auto p = static_cast<std::int32_t>(i);
        if (!open_ || p != next_) Open(p);
        next_ = p + step_;
        ++runs_.back().count;
        if (size_ == capacity_) Grow(1);
        values_[size_++] = v;
    }

    // Room for `most` values after those recorded.
    double* Reserve(std::size_t most)
    {
        if (capacity_ - size_ < most) Grow(most);
        return values_.get() + size_;
    }
    // Keeps the first `count` values written into the room of Reserve: the
    // additions on the points first, first + step, … of the current segment.
    void Commit(std::size_t first, int step, std::size_t count);

    // Makes, in the recorded order, every addition that falls on the points
    // [from, to) of `segment` into y (the segment's pattern).
    void Replay(std::size_t segment, std::size_t from, std::size_t to, double* y) const;

    // The points the additions fall on lie between `first` and `last`, each a
    // segment and a point in it ordered as the segments and their points
    // are: a range of points outside them receives no addition, and its
    // replay can pass this record by without reading it.
    struct Extent {
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        // Whether the points [from, to) of `segment` may receive an addition.
        bool Reaches(std::size_t segment, std::size_t from, std::size_t to) const
        {
            if (from >= to) return false;
            return Place(segment, from) <= last && Place(segment, to - 1) >= first;
        }
        static std::int64_t Place(std::size_t segment, std::size_t point)
        {
            return static_cast<std::int64_t>((segment << 32) | point);
        }
    };
    Extent Reach() const;

    // Forgets the additions; the storage stays for the next drawing.
    void Clear()
    {
        runs_.clear();
        size_ = 0;
        open_ = false;
    }
    // Gives back the room beyond about twice what the record holds: one
    // that held a wide drawing once keeps no room for it after.
    void Fit();
    std::size_t Count() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    struct Run {
        std::int32_t segment;
        std::int32_t first;  // the point of the first value
        std::int32_t step;   // +1 or −1 from one value's point to the next
        std::uint32_t count;
        std::size_t offset;  // of the first value in values_
    };

    // A new run at point p, in the direction of the walk.
    void Open(std::int32_t p);
    // Room for at least `more` further values.
    void Grow(std::size_t more);
    // Moves the values into room for `capacity` of them (at least size_).
    void Reallocate(std::size_t capacity);

    // The room a record starts with, and the least Fit leaves it.
    static constexpr std::size_t LeastRoom = 256;

    std::vector<Run> runs_;
    std::unique_ptr<double[]> values_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::int32_t segment_ = 0;
    std::int32_t next_ = 0;  // the point that continues the open run
    std::int32_t step_ = 1;
    bool open_ = false;
};

}  // namespace Dovrakel::Objects::Profiles
