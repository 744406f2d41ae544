#pragma once
// The per-peak pipeline driven as the phase code drives it, with terms made
// by the profile factory under a test parent, and two stand-in term classes:
// an instrument aberration that convolves itself numerically, and a
// crystallite-size term merged per peak. Shared by the pipeline tests and the
// pipeline benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "profiles/CarrierProfile.h"
#include "profiles/ProcessProfileMethods.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {

using Dovrakel::Objects::AllCarrierss::CarrierProfile;
using PPM = ProcessProfileMethods;

// An instrument aberration: sampled only in 2θ, a box of width `Width` that
// convolves the main record's profile itself.
class Aberration final : public ProfileBase {
public:
    double Width = 0.1;

    bool get_CanRealSpace() const override { return true; }
    bool get_CanFFTSpace() const override { return false; }
    bool get_HasSpecialNumConv() const override { return true; }
    bool get_IsSymmetric() const override { return true; }
    Space get_SpaceDefault() const override { return EP::Numerical; }
    void CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                  ProfileInfo& info) const override
    {
        info.H = Width;
    }
    void CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const override
    {
        info.Height = 1.0 / Width;
    }
    void CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Area = 1.0;
    }
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Beta = Width;
    }
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Fwhm = Width;
    }
    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo&, double dx) const override
    {
        return std::fabs(dx) <= Width / 2.0 ? 1.0 / Width : 0.0;
    }
    // A running mean over the box on the numerical-convolution grid.
    void NumericalConvolution(const CarrierExperimental& e, ProfileInfo&, ProfileInfo& main, bool) const override
    {
        const std::vector<double>& grid = e.OffsetGrid;
        const double step = grid[1] - grid[0];
        const auto half = static_cast<std::ptrdiff_t>(std::llround(Width / 2.0 / step));
        std::vector<double>& work = main.YWork;
        work.assign(main.Y.begin(), main.Y.end());
        const auto n = static_cast<std::ptrdiff_t>(main.Y.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - half); k <= std::min(n - 1, i + half); ++k)
                sum += work[static_cast<std::size_t>(k)];
            main.Y[static_cast<std::size_t>(i)] = sum / static_cast<double>(2 * half + 1);
        }
    }
};

// A crystallite-size term: a Lorentzian width `Width`; `Fourier` decides
// whether it can be transformed. Its merged term sums the members' widths.
class SizeTerm final : public ProfileBase {
public:
    double Width = 0.02;
    bool Fourier = true;

    bool get_CanRealSpace() const override { return true; }
    bool get_CanFFTSpace() const override { return Fourier; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override { return true; }
    Space get_SpaceDefault() const override { return std::nullopt; }
    void CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                  ProfileInfo& info) const override
    {
        info.ShapeValues.assign(2, 0.0);
        info.ShapeValues[1] = info.H = Width;
    }

    static void Mean(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*, ProfileInfo& merged,
                     const PPM::InfoList& members, bool)
    {
        merged.ShapeValues.assign(2, 0.0);
        for (const auto& member : members) merged.ShapeValues[1] += member->ShapeValues[1];
    }
};

// Registers SizeTerm as the size class while it lives.
struct SizeClassStandIn {
    PPM::MergedClass saved = PPM::SizeClass();
    SizeClassStandIn()
    {
        PPM::SizeClass() = {&typeid(SizeTerm), [] { return std::shared_ptr<ProfileBase>(std::make_shared<SizeTerm>()); },
                            &SizeTerm::Mean};
    }
    ~SizeClassStandIn() { PPM::SizeClass() = saved; }
};

// The experimental of the pipeline's worked cases: data 10–90° in 0.02°
// steps, λ 1.5406 Å, FFT grid of 2048 points over ±4°.
inline Experiment PatternGrids() { return Experiment(10.0, 90.0, 0.02, 2048, 4.0, 1.5406); }

// A parent of profile terms as the script parents hold them.
struct TestParent {
    std::shared_ptr<ProfileList> profiles;
    std::int32_t count = 0;
    std::uint8_t origin = 0;

    // One processing of the parent's block: every record through the
    // factory; the words it refuses; then the list trimmed to the count.
    std::vector<std::string> Process(Dovrakel::Pools& pools, const std::string& text)
    {
        count = 0;
        if (!profiles) profiles = std::make_shared<ProfileList>();
        std::vector<std::string> refused;
        for (const auto& record : ObjectsTest::Read(pools, text))
            if (!PPM::ProfileConstruct(record, profiles, count, origin)) refused.push_back(*record.Word);
        if (profiles && profiles->size() > static_cast<std::size_t>(count))
            profiles->resize(static_cast<std::size_t>(count));
        return refused;
    }
};

// The pipeline on one set, as the phase code runs it for a reflection
// (per reflection, line index −1) or, in per-peak mode, for a peak.
inline void RunPipeline(const CarrierExperimental& e, CarrierProfile& carrier, CarrierReflection& reflection,
                        Dovrakel::Pools& pools)
{
    carrier.IsPeakSet = pools.get_IsCalculationProfileInPeak();
    const Dovrakel::Objects::Profiles::MainRecordPass pass(carrier);
    const auto steps = {
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection&, Dovrakel::Pools&) {
            PPM::InitializeInfoResult(e, c);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::SeparateProfilesInitial(&e, nullptr, &r, nullptr, c, p, p.get_IsCalculationProfileInPeak() ? 0 : -1);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection&, Dovrakel::Pools& p) {
            PPM::SeparateProfilesVoigtians(e, c, p);
            PPM::SepareteProfilesFinal(c, p);
            PPM::VerifyConvFFT(e, c, p);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::ProcessInfos(e, nullptr, &r, c, p);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::preCalculeConv(e, nullptr, &r, c, p);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::calculeConvolutionsVoigtians(e, nullptr, &r, c, p);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::CalculeProfiles(e, nullptr, &r, c, p.get_IsCalculationProfileInPeak(), p);
        },
        +[](const CarrierExperimental& e, CarrierProfile& c, CarrierReflection& r, Dovrakel::Pools& p) {
            PPM::calculeConvolutionsProfiles(e, nullptr, &r, c, p);
        },
    };
    for (auto step : steps) {
        step(e, carrier, reflection, pools);
        if (pools.get_IsCancel()) return;
    }
}

// Adds intensity × the peak's profile into yc (data segment 0) as the peak does.
inline void AddPeak(const CarrierExperimental& e, CarrierProfile& carrier, std::vector<double>& yc, double intensity,
                    bool perPeak)
{
    ProfileInfo& info = *carrier.Info;
    const std::vector<double>& x = e.CarrierToCalcule.XGrids[0];
    const bool fourier = carrier.TermsFT && !carrier.TermsFT->empty();
    const bool real = carrier.TermsNC && !carrier.TermsNC->empty();
    if (perPeak && carrier.CountProfiles == 1 && !fourier) {
        for (std::size_t i = 0; i < info.Y.size(); ++i) yc[i] += intensity * info.Y[i];
    } else if (fourier && !real) {
        ProfileMethods::TransposeFT2X(yc, x, e.SGrid, info, e, intensity / info.Area, e.Cutoff * intensity);
    } else if (real) {
        ProfileMethods::TransposeXNC2X(yc, x, e.OffsetGrid, info, intensity / info.Area, e.Cutoff * intensity, e);
    }
}

}  // namespace ProfilesTest
