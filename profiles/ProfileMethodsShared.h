#pragma once
// What the files of ProfileMethods share: the degree and radian factors, a
// record's wavelength and the s units per degree at its peak, the bin width
// of a data point, the calculated pattern the transfers add into, the test
// that a record's peak has a point of the segment, and the extent a drawing
// under held extents covers.

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/Constants.h"
#include "language/CarrierExperimental.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::Profiles::MethodsShared {

using AllCarriers::CarrierExperimental;

using Plinthos::DegToRad;
using Plinthos::NaN;
using Plinthos::RadToDeg;

// The wavelength of the record's line; NaN when the line is not there.
inline double Wavelength(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    const auto index = static_cast<std::size_t>(info.RadiationIndex);
    if (info.RadiationIndex < 0 || index >= experimental.Radiations.size() || !experimental.Radiations[index])
        return NaN;
    return experimental.Radiations[index]->Values[0];
}

// s-unit offset per degree 2θ at the record's peak.
inline double DegreesToReciprocal(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    return std::cos(info.X / 2.0 * DegToRad) * std::numbers::pi / (Wavelength(experimental, info) * 180.0);
}

// The width of the bin of point i (ProfileMethods::PointBin).
inline double BinWidth(std::span<const double> x, std::size_t i)
{
    const std::size_t last = x.size() - 1;
    if (last == 0) return 0.0;
    if (i == 0) return x[1] - x[0];
    if (i == last) return x[last] - x[last - 1];
    return (x[i + 1] - x[i - 1]) / 2.0;
}

// A calculated pattern of one segment that the transfers add into.
struct SpanTarget {
    double* y;
    void Start(std::size_t, int) const {}
    void Add(std::size_t i, double v) const { y[i] += v; }
#if defined(__SSE2__)
    // The points i and i + 1, lanes in that order.
    void Add(std::size_t i, __m128d v) const { _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), v)); }
#endif
};

// The record's peak has a point of the segment: a record never located
// (getCenter not run) has none, and is passed over.
inline bool Located(const ProfileInfo& info, std::span<const double> x)
{
    return info.IndexX >= 0 && static_cast<std::size_t>(info.IndexX) < x.size();
}

// The extent a drawing under held extents covers: the one a drawing of the
// present values kept, when it lies on the record's segment; otherwise (none
// kept, or the peak has changed segment) the drawing is a free one.
inline const DrawnExtent* HeldExtent(const CarrierExperimental& experimental, const ProfileInfo& info,
                                     std::span<const double> x, const DrawnExtent* extent)
{
    if (extent == nullptr || !experimental.HoldExtents) return nullptr;
    return extent->Covers(info.IndexSegment, x.size()) ? extent : nullptr;
}

// The cutoff of the walks over the numerical-convolution grid: the
// experimental's, or none under held extents, where they cover the whole grid
// so that the points a derivative's sides draw read the profile wherever its
// cutoff falls on either side.
inline double GridWalkCutoff(const CarrierExperimental& experimental)
{
    return experimental.HoldExtents ? -std::numeric_limits<double>::infinity() : experimental.Cutoff;
}

}  // namespace Dovrakel::Objects::Profiles::MethodsShared
