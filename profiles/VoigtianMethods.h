#pragma once
// Operations on the Voigt-shaped records shared by the Voigt terms and the
// pipeline's Voigt sum.

#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Profiles {

class VoigtianMethods {
public:
    VoigtianMethods() = delete;

    // ShapeValuesS = the Gaussian and Lorentzian widths of ShapeValues in
    // reciprocal units (1/Å) at the record's peak and line, the array made
    // when absent; nothing without radiation lines or component widths.
    static void CalculeHSVoigt(const CarrierExperimental& experimental, const CarrierPhase* phase,
                               const CarrierReflection* reflection, ProfileInfo& info);
};

}  // namespace Dovrakel::Objects::Profiles
