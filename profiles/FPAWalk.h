#pragma once
// The two walks shared by the aberration convolutions: from the centre of
// the numerical-convolution grid outwards, each side ending at the first
// value at or below the cutoff, so that only the window around the peak is
// evaluated (the whole grid under held extents). Internal to the aberration shapes.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "profiles/ProfileInfo.h"
#include "profiles/ProfileMethodsShared.h"

namespace Dovrakel::Objects::Profiles::FPAWalk {

// Y[j], 0 outside the array.
inline double At(const std::vector<double>& y, std::int32_t j)
{
    return j >= 0 && j < static_cast<std::int32_t>(y.size()) ? y[static_cast<std::size_t>(j)] : 0.0;
}

// The main record's YWork, n zeros: reused when it has that length.
inline std::vector<double>& PrepareWork(ProfileInfo& mainInfo, std::size_t n)
{
    std::vector<double>& work = mainInfo.YWork;
    if (work.size() == n)
        std::fill(work.begin(), work.end(), 0.0);
    else
        work.assign(n, 0.0);
    return work;
}

// The result into Y unless it is to stay in YWork.
inline void Finish(ProfileInfo& mainInfo, bool keep)
{
    if (!keep) std::copy(mainInfo.YWork.begin(), mainInfo.YWork.end(), mainInfo.Y.begin());
}

struct Bounds {
    std::int32_t LeftEnd;   // the left walk goes on while i > LeftEnd
    std::int32_t RightEnd;  // the right walk goes on while i < RightEnd
    bool ClearNegativeEnd;  // a negative value that ends a walk is stored as 0
};

// Left walk from the centre m down, right walk from m + 1 up, storing
// value(i) into out[i]; a walk ends after the first value not above the
// cutoff (NaN included) or at its bound.
template <class Value>
void Walks(std::vector<double>& out, std::int32_t m, double cutoff, Bounds bounds, Value&& value)
{
    const auto n = static_cast<std::int32_t>(out.size());
    const auto store = [&](std::int32_t i) {
        const double v = value(i);
        double& slot = out[static_cast<std::size_t>(i)];
        slot = v;
        if (v > cutoff) return true;
        if (bounds.ClearNegativeEnd && v < 0.0) slot = 0.0;
        return false;
    };
    if (m < 0 || m >= n) return;
    for (std::int32_t i = m; store(i) && i > bounds.LeftEnd; --i) {
    }
    if (m + 1 >= n) return;
    for (std::int32_t i = m + 1; store(i) && i < bounds.RightEnd; ++i) {
    }
}

}  // namespace Dovrakel::Objects::Profiles::FPAWalk
