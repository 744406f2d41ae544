#pragma once
// Dislocation broadening after the Wilkens model (Wilkens, phys. stat. sol.
// (a) 2 (1970) 359–370). At Fourier length L (Å)
// the transform is
//   A(L) = exp(−(π/2) ρ b² C (L/d)² f(L/Re))
// with the dislocation density ρ (1/Å²), the Burgers vector length b (Å),
// the effective outer cut-off radius Re (Å), the reflection's d-spacing d,
// its contrast factor C and the Wilkens function f (DislocationMethods).
//
//   DISLOCATION rho re burgers disla dislb
//       cubic phases; C = disla + dislb·H², H² the cubic invariant;
//   DISLOCATION rho re burgers aegde begde ascrew bscrew fracegde
//       cubic phases; C mixes the edge part aegde + begde·H² and the screw
//       part ascrew + bscrew·H² by the edge fraction (the edge part alone
//       when both screw values are NaN);
//   DISLOCATIONPOPA rho re burgers es es …
//       any Laue class; C = Σ Eᵢ·invariantᵢ(hkl) · (d/a)⁴, one coefficient
//       per invariant of the phase's Laue class.
// Shift weights: 1 and H² for DISLOCATION; h⁴ + k⁴ + l⁴ and
// h²k² + l²h² + l²k² for DISLOCATIONPOPA, whose shift needs a cubic phase.

#include <string_view>

#include "profiles/DislocationBase.h"

namespace Dovrakel::Objects::Profiles {

class Dislocation final : public DislocationBase {
public:
    static constexpr std::string_view Keyword = "DISLOCATION";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;

    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // [ρ, Re, b²], the shift weights (1, H²) and C; the cubic error on
    // another Laue class.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // A negative or NaN contrast factor records 2210.
    void VerifyInfo(ProfileInfo& info) const override;

    // The Wilkens transform of a record holding [ρ, Re, b²] and C, with the
    // record's shift phase; shared with DISLOCATIONPOPA.
    static Complex WilkensTransform(const CarrierReflection* reflection, const ProfileInfo& info, double L);
};

class DislocationPopa final : public DislocationBase {
public:
    static constexpr std::string_view Keyword = "DISLOCATIONPOPA";

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;

    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;
    // The count check, [ρ, Re, b²], the shift weights and the Popa C; a
    // DISLOCATIONSHIFT child on a non-cubic phase records 2220.
    void CalculeHS(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info) const override;
    // A negative or NaN contrast factor records 2210.
    void VerifyInfo(ProfileInfo& info) const override;

    // The parameter count against 3 + the coefficient count of the class (1132).
    void VerifyParametersAmount(std::uint8_t laueIndex) const;
};

}  // namespace Dovrakel::Objects::Profiles
