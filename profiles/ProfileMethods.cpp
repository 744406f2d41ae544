// ProfileMethods: the index walk along the FFT grid, the product of
// transforms, and the conversions between degrees and reciprocal units.

#include "profiles/ProfileMethods.h"

#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "profiles/ProfileMethodsShared.h"

namespace Dovrakel::Objects::Profiles {

using namespace MethodsShared;

// Index walk, transform product and unit conversions, with no state kept between calls. The walk
// updates j in place, so it can resume from the previous index; g must be non-empty and j within 0
// to 2n − 1.
void ProfileMethods::GetIndexXRef(double v, std::span<const double> g, std::int32_t& j, bool ascending)
{
    const auto n = static_cast<std::int32_t>(g.size());
    if (j > n - 1) j -= n;
    const auto at = [&](std::int32_t i) { return g[static_cast<std::size_t>(i)]; };
    if (at(j) > v) {
        // Index 0 stays put for a negative v, although a walk begun at a higher index wraps from 0
        // to n − 1.
        if (j == 0) return;
        const std::int32_t limit = ascending ? n / 2 : n / 2 - 1;
        while (at(j) > v) {
            j = j == 0 ? n - 1 : j - 1;
            if (j == limit) break;
        }
        return;
    }
    if (j == n - 1) return;
    if (!ascending) {
        // Looks one sample ahead to stop below v: with g = 0, 1, 2, 3, −4, −3, −2, −1, v = 2.5 and
        // j = 0 this gives 2, the ascending branch 3.
        while (at((j + 1) % n) < v) {
            j = (j + 1) % n;
            if (j == n / 2 - 1) break;
        }
    } else {
        while (at(j) < v) {
            j = (j + 1) % n;
            // The largest offset has wrapped to the most negative; without this stop a v above the
            // whole grid would loop forever.
            if (j == n / 2) break;
        }
    }
}

void ProfileMethods::ConvolutionFFT(const InfoList& infos, std::span<Complex> result)
{
    const TransformValues& first = infos.front()->YFT;
    const std::size_t n = first.size();
    for (std::size_t i = 0; i < n; ++i) result[i] = first[i];
    for (std::size_t r = 1; r < infos.size(); ++r) {
        const TransformValues& other = infos[r]->YFT;
        for (std::size_t i = 0; i < n; ++i) {
            const double a = result[i].real();
            const double b = result[i].imag();
            const double c = other[i].real();
            const double d = other[i].imag();
            // Multiplying transforms point by point convolves their profiles once transformed
            // back.
            result[i] = {a * c - b * d, b * c + a * d};
        }
    }
}

double ProfileMethods::ReciprocalToDegrees(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    if (experimental.Radiations.empty()) return 0.0;
    // X is 2θ, hence the halving: λ = 1.54 at X = 60 gives 1.54 / 0.866 · 57.3 ≈ 101.9.
    return Wavelength(experimental, info) / std::cos(info.X / 2.0 * DegToRad) * RadToDeg;
}

double ProfileMethods::MaxDistance(const CarrierExperimental& experimental)
{
    return experimental.ProfileXMax == 0.0 ? std::numeric_limits<double>::infinity() : experimental.ProfileXMax;
}

}  // namespace Dovrakel::Objects::Profiles
