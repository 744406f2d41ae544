#pragma once
// The four Fourier-space terms whose broadening depends on the direction of
// the reflection (DISLOCATION, DISLOCATIONPOPA, MICROSTRAINPAH,
// MICROSTRAINWUAH) and their one child, DISLOCATIONSHIFT.
//
// The terms exist only as transforms: no real-space shape, area, integral
// breadth or FWHM of their own (all NaN). Per peak, CalculeHS leaves in the
// term's record
//   ShapeValuesS  the constants of the transform ([ρ, Re, b²] or [p0, p1]),
//   EtaFT         the reflection's contrast factor C,
//   HeightLeft, HeightRight  the weights w1, w2 of the shift,
// and the DISLOCATIONSHIFT child, when present, writes the shift
// δ = s1·w1 + s2·w2 (1/Å) into Asymmetry; the transform then carries the
// phase factor e^(−2πiδL). Without the child Asymmetry stays 0 and the
// transform is real.
//
// The child slot that other terms give SPLIT holds DISLOCATIONSHIFT here;
// SPLIT is no child of these terms.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Profiles {

class DislocationShift;

class DislocationBase : public ProfileBase {
public:
    // ---- processing ----
    // DISLOCATIONSHIFT (any letter case) into the child slot (a second one in
    // the same block records 1160); any other word is left to the caller.
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;

    // ---- capability flags ----
    bool get_IsCutoff() const override { return false; }
    bool get_CanRealSpace() const override { return false; }
    bool get_CanFFTSpace() const override { return true; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override { return true; }
    Space get_SpaceDefault() const override { return EnumeratorProperty::FFT; }

    // ---- per peak ----
    // The base sequence (CalculeH, CalculeHS, VerifyInfo), then, however it
    // ended, the shift of the DISLOCATIONSHIFT child.
    void PreCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                        const CarrierReflection* reflection, ProfileInfo& info) const override;
    void CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                  ProfileInfo&) const override {}
    void CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override;

    // The DISLOCATIONSHIFT child, or null.
    DislocationShift* get_DislocationShift() const;

protected:
    // The phase's Laue index and axis code; 255 without a phase.
    static std::uint8_t LaueOf(const CarrierPhase* phase);
    static std::uint8_t AxisOf(const CarrierPhase* phase);
    // Laue class m-3 or m-3m.
    static bool IsCubic(const CarrierPhase* phase);
    // The transform magnitude A with the shift phase of the record: (A, 0)
    // when δ is 0, else A·e^(−iφ) with φ = 2δπL.
    static Complex Shifted(double magnitude, const ProfileInfo& info, double L);

    // Every Decimal parameter's value for the peak, in script order.
    std::vector<double> PeakValues(const CarrierExperimental& experimental, const CarrierReflection* reflection) const;
    // The record's ShapeValuesS, n long (kept while its length fits), and HS NaN.
    static void ShapeConstants(ProfileInfo& info, std::size_t n);

    // "The profile <word> only can be used for cubic structure." (2220)
    // unless the phase is cubic; false when it was recorded.
    bool RequireCubic(const CarrierPhase* phase) const;
    // Records the refusal of a DISLOCATIONSHIFT child on a non-cubic phase
    // (2220); false when it was recorded.
    bool AllowShift(const CarrierPhase* phase) const;
    // The parameter count against `fixed` + the class's coefficient count
    // (1132 naming the Laue class and the fixed parameters).
    void VerifyPopaAmount(std::uint8_t laueIndex, std::size_t fixed, std::string_view names) const;
    // The shift weights and contrast factor of the Popa invariants, from the
    // coefficients (the parameters from `fixed` on): with a DISLOCATIONSHIFT
    // child on a cubic phase w1 = h⁴ + k⁴ + l⁴, w2 = h²k² + l²h² + l²k², else
    // both 0; C = invariant sum · (d/a)⁴ into EtaFT. A peak without Miller
    // indices gives NaN.
    void PopaContrast(const CarrierPhase* phase, const CarrierReflection* reflection,
                      const std::vector<double>& values, std::size_t fixed, ProfileInfo& info) const;

    // Records `code` with `text` through the node-aware route, against the
    // nodes of the named parameters (by index; absent ones are skipped).
    void RecordAgainst(std::int32_t code, const std::string& text, std::initializer_list<std::size_t> parameters) const;
};

// DISLOCATIONSHIFT s1 s2: the peak shift δ = s1·w1 + s2·w2 in 1/Å, with
// the weights that the parent term stores for the peak. Its values may
// depend on the data extremes and on variables, never on the peak, so they
// are in practice computed once per pre-calculation.
class DislocationShift final : public ObjectBase {
public:
    static constexpr std::string_view Keyword = "DISLOCATIONSHIFT";

    std::vector<double> ParametersValue;  // the values while they need no peak
    bool IsXPeakDependent = false;
    bool IsHKLDependent = false;
    bool CanCalculateBefore = true;

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;

    void AfterProcess() override;
    // The base pre-calculation, then the cache when the values need no peak.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;

    // Asymmetry = δ for the record's peak (0 without parameters), then VerifyInfo.
    void CalculeShift(ProfileInfo& info) const;
    // Records 2220 when δ is NaN.
    void VerifyInfo(const ProfileInfo& info) const;
};

}  // namespace Dovrakel::Objects::Profiles
