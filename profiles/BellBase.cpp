/*
 * Forms the widths of bell-shaped profile terms for one peak and turns bad widths into errors
 * against the parameters behind them. VoigtTypeWidths reads the parameter values and applies the
 * BellLaws functions, leaving H, Eta and ShapeValues in the ProfileInfo record. VerifyInfo then
 * reads that same record, so it must run after the widths are written. It leaves early when they
 * pass, and otherwise records what CheckWidths returns. The node getters connect the two halves:
 * they map a class and its parameter count to the expressions that a fault is charged to.
 */
#include "profiles/BellBase.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "language/CarrierExperimental.h"
#include "foundation/NumberFormat.h"
#include "language/math/DiffractionMethods.h"
#include "language/objects/PropertyDecimal.h"
#include "profiles/Split.h"
#include "profiles/VoigtTerms.h"
#include "profiles/psVoigtTerms.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;

// Compares the dynamic type itself, so a class derived from T does not match, as it would with
// dynamic_cast.
template <class T>
bool IsExactly(const BellBase& term)
{
    return typeid(term) == typeid(T);
}

// Counts parameters of every kind, whereas ParameterValues counts only the Decimal ones.
std::size_t CountOf(const BellBase& term) { return term.Parameters ? term.Parameters->size() : 0; }

std::string Text(double value, const char* code) { return Plinthos::Numbers::Format(value, code); }

// Widths are combined through their fifth powers (the pseudo-Voigt width of Thompson, Cox and
// Hastings, J. Appl. Cryst. 20 (1987) 79-83): a width whose fifth power is no normal double,
// above about 1e61 or below about 1e-61 degrees, gives a profile that is no number.
bool Computable(double width)
{
    // For 1e62 the fifth power overflows to infinity, and for 1e-62 it is 1e-310, a subnormal;
    // isnormal rejects both, and NaN as well. Zero is let through because the callers test for it
    // separately.
    const double fifth = width * width * width * width * width;
    return width == 0.0 || std::isnormal(fifth);
}

// The problem of a width beyond that range: greater than its upper end, or less than its lower.
BellBase::WidthProblem OutOfRange(double width, const std::string& owner)
{
    // Meant only for widths that Computable has rejected: those lie far from 1, so comparing with
    // 1 is enough to tell which end was passed.
    return width > 1.0 ? BellBase::WidthProblem{1e61, "FWHM", owner, 5} : BellBase::WidthProblem{1e-61, "FWHM", owner, 4};
}

// The limits in this text and in OutOfRange restate what Computable accepts, so the three must
// change together.
std::string RangeText(const char* what, double value, const std::string& peak)
{
    return std::string(what) + " must be between 1E-61 and 1E+61 degrees. For " + peak + " is " + Text(value, "G3");
}

// The classes whose Gaussian and Lorentzian widths are checked one by one.
bool ChecksComponents(const BellBase& term)
{
    // A class derived from one of these four fails the exact match and has only its H checked.
    return IsExactly<Voigt>(term) || IsExactly<VoigtWavelength>(term) || IsExactly<psVoigt>(term) ||
           IsExactly<psVoigtWavelength>(term);
}

}  // namespace

// ---------------------------------------------------------------- laws

double BellLaws::CosTheta(double x)
{
    struct Last {
        std::uint64_t X;
        double Cos;
        bool Formed;
    };
    // Formed is needed because the initial X of 0 is also the bit pattern of x = 0.0; without it
    // the first peak at 0 would be answered with cosine 0 instead of 1. Being thread_local, the
    // entry needs no lock.
    thread_local Last last{0, 0.0, false};
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if (!last.Formed || last.X != bits) last = {bits, std::cos(Theta(x)), true};
    return last.Cos;
}

double BellLaws::Caglioti(double u, double v, double w, double p, double x)
{
    const double theta = Theta(x);
    const double t = std::tan(theta);
    const double c = CosTheta(x);
    // With u = v = p = 0 and w = 0.01 the width is 0.1 at every angle. A negative sum becomes NaN
    // here, which the width checks later report under their NaN code.
    return std::sqrt(u * (t * t) + v * t + w + p / (c * c));
}

double BellLaws::TanCos(double x, double y, double twoTheta)
{
    const double theta = Theta(twoTheta);
    return x * std::tan(theta) + y / CosTheta(twoTheta);
}

double BellLaws::WavelengthDispersion(double lambda, double fwhmLambda, double x)
{
    // Only the ratio of the two wavelengths counts. For a ratio of 0.001 at x = 90, tan 45° is 1
    // and the width is 2 · 0.001 · 57.296, about 0.115 degrees.
    return 2.0 * (fwhmLambda / lambda) * std::tan(Theta(x)) * RadToDeg;
}

double BellLaws::ReciprocalWidth(const CarrierExperimental& experimental, const ProfileInfo& info, double width)
{
    const double lambda = experimental.Radiations.at(static_cast<std::size_t>(info.RadiationIndex))->Values[0];
    // This is the difference of 2 sin θ / λ between the two edges of the width. An extent W in 2θ
    // reaches W/4 to either side in θ, and sin(θ + W/4) − sin(θ − W/4) = 2 cos θ sin(W/4).
    return 4.0 * CosTheta(info.X) * std::sin(width * 0.25 * DegToRad) / lambda;
}

double BellLaws::SplitHalves(double (*shape)(double, double), const ProfileInfo& info, double u)
{
    // Height, HeightLeft and HeightRight must already be set for this peak, as SplitHeights does,
    // whenever the asymmetry is not zero.
    const double a = info.Asymmetry;
    if (a == 0.0) return shape(u, info.H);
    // With H = 0.1 and a = 0.2 the left half is 0.08 wide and scaled by 0.8, the right half 0.12
    // wide and scaled by 1.2. Their areas 0.4 and 0.6 still add up to 1.
    if (u <= 0.0) return shape(u, info.H * (1.0 - a)) * info.Height / info.HeightLeft;
    return shape(u, info.H * (1.0 + a)) * info.Height / info.HeightRight;
}

void BellLaws::SplitHeights(ProfileInfo& info, double c)
{
    info.Height = c / info.H;
    const double a = info.Asymmetry;
    // The half heights keep their old values here; SplitHalves does not read them when the
    // asymmetry is zero.
    if (a == 0.0) return;
    info.HeightLeft = c / (info.H * (1.0 - a));
    info.HeightRight = c / (info.H * (1.0 + a));
}

void BellLaws::ZeroShapeValues(ProfileInfo& info)
{
    if (info.ShapeValues.size() != 2)
        info.ShapeValues.assign(2, 0.0);
    else
        info.ShapeValues[0] = info.ShapeValues[1] = 0.0;
}

// ---------------------------------------------------------------- flags

double BellBase::SampledWidth(const ProfileInfo& info) const
{
    // The sign of the asymmetry only tells which side is narrower, hence the absolute value: H =
    // 0.1 gives 0.08 for both a = 0.2 and a = −0.2.
    return info.H * (1.0 - std::fabs(info.Asymmetry));
}

bool BellBase::get_CanFFTSpace() const
{
    if (CanFFTSpaceOverride) return *CanFFTSpaceOverride;
    // The qualified name bypasses virtual dispatch, so a derived class that overrides
    // get_IsSymmetric does not change this answer.
    return BellBase::get_IsSymmetric();
}

bool BellBase::get_IsSymmetric() const
{
    const Split* split = get_Split();
    return split == nullptr || split->get_IsZero();
}

// ---------------------------------------------------------------- wavelength syntax

const SignatureTable* BellBase::WavelengthTypes(bool eta)
{
    using P = PropertyType;
    // The tables are built once, on first use, and shared by all terms; callers get pointers to
    // them and must not delete them.
    static const SignatureTable two{std::vector<P>{P::Decimal, P::Decimal}};
    static const SignatureTable three{std::vector<P>{P::Decimal, P::Decimal, P::Decimal}};
    return eta ? &three : &two;
}

const IdentifierTable* BellBase::WavelengthIdentifiers(bool eta)
{
    static const IdentifierTable two{{"lambda", "fwhmLambda"}};
    static const IdentifierTable three{{"lambda", "fwhmLambda", "eta"}};
    return eta ? &three : &two;
}

const ParameterTable<BoundEntry>* BellBase::WavelengthMin(bool eta)
{
    // Each entry holds the bound, the parameter index and whether the bound itself is allowed.
    // Zero is excluded for lambda because WavelengthDispersion divides by it.
    static const ParameterTable<BoundEntry> two{std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, false}}};
    static const ParameterTable<BoundEntry> three{
        std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, false}, {0.0, 2, true}}};
    return eta ? &three : &two;
}

const ParameterTable<BoundEntry>* BellBase::WavelengthMax()
{
    // Only index 2, eta, has an upper limit.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{1.0, 2, true}}};
    return &table;
}

// ---------------------------------------------------------------- widths of the forms

std::size_t BellBase::ParameterValues(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                                      std::span<double> values) const
{
    // Values cached by the precalculation come one per Decimal parameter, so
    // their count spares counting the parameters again for every peak.
    if (CanCalculateBefore && !ParametersValue.empty()) {
        const std::size_t count = ParametersValue.size();
        // The copy stops at the size of the span but the full count is returned, so a caller can
        // recognise a form with more parameters than it has room for.
        std::copy_n(ParametersValue.begin(), std::min(count, values.size()), values.begin());
        return count;
    }
    const auto count = static_cast<std::size_t>(get_CountDecimalParamters());
    for (std::size_t k = 0; k < count && k < values.size(); ++k)
        values[k] = ParameterValue(k, experimental, reflection);
    return count;
}

double BellBase::DispersionWidth(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                                 double x) const
{
    // NaN stands for a width that cannot be formed, and avoids reading a parameter the term does
    // not have.
    if (get_CountDecimalParamters() < 2) return NaN;
    return BellLaws::WavelengthDispersion(ParameterValue(0, experimental, reflection),
                                          ParameterValue(1, experimental, reflection), x);
}

// Source: Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987) 79–83 (the
// six-parameter form); Caglioti, Paoletti & Ricci, Nucl. Instrum. 3 (1958)
// 223–228.
void BellBase::VoigtTypeWidths(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                               ProfileInfo& info, WidthSetter given, WidthSetter split) const
{
    // Clears the component widths that an earlier peak may have left in the record, so forms that
    // do not set them are not judged by old values.
    BellLaws::ZeroShapeValues(info);
    std::array<double, 7> v{};
    // The array has room for the longest form. A term with eight values still returns 8 and ends
    // in the default branch.
    switch (ParameterValues(experimental, reflection, v)) {
    case 2:
        given(info, v[0], v[1]);
        break;
    case 6: {
        info.H = 0.0;
        info.Eta = 0.0;
        const double hg = BellLaws::Caglioti(v[0], v[1], v[2], v[3], info.X);
        const double hl = BellLaws::TanCos(v[4], v[5], info.X);
        // The components are kept beside the combined H so that CheckWidths can judge each one and
        // charge it to its own parameters.
        info.ShapeValues[0] = hg;
        info.ShapeValues[1] = hl;
        const auto [h, eta] = Math::DiffractionMethods::psVoigtFWHM(hg, hl);
        info.H = h;
        info.Eta = eta;
        break;
    }
    case 7: {
        const double theta = info.X / 2.0;  // degrees, as the η law is written
        // With eta0 = 0.5, eta1 = 0.01 and eta2 = 0, a peak at 2θ = 40 has θ = 20 and η = 0.7.
        // Using radians here would change the meaning of eta1 and eta2.
        split(info, BellLaws::Caglioti(v[0], v[1], v[2], v[3], info.X), v[4] + v[5] * theta + v[6] * (theta * theta));
        break;
    }
    default:
        // NaN fails the H > 0 test in VerifyInfo, so an unsupported count goes on to the full
        // checks.
        info.H = NaN;
        break;
    }
}

// ---------------------------------------------------------------- parameter nodes

BellBase::Node* BellBase::ParameterNode(std::size_t k) const
{
    // Null is the answer for an absent list, an index past its end and a parameter that is not a
    // PropertyDecimal alike.
    if (!Parameters || k >= Parameters->size()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[k].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

std::optional<std::vector<BellBase::Node*>> BellBase::ParameterNodes(std::size_t first, std::size_t last) const
{
    std::vector<Node*> nodes;
    // The range includes `last`. Parameters without a node are skipped, so the list can be shorter
    // than the range, or empty, but the optional always holds one.
    for (std::size_t k = first; k <= last; ++k)
        if (Node* node = ParameterNode(k)) nodes.push_back(node);
    return nodes;
}

BellBase::Node* BellBase::GetFWHMGaussFromVoigtsNode(const BellBase& term)
{
    // The six-parameter form gets null here, and its Gaussian parameters come from the list getter
    // instead.
    return IsExactly<Voigt>(term) && CountOf(term) == 2 ? term.ParameterNode(0) : nullptr;
}

BellBase::Node* BellBase::GetFWHMLorentzFromVoigtsNode(const BellBase& term)
{
    return IsExactly<Voigt>(term) && CountOf(term) == 2 ? term.ParameterNode(1) : nullptr;
}

BellBase::Node* BellBase::GetEtaFromVoigtsNode(const BellBase& term)
{
    if (IsExactly<psVoigt>(term) && CountOf(term) == 2) return term.ParameterNode(1);
    // In the wavelength forms eta follows lambda and fwhmLambda, hence index 2.
    if ((IsExactly<psVoigtWavelength>(term) || IsExactly<VoigtWavelength>(term)) && CountOf(term) == 3)
        return term.ParameterNode(2);
    return nullptr;
}

BellBase::Node* BellBase::GetFWHMFromVoigtsNode(const BellBase& term)
{
    if (IsExactly<psVoigt>(term) && CountOf(term) == 2) return term.ParameterNode(0);
    // A bad total width is charged to fwhmLambda alone, not to lambda.
    if ((IsExactly<psVoigtWavelength>(term) || IsExactly<VoigtWavelength>(term)) && CountOf(term) == 3)
        return term.ParameterNode(1);
    return nullptr;
}

std::optional<std::vector<BellBase::Node*>> BellBase::GetFWHMGaussFromVoigtsNodeList(const BellBase& term)
{
    // The list getters go by the count alone; CheckWidths calls them only for the classes accepted
    // by ChecksComponents. The index ranges here and below must follow the order in which
    // VoigtTypeWidths reads its values.
    return CountOf(term) == 6 ? term.ParameterNodes(0, 3) : std::nullopt;
}

std::optional<std::vector<BellBase::Node*>> BellBase::GetFWHMLorentzFromVoigtsNodeList(const BellBase& term)
{
    return CountOf(term) == 6 ? term.ParameterNodes(4, 5) : std::nullopt;
}

std::optional<std::vector<BellBase::Node*>> BellBase::GetEtaFromVoigtsNodeList(const BellBase& term)
{
    return CountOf(term) == 7 ? term.ParameterNodes(4, 6) : std::nullopt;
}

std::optional<std::vector<BellBase::Node*>> BellBase::GetFWHMFromVoigtsNodeList(const BellBase& term)
{
    return CountOf(term) == 7 ? term.ParameterNodes(0, 3) : std::nullopt;
}

// ---------------------------------------------------------------- checks

std::vector<BellBase::WidthReport> BellBase::CheckWidths(const ProfileInfo& info) const
{
    std::vector<WidthReport> reports;
    // Named only when a report is made: a width that passes costs no allocation.
    const auto peak = [&info] { return info.PeakToString(); };
    // 2210 marks a width that is not a number, 2220 one that is a number but out of bounds.
    const auto code = [](double value) { return std::isnan(value) ? 2210 : 2220; };

    if (!ChecksComponents(*this)) {
        const double h = info.H;
        if (h > 0.0 && Computable(h)) return reports;
        auto all = GetNodesFromParameters(Parameters ? Parameters->size() : 0);
        if (!all) return reports;
        // The order of the cases matters: once NaN is excluded, a positive h can only have failed
        // Computable, and what remains is zero or negative.
        const std::string message =
            std::isnan(h) ? "FWHM of " + peak()
            : h > 0.0     ? RangeText("FWHM", h, peak())
                          : "FWHM must be more than zero (exlcuding): Current " + Text(h, "G4") + " for " + peak();
        reports.push_back({code(h), message, nullptr, std::move(all), std::nullopt});
        return reports;
    }

    // A check blames its single node when the form has one, else the list of
    // its law's parameters, adding the problem entry; with neither it is silent.
    // The message is written only for a report that is made.
    const auto report = [&](double value, auto message, Node* single, std::optional<std::vector<Node*>> list,
                            WidthProblem problem) {
        // A single node takes precedence over a list, and then the problem entry is dropped.
        if (single != nullptr)
            reports.push_back({code(value), message(), single, std::nullopt, std::nullopt});
        else if (list)
            reports.push_back({code(value), message(), nullptr, std::move(list), std::move(problem)});
    };
    const auto nanOr = [](double value, std::uint8_t otherwise) -> std::uint8_t {
        return std::isnan(value) ? 2 : otherwise;
    };

    // A missing component counts as NaN and is therefore reported, not skipped.
    const double hg = info.ShapeValues.size() > 0 ? info.ShapeValues[0] : NaN;
    const double hl = info.ShapeValues.size() > 1 ? info.ShapeValues[1] : NaN;
    // Zero passes, since a line may be purely Lorentzian; the case of both components being zero
    // is caught further down.
    if (std::isnan(hg) || hg < 0.0)
        report(hg, [&] { return "Gauss FWHM must be positive. For " + peak() + " is " + Text(hg, "G2"); },
               GetFWHMGaussFromVoigtsNode(*this), GetFWHMGaussFromVoigtsNodeList(*this),
               {-1.0, "FWHM", "Gauss", nanOr(hg, 1)});
    if (std::isnan(hl) || hl < 0.0)
        report(hl, [&] { return "Lorentz FWHM must be positive. For " + peak() + " is " + Text(hl, "G2"); },
               GetFWHMLorentzFromVoigtsNode(*this), GetFWHMLorentzFromVoigtsNodeList(*this),
               {-1.0, "FWHM", "Lorentz", nanOr(hl, 1)});
    // The test for a positive value keeps a NaN or negative width, already reported above, from
    // being reported twice.
    if (hg > 0.0 && !Computable(hg))
        report(hg, [&] { return RangeText("Gauss FWHM", hg, peak()); }, GetFWHMGaussFromVoigtsNode(*this),
               GetFWHMGaussFromVoigtsNodeList(*this), OutOfRange(hg, "Gauss"));
    if (hl > 0.0 && !Computable(hl))
        report(hl, [&] { return RangeText("Lorentz FWHM", hl, peak()); }, GetFWHMLorentzFromVoigtsNode(*this),
               GetFWHMLorentzFromVoigtsNodeList(*this), OutOfRange(hl, "Lorentz"));
    // Neither component is at fault alone, so all parameters are charged together.
    if (hg == 0.0 && hl == 0.0) {
        if (auto all = GetNodesFromParameters(Parameters ? Parameters->size() : 0))
            reports.push_back({2220, "FWHM must be more than zero (exlcuding). For " + peak() + " is 0", nullptr,
                               std::move(all), std::nullopt});
    }
    const double eta = info.Eta;
    // The problem entry carries the limit that was crossed: η = 1.3 gives limit 1 with kind 5, η =
    // −0.1 gives limit 0 with kind 4, and NaN gives kind 2.
    if (std::isnan(eta) || eta < 0.0 || eta > 1.0)
        report(eta, [&] { return "Eta must be between 0 and 1 (including): Current " + Text(eta, "G3") + " for " + peak() + "."; },
               GetEtaFromVoigtsNode(*this), GetEtaFromVoigtsNodeList(*this),
               {eta > 1.0 ? 1.0 : 0.0, "Eta", "Voigt", nanOr(eta, eta > 1.0 ? 5 : 4)});
    const double h = info.H;
    // Two-parameter Voigt and six-parameter forms have no parameter for the total width itself, so
    // this check and the next stay silent for them.
    if (h > 0.0 && !Computable(h))
        report(h, [&] { return RangeText("FWHM", h, peak()); }, GetFWHMFromVoigtsNode(*this),
               GetFWHMFromVoigtsNodeList(*this), OutOfRange(h, ObjectClass()));
    // Written as a negation so that NaN is caught too; h <= 0 would let it pass.
    if (!(h > 0.0))
        report(h, [&] { return "FWHM must be more than zero (exlcuding). For " + peak() + " is " + Text(h, "G2"); },
               GetFWHMFromVoigtsNode(*this), GetFWHMFromVoigtsNodeList(*this),
               {0.0, "FWHM", ObjectClass(), nanOr(h, 3)});
    return reports;
}

void BellBase::VerifyInfo(ProfileInfo& info) const
{
    // Without a run state there is nowhere to record errors, so the checks are skipped.
    IPools* run = pools();
    if (run == nullptr) return;
    // Widths that every check passes, as nearly all do, cost no report list.
    if (info.H > 0.0 && Computable(info.H)) {
        // These conditions mirror the tests in CheckWidths. A check added there must be added here
        // as well, or this shortcut will hide its reports. NaN fails the comparisons and so
        // reaches the full checks.
        if (!ChecksComponents(*this)) return;
        if (info.ShapeValues.size() >= 2) {
            const double hg = info.ShapeValues[0];
            const double hl = info.ShapeValues[1];
            if (hg >= 0.0 && hl >= 0.0 && !(hg == 0.0 && hl == 0.0) && Computable(hg) && Computable(hl) &&
                info.Eta >= 0.0 && info.Eta <= 1.0)
                return;
        }
    }
    for (WidthReport& r : CheckWidths(info)) {
        if (r.Single != nullptr) {
            run->AddErrorNode(TerminalLevel(), Line(), r.Code, ObjectClass(), r.Message, r.Single);
            continue;
        }
        // List can be dereferenced here because CheckWidths fills it in every report that has no
        // single node.
        run->AddErrorNode(TerminalLevel(), Line(), r.Code, ObjectClass(), r.Message, &*r.List, false);
        if (r.Problem)
            run->ProcessNodeProblemsWhitoutVariables(*r.List, r.Problem->Name, r.Problem->Owner, r.Problem->Kind,
                                                     r.Problem->Value);
    }
}

}  // namespace Dovrakel::Objects::Profiles
