// The reflection context of an expression evaluation: Miller indices, peak
// position, intensity and d-spacing, read by HKL[i], XPEAK, IPEAK and DREF.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierLists.h"

namespace Dovrakel::Math {

using Plinthos::NaN;

// The name of a peak in messages: "Reflection (h k l) at <x>" or, without
// indices, "Peak at <x>"; x in the general format with six significant digits
// (30 as "30", 28.44321 as "28.4432").
std::string PeakName(const std::optional<std::array<std::int32_t, 3>>& hkl, double x);

// One direction that the reflection's phase registered for its direction-dependent
// terms, with the cosines of the angles between it and the members of the
// reflection's family of equivalents (then the negated members); none when the
// phase found no equivalents.
struct DirectionCosines {
    std::array<std::int32_t, 3> Direction{};
    std::optional<std::vector<double>> Cosines;
};

// One per reflection and a copy per peak, updated in place by the phase code.
class CarrierReflection {
public:
    // PeakName of the indices and XPeak.
    std::string PeakToString() const { return PeakName(HKL, XPeak); }

    std::optional<std::array<std::int32_t, 3>> HKL;  // absent for a peak of no reflection
    // The reflection's symmetry equivalents, shared with the list that holds
    // them (the reflection's record or its sub-family); null when it has none.
    std::shared_ptr<const std::vector<std::array<std::int32_t, 3>>> Equivalents;
    double XPeak = NaN;        // peak position (2θ, degrees)
    double IPeak = NaN;        // peak intensity
    double DReflection = NaN;  // d-spacing (ångström)
    // Per registered direction of the phase, in registration order; filled by the
    // phase before the reflection's profiles are computed, none while it registered none.
    OptionalList<DirectionCosines> CosPhi;
    // Raised by a profile term while it samples itself on the numerical-convolution
    // grid, so that its expressions know they are evaluated at offsets from the peak.
    bool IsNumericalEvaluation = false;
};

}  // namespace Dovrakel::Math
