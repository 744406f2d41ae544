#pragma once
// The common ground of the terms that exist only in Fourier space (faults,
// size distributions, the Fourier shift and asymmetry, user transforms):
// no child, no cutoff, never drawn in real space, evaluated on the FFT grid
// by default, asymmetric unless the family says otherwise, and without a
// width, area or breadth of their own (NaN).

#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Profiles {

class FourierSpaceTerm : public ProfileBase {
public:
    std::int32_t TotalChildren() const override { return 0; }
    bool ProcessChildren(const Dovrakel::ObjectFields&) override { return false; }

    bool get_IsCutoff() const override { return false; }
    bool get_CanRealSpace() const override { return false; }
    bool get_CanFFTSpace() const override { return true; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override { return false; }
    Space get_SpaceDefault() const override { return EnumeratorProperty::FFT; }

    void CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Area = Plinthos::NaN;
    }
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Beta = Plinthos::NaN;
    }
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Fwhm = Plinthos::NaN;
    }
};

}  // namespace Dovrakel::Objects::Profiles
