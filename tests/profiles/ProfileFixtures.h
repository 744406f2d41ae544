#pragma once
// A test-only profile term (a Gaussian bell, split by its SPLIT child), an
// experimental carrier with the three grids built as the experimental builds
// them, and the set-up of a term's record for one peak. Shared by the profile
// tests and the profile benchmark.

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "language/CarrierExperimental.h"
#include "language/CarrierReflection.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethods.h"
#include "profiles/Split.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace ProfilesTest {

using namespace Dovrakel::Objects::Profiles;
using Dovrakel::Objects::AllCarriers::CarrierExperimental;
using Dovrakel::Objects::AllCarriers::CarrierRadiation;
using Dovrakel::Math::CarrierReflection;
using EP = Dovrakel::Enumerators::EnumeratorProperty;
using PT = Dovrakel::Enumerators::PropertyType;

inline constexpr double Ln2 = 0.6931471805599453;

using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

// BELL fwhm: a unit-area Gaussian of FWHM H = fwhm; its SPLIT child makes
// the left half H(1 − A) and the right half H(1 + A) wide (same height, so
// still of unit area), and gives its transform a phase. Properties:
// ConvolutionType, Extra (Decimal) and Widths (decimal array), both allowed
// to depend on the peak, and read by nothing: they only carry dependences.
class Bell final : public ProfileBase {
public:
    Space DefaultSpace;
    bool HasTransform = true;

    const Dovrakel::Objects::SignatureTable* ParametersType() const override
    {
        static const Dovrakel::Objects::SignatureTable table{std::vector<PT>{PT::Decimal}};
        return &table;
    }
    const Dovrakel::Objects::IdentifierTable* ParametersIdentifier() const override
    {
        static const Dovrakel::Objects::IdentifierTable table{{"fwhm"}};
        return &table;
    }
    const std::vector<PT>* PropertiesType() const override
    {
        static const std::vector<PT> types{PT::Enumerator, PT::Decimal, PT::ArrayDecimal};
        return &types;
    }
    const std::vector<std::string>* PropertyNames() const override
    {
        static const std::vector<std::string> names{"ConvolutionType", "Extra", "Widths"};
        return &names;
    }
    const std::vector<Dovrakel::Objects::DependenceEntry>* PropertyDependences() const override
    {
        static const std::vector<Dovrakel::Objects::DependenceEntry> masks{{Dependences(), 1}, {Dependences(), 2}};
        return &masks;
    }

    bool get_CanRealSpace() const override { return true; }
    bool get_CanFFTSpace() const override { return HasTransform; }
    bool get_HasSpecialNumConv() const override { return false; }
    bool get_IsSymmetric() const override
    {
        const Split* split = get_Split();
        return split == nullptr || split->get_IsZero();
    }
    Space get_SpaceDefault() const override { return DefaultSpace; }

    void CalculeH(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection* r,
                  ProfileInfo& info) const override
    {
        info.H = ParameterValue(0, e, r);
    }
    void CalculeHS(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                   ProfileInfo& info) const override
    {
        info.HS = info.H / info.DS2X;
    }
    void CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                          ProfileInfo& info) const override
    {
        info.Height = 2.0 * std::sqrt(Ln2 / std::numbers::pi) / info.H;
    }
    void CalculeArea(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Area = ProfileMethods::CalculeNumericArea(e, info);
    }
    void CalculeFwhm(const CarrierExperimental& e, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Fwhm = ProfileMethods::CalculeNumericFwhm(info, e);
    }
    void CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Beta = info.Area / info.Height;
    }
    double CalculeProfile(const CarrierExperimental& e, const CarrierPhase* p, const CarrierReflection* r,
                          const ProfileInfo& info, double x) const override
    {
        return CalculeProfileNC(e, p, r, info, x - info.X);
    }
    double CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            const ProfileInfo& info, double dx) const override
    {
        const double w = info.H * (dx < 0.0 ? 1.0 - info.Asymmetry : 1.0 + info.Asymmetry);
        return info.Height * std::exp(-4.0 * Ln2 * dx * dx / (w * w));
    }
    Complex CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                             const ProfileInfo& info, double L) const override
    {
        const double a = std::numbers::pi * info.HS * L;
        const double magnitude = std::exp(-a * a / (4.0 * Ln2));
        if (info.Asymmetry == 0.0) return {magnitude, 0.0};
        return std::polar(magnitude, -2.0 * std::numbers::pi * info.Asymmetry * info.HS * L);
    }
};

// The data grid first, first + step, … up to last, one radiation line and
// the grids of a ±range (degrees) profile window: FFT grid of n points,
// numerical-convolution grid of step `step`.
struct Experiment {
    std::unique_ptr<CarrierExperimental> carrier = std::make_unique<CarrierExperimental>();

    explicit Experiment(double first = 10.0, double last = 60.0, double step = 0.01, std::int32_t n = 2048,
                        double range = 4.0, double lambda = 1.5406)
    {
        CarrierExperimental& e = *carrier;
        std::vector<double> x;
        const auto points = static_cast<std::int32_t>(std::llround((last - first) / step)) + 1;
        for (std::int32_t i = 0; i < points; ++i) x.push_back(first + i * step);
        e.CarrierToCalcule.XGrids = {x};
        e.CarrierToCalcule.Steps = {step};
        auto line = std::make_shared<CarrierRadiation>();
        line->Values = {lambda, 1.0};
        e.Radiations = {line};

        e.SMax = range * 0.017453292519943295 / lambda;
        e.GridSize = n;
        e.SGrid.resize(static_cast<std::size_t>(n));
        e.FourierGrid.resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k) {
            const double kk = k < n / 2 ? k : k - n;
            e.SGrid[static_cast<std::size_t>(k)] = 2.0 * e.SMax * kk / n;
            e.FourierGrid[static_cast<std::size_t>(k)] = (n - 1) / (2.0 * e.SMax) * kk / n;
        }
        auto length = static_cast<std::int32_t>(2.0 * range / step);
        if (length % 2 == 0) ++length;
        const std::int32_t m = (length - 1) / 2;
        for (std::int32_t k = -m; k <= m; ++k) e.OffsetGrid.push_back(std::round(k * step * 1e12) / 1e12);
        e.CarrierToCalcule.meanStep = step;
    }

    const std::vector<double>& X() const { return carrier->CarrierToCalcule.XGrids[0]; }
};

// A term's record for a peak at x0 on line 0, never located yet.
inline std::unique_ptr<ProfileInfo> Record(const CarrierExperimental& e, double x0,
                                           std::optional<std::array<std::int32_t, 3>> hkl = std::nullopt)
{
    auto info = std::make_unique<ProfileInfo>();
    info->X = x0;
    info->HKL = hkl;
    info->IndexX = ProfileInfo::NotLocated;
    info->RadiationIndex = 0;
    info->DS2X = ProfileMethods::ReciprocalToDegrees(e, *info);
    return info;
}

// A peak's reflection context.
inline CarrierReflection Peak(double x0, std::optional<std::array<std::int32_t, 3>> hkl = std::nullopt,
                              double intensity = 1.0, double d = 2.0)
{
    CarrierReflection r;
    r.XPeak = x0;
    r.HKL = hkl;
    r.IPeak = intensity;
    r.DReflection = d;
    return r;
}

// The unit-area Gaussian of FWHM h at offset dx.
inline double Gauss(double dx, double h)
{
    return 2.0 * std::sqrt(Ln2 / std::numbers::pi) / h * std::exp(-4.0 * Ln2 * dx * dx / (h * h));
}

}  // namespace ProfilesTest
