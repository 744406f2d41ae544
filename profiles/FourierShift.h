#pragma once
// Two terms that act on a peak only through its Fourier transform and never
// broaden it: SHIFTFT moves the peak by a 2θ amount with a phase factor,
// SPLITFT skews it with an odd imaginary part of a unit transform (the sign
// of deltax chooses the side). Instrument-type, asymmetric, Fourier space only.

#include "profiles/FourierSpaceTerm.h"

namespace Dovrakel::Objects::Profiles {

// The syntax the two terms share: one Decimal parameter.
class FourierOnlyTerm : public FourierSpaceTerm {
public:
    const SignatureTable* ParametersType() const override;

    bool get_IsFPA() const override { return true; }

    // H := the parameter for the peak.
    void CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                  const CarrierReflection* reflection, ProfileInfo& info) const override;
};

class ShiftFT final : public FourierOnlyTerm {
public:
    // HS := the reciprocal length of the 2θ interval H centred on the peak
    // (unchanged without radiation lines).
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // exp(-2πi·HS·L): a move towards higher 2θ for a positive shift.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
};

class SplitFT final : public FourierOnlyTerm {
public:
    const IdentifierTable* ParametersIdentifier() const override;
    // HS := H, without conversion (unchanged without radiation lines).
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Its odd kernel gives one flank of the peak a negative lobe.
    bool get_CanBeNegative() const override { return true; }
    // 1 - i·a/(1 + a²) with a = HS·L.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
};

}  // namespace Dovrakel::Objects::Profiles
