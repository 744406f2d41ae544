#pragma once
// Numerics of sampled peak profiles on the three grids of an experimental:
//  - data grid: the 2θ points of one data segment (XGrids, Steps);
//  - FFT grid: N reciprocal offsets s (1/Å) in transform order, index k < N/2
//    at k·Δs and k ≥ N/2 at (k − N)·Δs (SGrid);
//  - numerical-convolution grid: 2M + 1 offsets in 2θ from the peak, 0 at
//    index M (OffsetGrid).
// Areas and half-maximum widths of sampled profiles, the transfers of a
// peak's profile from the FFT grid or the numerical-convolution grid onto
// the data grid (adding scaled values into a calculated pattern), the index
// walk along the FFT grid and the product of transforms. Stateless; nothing
// here records an error or allocates. A reciprocal offset Δs at a peak at
// 2θ₀ is the 2θ offset Δ · cos θ₀ · π / (180 λ), λ the peak's line.

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "profiles/PatternAdditions.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::AllCarriers {
class CarrierExperimental;
}

namespace Dovrakel::Objects::Profiles {

using AllCarriers::CarrierExperimental;

class ProfileMethods {
public:
    using Complex = std::complex<double>;
    using InfoList = std::vector<std::shared_ptr<ProfileInfo>>;

    ProfileMethods() = delete;

    // Trapezoid area of y over x: the interval i counts x[i+1] − x[i], or
    // `step` when it is not NaN; the intervals come from x (y at least as long).
    static double CalculeNumericArea(std::span<const double> y, std::span<const double> x, double step);
    // Area in s units of the real parts of an FFT-grid profile, by the
    // left-point rule in ascending s; the two largest-s samples carry no weight.
    static double CalculeNumericArea(std::span<const Complex> f, std::span<const double> s);
    // Area of the record's Y on the grid it lies on. On the data grid: the
    // samples from IndexX down to index 1 and up from IndexX + 1, each side
    // up to its first non-positive value, times the segment's step (or the
    // interval to the next point); on the numerical-convolution grid: the
    // trapezoid area over the grid.
    static double CalculeNumericArea(const CarrierExperimental& experimental, const ProfileInfo& info);

    // FWHM of a profile centred at the middle index n/2 of y, in the unit of x.
    static double CalculeNumericFwhm(std::span<const double> y, std::span<const double> x, double maximum);
    // FWHM in s units of the real parts of an FFT-grid profile. The profile is
    // taken as wrapped (maximum at index 0) unless `mayBeShifted` is set and
    // not both end samples exceed half the maximum; a shifted profile has its
    // maximum found by climbing.
    static double CalculeNumericFwhm(std::span<const Complex> f, std::span<const double> s, bool mayBeShifted,
                                     double maximum);
    // FWHM in degrees of the record's Y with maximum Height: between IndexMin,
    // IndexX and IndexMax on the data grid, or the centred form over the
    // numerical-convolution grid.
    static double CalculeNumericFwhm(const ProfileInfo& info, const CarrierExperimental& experimental);

    // Adds scale × the record's FFT-grid profile (YFT, peak at X) into the
    // calculated pattern yc of segment x, walking out from the peak while the
    // value exceeds `cutoff` (NaN counts as 0) and the point lies within
    // ProfileXMax (0: no limit); the left walk takes the points at or below
    // X, the right walk those above it, each value interpolated through the
    // six FFT samples around its offset (Lagrange). With `negativeLobes` (the
    // profile has a term that may dip below zero) a walk that stops where a
    // negative lobe follows (a sample below −cutoff, or below 10⁻⁹ of the
    // largest value drawn, further out on its side) goes on through the
    // lobe to its last such sample. The drawn points of a peak narrower than
    // five points (its drawn integral breadth) or with such lobes keep the
    // area of the FFT-grid profile over their bins within AreaTolerance:
    // scaled, or drawn as the profile's averages over the bins. A peak outside
    // the segment adds nothing. Writes IndexMin and IndexMax (FFT-grid
    // indices of the walks' ends). With `extent`, a drawing keeps there the
    // points it added, or, under the experimental's HoldExtents, adds the
    // points kept there (whatever their values, with no lobe search) and
    // keeps nothing.
    static void TransposeFT2X(std::span<double> yc, std::span<const double> x, std::span<const double> s,
                              ProfileInfo& info, const CarrierExperimental& experimental, double scale,
                              double cutoff, bool negativeLobes = false, DrawnExtent* extent = nullptr);
    // The same additions, recorded in order instead of made.
    static void TransposeFT2X(PatternAdditions& yc, std::span<const double> x, std::span<const double> s,
                              ProfileInfo& info, const CarrierExperimental& experimental, double scale,
                              double cutoff, bool negativeLobes = false, DrawnExtent* extent = nullptr);
    // The same onto the numerical-convolution grid xc (target of its length),
    // from its centre, with the experimental's Cutoff as the cutoff value.
    static void TransposeFT2XCN(std::span<double> target, std::span<const double> xc, std::span<const double> s,
                                ProfileInfo& info, double scale, const CarrierExperimental& experimental);
    // Adds scale × the record's Y (on the numerical-convolution grid xc) into
    // yc of segment x, with the stops of TransposeFT2X. Writes IndexMin and
    // IndexMax (grid indices of the walks' ends). A record drawn at the
    // points (SampleGrid::Points) has its term evaluated at every data point
    // instead, within the window and with the area that ProfileBase::CalculeYc
    // gives it in per-peak mode, so that a peak a few steps wide keeps its
    // true shape; IndexMin and IndexMax are then the window's points.
    // `extent` as for TransposeFT2X; a held point of a record on the
    // experimental's grid whose offset has no line the walks read reads 0.
    static void TransposeXNC2X(std::span<double> yc, std::span<const double> x, std::span<const double> xc,
                               ProfileInfo& info, double scale, double cutoff,
                               const CarrierExperimental& experimental, DrawnExtent* extent = nullptr);
    // The same additions, recorded in order instead of made.
    static void TransposeXNC2X(PatternAdditions& yc, std::span<const double> x, std::span<const double> xc,
                               ProfileInfo& info, double scale, double cutoff,
                               const CarrierExperimental& experimental, DrawnExtent* extent = nullptr);

    // Moves j along the FFT grid g towards v. Descending: to the lower
    // neighbour of v (g[j] ≤ v), never past N/2 − 1; ascending, from below:
    // to the first index at or above v, never past N/2. From above, both walk
    // down to the first index at or below v. An index ≥ N is reduced by N.
    static void GetIndexXRef(double v, std::span<const double> g, std::int32_t& j, bool ascending);

    // The bin of point i of the ascending abscissae x: from the midpoint with
    // its left neighbour to the midpoint with its right one (half a spacing
    // beyond an end point; a single point has an empty bin).
    static std::pair<double, double> PointBin(std::span<const double> x, std::size_t i);
    // The factor that brings the area `drawn` (Σ y·bin) of a sampled peak
    // back within AreaTolerance of `expected`: 1 inside that band (and when
    // `expected` is not positive or either is NaN), else the nearer band
    // edge over `drawn`. NaN when scaling cannot serve: `drawn` is not
    // positive, or the samples cancel (`absolute`, Σ |y|·bin, above `drawn`
    // beyond the tolerance) so that a factor would blow up their noise; the
    // peak is then drawn as the averages of its shape over the bins.
    static double AreaFactor(double drawn, double absolute, double expected);
    // AreaFactor of the samples y[lo … hi] on x.
    static double SampledAreaFactor(std::span<const double> y, std::span<const double> x, std::int32_t lo,
                                    std::int32_t hi, double expected);
    // A sampled peak y[lo … hi] on x keeps `expected` as its area within
    // AreaTolerance: scaled by AreaFactor, or replaced by its averages over
    // the bins, binArea(a, b) / (b − a) for the bin [a, b] of each point.
    template <class BinArea>
    static void KeepArea(std::span<double> y, std::span<const double> x, std::int32_t lo, std::int32_t hi,
                         double expected, const BinArea& binArea)
    {
        const double factor = SampledAreaFactor(y, x, lo, hi, expected);
        if (factor == 1.0) return;
        for (std::int32_t i = lo; i <= hi; ++i) {
            double& v = y[static_cast<std::size_t>(i)];
            if (!std::isnan(factor)) {
                v *= factor;
            } else {
                const auto [a, b] = PointBin(x, static_cast<std::size_t>(i));
                v = b > a ? binArea(a, b) / (b - a) : 0.0;
            }
        }
    }
    // How far the area of a drawn peak may stray from its analytic area
    // before it is scaled back: the share of a sampling that already
    // resolves the peak.
    static constexpr double AreaTolerance = 1e-3;

    // result[i] = Π over the records of YFT[i], for i below the first
    // record's length (a non-empty list; result at least that long).
    static void ConvolutionFFT(const InfoList& infos, std::span<Complex> result);

    // λ / cos θ₀ · 180/π for the record's peak and line: an s-unit length in
    // degrees 2θ; 0 without radiation lines.
    static double ReciprocalToDegrees(const CarrierExperimental& experimental, const ProfileInfo& info);
    // ProfileXMax of the experimental, +∞ for 0 (no limit).
    static double MaxDistance(const CarrierExperimental& experimental);

private:
    // The transfers onto the data grid, for a pattern or a record of additions.
    template <class Target>
    static void FourierToData(Target& yc, std::span<const double> x, std::span<const double> s, ProfileInfo& info,
                              const CarrierExperimental& experimental, double scale, double cutoff,
                              bool negativeLobes, DrawnExtent* extent);
    template <class Target>
    static void OffsetsToData(Target& yc, std::span<const double> x, std::span<const double> xc, ProfileInfo& info,
                              double scale, double cutoff, const CarrierExperimental& experimental,
                              DrawnExtent* extent);
};

}  // namespace Dovrakel::Objects::Profiles
