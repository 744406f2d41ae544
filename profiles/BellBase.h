#pragma once
// The base of the analytic bell-shaped terms: the Gaussian, Lorentzian,
// pseudo-Voigt and Voigt families and, through the pseudo-Voigt base, the
// microstructure terms. A bell is always evaluable in real space, in Fourier
// space while it is symmetric (no SPLIT child, or one whose asymmetry is
// zero) unless the pipeline forces the choice, has unit area and reports its
// FWHM H as its width.
//
// After each per-peak preparation it checks the widths written into the
// record and reports a faulty one against the parameter expressions that
// produced it, so that during a refinement the fault is charged to the
// refinable variables behind them. The pseudo-Voigt and Voigt classes check
// their Gaussian width, Lorentzian width, mixing parameter and total width
// one by one, each against the parameters of its own law; every other bell
// checks H against all its parameters.
//
// The width laws shared by the families are in BellLaws below.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Profiles {

// Width laws of the bell terms, per peak at 2θ = X (degrees); θ = X/2 and
// the trigonometric functions take it in radians.
namespace BellLaws {

using Plinthos::DegToRad;
using Plinthos::RadToDeg;

// θ of the peak at 2θ = x, in radians.
inline double Theta(double x) { return x / 2.0 * DegToRad; }

// cos θ of the peak at 2θ = x. A peak's laws and records ask for it several
// times in a row; the last one formed on the calling thread is answered again
// while x is the same to the bit.
double CosTheta(double x);

// The Caglioti law √(u tan²θ + v tan θ + w + p / cos²θ); NaN for a negative radicand.
double Caglioti(double u, double v, double w, double p, double x);

// The Lorentzian law x tan θ + y / cos θ.
double TanCos(double x, double y, double twoTheta);

// The spread of the diffraction angle of a line of wavelength `lambda` whose
// spectrum has the FWHM `fwhmLambda` (same unit): by Bragg's law
// Δ2θ = 2 tan θ Δλ/λ radians, returned in degrees.
double WavelengthDispersion(double lambda, double fwhmLambda, double x);

// A 2θ width W (degrees) of the record's peak in reciprocal units (1/Å):
// 4 cos θ sin(W/4) / λ, λ the wavelength of the record's line.
double ReciprocalWidth(const CarrierExperimental& experimental, const ProfileInfo& info, double width);

// A Gaussian or Lorentzian bell `shape`(u, w) of unit area and FWHM w at the
// offset u from the peak: under the record's asymmetry a the left half
// (u ≤ 0) is H(1 − a) wide and the right half H(1 + a), each scaled by
// Height / its own height, so that both reach the unsplit height at the
// centre and the area stays 1.
double SplitHalves(double (*shape)(double, double), const ProfileInfo& info, double u);
// Height = c / H of a bell whose unit-FWHM height is c, and under an
// asymmetry the heights of the two halves.
void SplitHeights(ProfileInfo& info, double c);

// The record's ShapeValues as two zeros, reallocated only when it has another length.
void ZeroShapeValues(ProfileInfo& info);

// The area between the offsets u1 ≤ u2 of a bell whose unit-area shape of
// FWHM w has the area area(u1, u2, w) there; under the record's asymmetry a
// the halves H(1 − a) and H(1 + a) wide are scaled by `left` and `right`.
template <class Area>
double SplitArea(const Area& area, const ProfileInfo& info, double u1, double u2, double left, double right)
{
    const double a = info.Asymmetry;
    if (a == 0.0) return area(u1, u2, info.H);
    double sum = 0.0;
    if (u1 < 0.0) sum += left * area(u1, u2 < 0.0 ? u2 : 0.0, info.H * (1.0 - a));
    if (u2 > 0.0) sum += right * area(u1 > 0.0 ? u1 : 0.0, u2, info.H * (1.0 + a));
    return sum;
}

}  // namespace BellLaws

class BellBase : public ProfileBase {
public:
    using Node = Math::Nodes::Node;

    // What one width check records: an error with its code and message against
    // one node or a list of nodes, and, for a list, possibly a problem entry
    // (value, parameter name, class name and kind: 1 negative, 2 NaN, 3
    // negative or zero, 4 less than the value, 5 greater than the value).
    struct WidthProblem {
        double Value = 0.0;
        std::string Name;
        std::string Owner;
        std::uint8_t Kind = 0;
    };
    struct WidthReport {
        std::int32_t Code = 0;
        std::string Message;
        Node* Single = nullptr;
        std::optional<std::vector<Node*>> List;
        std::optional<WidthProblem> Problem;
    };

    // ---- flags ----
    bool get_IsCutoff() const override { return true; }
    bool get_CanRealSpace() const override { return true; }
    // The forced value when the pipeline set one, else the symmetry.
    bool get_CanFFTSpace() const override;
    bool get_HasSpecialNumConv() const override { return false; }
    // No SPLIT child, or one whose asymmetry is zero.
    bool get_IsSymmetric() const override;
    Space get_SpaceDefault() const override { return std::nullopt; }

    // ---- per-peak results ----
    // Every bell has unit area, so the pipeline never integrates one.
    void CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Area = 1.0;
    }
    void CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                     ProfileInfo& info) const override
    {
        info.Fwhm = info.H;
    }
    // H, or under an asymmetry the narrower half's H (1 − |a|).
    double SampledWidth(const ProfileInfo& info) const override;

    // Records the reports of CheckWidths in the term's run state (terminal level 3).
    void VerifyInfo(ProfileInfo& info) const override;
    // The reports that the record's widths call for, in the order they are
    // recorded; a check that finds no node to blame gives no report.
    std::vector<WidthReport> CheckWidths(const ProfileInfo& info) const;

    // ---- the parameter expressions behind a width (null when the form has none) ----
    // fwhmG / fwhmL of a two-parameter Voigt.
    static Node* GetFWHMGaussFromVoigtsNode(const BellBase& term);
    static Node* GetFWHMLorentzFromVoigtsNode(const BellBase& term);
    // eta of a two-parameter psVoigt, of psVoigtWavelength or VoigtWavelength.
    static Node* GetEtaFromVoigtsNode(const BellBase& term);
    // fwhmCon of a two-parameter psVoigt, fwhmLambda of psVoigtWavelength or VoigtWavelength.
    static Node* GetFWHMFromVoigtsNode(const BellBase& term);
    // The Caglioti Gaussian parameters / the Lorentzian parameters of a six-parameter form.
    static std::optional<std::vector<Node*>> GetFWHMGaussFromVoigtsNodeList(const BellBase& term);
    static std::optional<std::vector<Node*>> GetFWHMLorentzFromVoigtsNodeList(const BellBase& term);
    // The η law / the Caglioti total-width parameters of a seven-parameter form.
    static std::optional<std::vector<Node*>> GetEtaFromVoigtsNodeList(const BellBase& term);
    static std::optional<std::vector<Node*>> GetFWHMFromVoigtsNodeList(const BellBase& term);

protected:
    // The syntax of the wavelength classes: lambda fwhmLambda, both above 0,
    // and with `eta` a third parameter from 0 to 1 (both included).
    static const SignatureTable* WavelengthTypes(bool eta);
    static const IdentifierTable* WavelengthIdentifiers(bool eta);
    static const ParameterTable<BoundEntry>* WavelengthMin(bool eta);
    static const ParameterTable<BoundEntry>* WavelengthMax();

    // The term's Decimal parameter values for the peak, into `values` (at
    // most its size); answers how many the term has.
    std::size_t ParameterValues(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                                std::span<double> values) const;
    // H of a wavelength class by the dispersion law from its first two
    // parameters, lambda and fwhmLambda, for the peak at 2θ = x.
    double DispersionWidth(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                           double x) const;
    // H, η and ShapeValues of the pseudo-Voigt and Voigt lines, by their
    // number of parameters (ShapeValues zeroed first; H = NaN for another count):
    //  - two: `given`(info, first, second);
    //  - six, gU gV gW gP lX lY: the Caglioti Gaussian width and the Lorentzian
    //    width lX tan θ + lY / cos θ into ShapeValues, H and η from their
    //    Thompson–Cox–Hastings combination;
    //  - seven, U V W P eta0 eta1 eta2: H by the Caglioti law, η = eta0 +
    //    eta1 θ + eta2 θ² with θ in degrees, then `split`(info, H, η).
    using WidthSetter = void (*)(ProfileInfo& info, double first, double second);
    void VoigtTypeWidths(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                         ProfileInfo& info, WidthSetter given, WidthSetter split) const;

private:
    std::optional<std::vector<Node*>> ParameterNodes(std::size_t first, std::size_t last) const;
    Node* ParameterNode(std::size_t k) const;
};

}  // namespace Dovrakel::Objects::Profiles
