#pragma once
// The results record of one reflection of a phase: indices, position,
// d-spacing, structure factor, correction factors, intensities,
// microstructure figures, its peak profile and its own objects.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Constants.h"
#include "language/math/DiffractionMethods.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "language/results/ResultsProfile.h"

namespace Dovrakel::Results {

// The s grid as 2θ offsets at a reflection's peak, in degrees (s·λ / cos θ), formed when read
// from the one grid every row of a report shares: a row holds no copy of its own.
class PeakOffsets {
public:
    PeakOffsets() = default;
    PeakOffsets(std::shared_ptr<const std::vector<double>> s, double lambda, double cosTheta)
        : s_(std::move(s)), lambda_(lambda), cosTheta_(cosTheta)
    {
    }
    bool has_value() const { return s_ != nullptr; }
    std::size_t size() const { return s_ ? s_->size() : 0; }
    double operator[](std::size_t i) const { return (*s_)[i] * lambda_ / cosTheta_ * Plinthos::RadToDeg; }

private:
    std::shared_ptr<const std::vector<double>> s_;
    double lambda_ = 0.0;
    double cosTheta_ = 1.0;
};

class ResultsReflection {
public:
    std::array<std::int32_t, 5> Ids{};  // experiment, phase, user flag, position or key, spare
    ResultsProfile Profile;             // the profile shown in the row
    std::vector<ResultsObjectsGeneral> Objects;  // per-reflection objects, written under the row
    std::int32_t Index = 0;
    bool User = false;
    std::optional<std::int32_t> H, K, L;
    NumberESD TwoTheta, D, Y, F, F2;
    NumberESD Absorption, Polarization, POrientation;
    std::optional<std::int32_t> Multiplicity;
    NumberESD I, IRelative;
    NumberESD Size, AppSize, StrainRMS, StrainMax;

    // Read by no report writer.
    std::vector<std::array<std::int32_t, 3>> Equivalents;  // the family, then its negatives
    NumberESD Shift;                                        // the REFLECTIONHKL object's own shift
    double Lambda = 0.0;                                    // wavelength of the first peak's line, Å
    PeakOffsets XCFT;                                    // the s grid as 2θ offsets at the peak
    std::shared_ptr<const std::vector<double>> FTGrid;  // the Fourier grid of the profile transforms, Å
    double XCFTMax = 0.0;                       // largest 2θ offset of the s grid at the data's end

    // Filled by the reflection producer, read by no report writer.
    std::array<ResultsProfile, 2> ProfileParts;
    std::vector<ResultsProfile> Profiles;
    std::vector<std::vector<double>> Arrays;
};

}  // namespace Dovrakel::Results
