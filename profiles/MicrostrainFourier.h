#pragma once
// Microstrain broadening that depends on the direction of the reflection,
// in Fourier space. At Fourier length L (Å) the transform is
//   A(L) = exp(−2π² C (p0 L + p1 L²) / d²)
// with the reflection's contrast factor C and d-spacing d: p0 (Å) gives a
// Lorentzian-like part, p1 (a pure number) a Gaussian-like one.
//
//   MICROSTRAINPAH alpha beta es es …
//       any Laue class; C = Σ Eᵢ·invariantᵢ(hkl) · (d/a)⁴ as DISLOCATIONPOPA,
//       exactly 2 + n parameters for the n invariants of the class;
//   MICROSTRAINWUAH A B e1 e2
//       cubic phases; C = e1 + e2·H².
// Shift weights: those of DISLOCATIONPOPA (cubic phases only) and of
// DISLOCATION.

#include <string_view>

#include "profiles/DislocationBase.h"

namespace Dovrakel::Objects::Profiles {

class MicrostrainPAH final : public DislocationBase {
public:
    static constexpr std::string_view Keyword = "MICROSTRAINPAH";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;

    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // The count check, [α, β], the shift weights and the Popa C; a
    // DISLOCATIONSHIFT child on a non-cubic phase records 2220.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Four independent checks: C negative or NaN, α NaN, β NaN, α = β = 0.
    void VerifyInfo(ProfileInfo& info) const override;

    // The parameter count against 2 + the coefficient count of the class (1132).
    void VerifyParametersAmount(std::uint8_t laueIndex) const;
};

class MicrostrainWUAH final : public DislocationBase {
public:
    static constexpr std::string_view Keyword = "MICROSTRAINWUAH";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;

    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // [A, B], the shift weights (1, H²) and C = e1 + e2·H²; the cubic error
    // on another Laue class.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // Four independent checks: C not above 0 (2220) or NaN (2210), A NaN,
    // B NaN, A = B = 0.
    void VerifyInfo(ProfileInfo& info) const override;

    // The strain transform of a record holding [p0, p1] and C, with the
    // record's shift phase; shared with MICROSTRAINPAH.
    static Complex StrainTransform(const CarrierReflection* reflection, const ProfileInfo& info, double L);
};

}  // namespace Dovrakel::Objects::Profiles
