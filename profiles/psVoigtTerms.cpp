#include "profiles/psVoigtTerms.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "language/CarrierExperimental.h"
#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Math::DiffractionMethods;

using Plinthos::NaN;
// Heights of the unit-area Lorentzian (2/π) and Gaussian (2 √(ln 2/π)) of unit FWHM.
constexpr double LorentzHeight = 0.6366197723675814;
constexpr double GaussHeight = 0.9394372786996513;
// π² / (4 ln 2), the Gaussian transform's exponent factor.
constexpr double GaussTransform = 3.559707331246876;

// 4 ln 2, the Gaussian's exponent factor: G ∝ exp(−GaussExponent q²), q = u/w.
constexpr double GaussExponent = 2.772588722239781;

// The squared offset q² = (u/w)² from which the Gaussian share of a
// pseudo-Voigt of mixing η can no longer change the sum η L + (1 − η) G.
// The ratio of the shares is ρ(q²) = r exp(−c q²)(1 + 4q²), r = (1 − η) c_G /
// (η c_L), c = 4 ln 2, which falls for every q² above (4 − c)/(4c) ≈ 0.11.
// Where ρ ≤ 2⁻⁵⁷ the computed Gaussian share (a few roundings and one exp,
// each within an ulp) stays below 2⁻⁵⁴ of the computed Lorentzian share,
// under half its last bit, so the rounded sum is the Lorentzian share
// itself. The answer is a q² at or a little above the smallest such (and at
// least 0.25), confirmed by that test; +∞ outside 1e-100 ≤ η < 1, where no
// shortcut is taken (below, the Lorentzian share may leave the normal numbers).
double GaussNegligibleFrom(double eta)
{
    if (!(eta >= 1e-100 && eta < 1.0)) return std::numeric_limits<double>::infinity();
    const double r = (1.0 - eta) * GaussHeight / (eta * LorentzHeight);
    const double bound = std::ldexp(1.0, -57);
    // ln r + 57 ln 2: the root solves c t = lnBound + ln(1 + 4t).
    const double lnBound = std::log(r) + 57.0 * std::numbers::ln2;
    // Above the root lies lnBound/c + 3 (ln(1 + 4t) < 3c for every t < 1000,
    // and lnBound stays below 300 for the η taken here); one step from an
    // upper bound gives another, a few hundredths above the root. The check
    // moves on past the root whatever the step gave.
    double t = std::max(0.25, (lnBound + std::log1p(4.0 * (lnBound / GaussExponent + 3.0))) / GaussExponent);
    while (!(r * std::exp(-GaussExponent * t) * (1.0 + 4.0 * t) <= bound / 2.0)) t += 0.25;
    return t;
}

// Widths within which both shares are normal numbers wherever the Gaussian
// one is not 0 (q² below 746/c), so that the rounding argument of
// GaussNegligibleFrom holds.
constexpr double NarrowestWidth = 1e-100;
constexpr double WidestWidth = 1e100;

// What the points of one half of a peak share: its mixing and width, the
// two heights over the width, and the squared offset from which the
// Gaussian share is negligible (NaN where no shortcut is taken). A peak's
// points are sampled one after another, the halves of a split peak in turn,
// so the unsplit shape and each half keep an entry of their own and the
// divisions and the bound are done once per peak instead of once per point.
// An entry is taken for the same bits of η and w: everything in it is formed
// from those bits alone, by the operations the shares would do, so it gives
// the shares' values whatever the width (zeros of either sign, NaN). It
// starts as the entry of η = 1, w = +0.
struct HalfShape {
    std::uint64_t eta = std::bit_cast<std::uint64_t>(1.0);
    std::uint64_t width = std::bit_cast<std::uint64_t>(0.0);
    double lorentzHeight = std::numeric_limits<double>::infinity();
    double gaussHeight = std::numeric_limits<double>::infinity();
    double gaussWeight = 0.0;
    double mixingBound = std::numeric_limits<double>::infinity();  // GaussNegligibleFrom(η)
    double negligibleFrom = std::numeric_limits<double>::quiet_NaN();  // the bound, or NaN outside the normal widths
};
enum Half : std::size_t { Unsplit, Left, Right };
thread_local HalfShape halves[3];

[[gnu::noinline]] void Refill(HalfShape& half, const HalfShape& other, double eta, double w)
{
    const auto etaBits = std::bit_cast<std::uint64_t>(eta);
    half.mixingBound = other.eta == etaBits ? other.mixingBound : GaussNegligibleFrom(eta);
    half.eta = etaBits;
    half.width = std::bit_cast<std::uint64_t>(w);
    half.lorentzHeight = LorentzHeight / w;
    half.gaussHeight = GaussHeight / w;
    half.gaussWeight = 1.0 - eta;
    half.negligibleFrom =
        w >= NarrowestWidth && w <= WidestWidth ? half.mixingBound : std::numeric_limits<double>::quiet_NaN();
}

// The entry of one half for η and w, refilled when either has changed.
template <Half side>
inline const HalfShape& Entry(double eta, double w)
{
    HalfShape& half = halves[side];
    if ((half.eta ^ std::bit_cast<std::uint64_t>(eta)) | (half.width ^ std::bit_cast<std::uint64_t>(w)))
        Refill(half, halves[side == Left ? Right : Left], eta, w);
    return half;
}

// The unit-area pseudo-Voigt of FWHM w at offset u, the sum of the
// Lorentzian and Gaussian shares of DiffractionMethods with the same
// roundings, from the entry of η and w. Far in the tails the Gaussian share
// is below the last bit of the Lorentzian one, and the sum is the Lorentzian
// share alone, bit for bit, without the exp.
inline double MixedWith(const HalfShape& half, double eta, double u, double w)
{
    const double q = u / w;
    const double lorentz = eta * DiffractionMethods::LorentzAt(q, half.lorentzHeight);
    if (q * q >= half.negligibleFrom) return lorentz;
    return lorentz + half.gaussWeight * DiffractionMethods::GaussianAt(q, half.gaussHeight);
}

template <Half side>
inline double Mixed(double eta, double u, double w)
{
    return MixedWith(Entry<side>(eta, w), eta, u, w);
}

// MixedWith at the n offsets u, times `factor` when Scaled, into out. Two
// offsets at a time in SSE2 lanes take their Lorentzian shares together, each
// by the same operations; a lane whose Gaussian share counts adds it alone.
template <bool Scaled>
void MixedRunOf(const HalfShape& half, double eta, const double* u, double* out, std::size_t n, double w,
                double factor)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d width = _mm_set1_pd(w);
    const __m128d mixing = _mm_set1_pd(eta);
    const __m128d height = _mm_set1_pd(half.lorentzHeight);
    const __m128d from = _mm_set1_pd(half.negligibleFrom);
    const __m128d scale = _mm_set1_pd(factor);
    for (; k + 2 <= n; k += 2) {
        const __m128d q = _mm_div_pd(_mm_loadu_pd(u + k), width);
        // LorentzAt: height / (1 + 4 q q).
        const __m128d lorentz = _mm_mul_pd(
            mixing, _mm_div_pd(height, _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(4.0), q), q))));
        const int negligible = _mm_movemask_pd(_mm_cmpge_pd(_mm_mul_pd(q, q), from));
        if (negligible == 3) {
            _mm_storeu_pd(out + k, Scaled ? _mm_mul_pd(lorentz, scale) : lorentz);
            continue;
        }
        alignas(16) double lanes[2];
        alignas(16) double qs[2];
        _mm_store_pd(lanes, lorentz);
        _mm_store_pd(qs, q);
        for (int l = 0; l < 2; ++l)
            if (!(negligible & (1 << l)))
                lanes[l] = lanes[l] + half.gaussWeight * DiffractionMethods::GaussianAt(qs[l], half.gaussHeight);
        out[k] = Scaled ? lanes[0] * factor : lanes[0];
        out[k + 1] = Scaled ? lanes[1] * factor : lanes[1];
    }
#endif
    for (; k < n; ++k) {
        const double value = MixedWith(half, eta, u[k], w);
        out[k] = Scaled ? value * factor : value;
    }
}

// MixedWith at the n offsets u, times `factor` unless it is 1, into out.
void MixedRun(const HalfShape& half, double eta, const double* u, double* out, std::size_t n, double w,
              double factor)
{
    if (factor != 1.0)
        MixedRunOf<true>(half, eta, u, out, n, w, factor);
    else
        MixedRunOf<false>(half, eta, u, out, n, w, factor);
}

// The halves of a split shape, each of its own width times its scale factor.
[[gnu::noinline]] double SplitShape(const ProfileInfo& info, double u)
{
    const double a = info.Asymmetry;
    if (u < 0.0) return Mixed<Left>(info.Eta, u, info.H * (1.0 - a)) * info.ExtraValues[0];
    return Mixed<Right>(info.Eta, u, info.H * (1.0 + a)) * info.ExtraValues[1];
}

// v == 0 (either sign), by the bits, in two integer steps.
bool IsZero(double v) { return (std::bit_cast<std::uint64_t>(v) << 1) == 0; }

// Offset u from the centre: the centre itself takes the unsplit shape, the
// halves their own widths times their scale factors.
double Shape(const ProfileInfo& info, double u)
{
    if (IsZero(info.Asymmetry) || IsZero(u)) return Mixed<Unsplit>(info.Eta, u, info.H);
    return SplitShape(info, u);
}

double HeightOf(double eta, double w) { return eta * LorentzHeight / w + (1.0 - eta) * GaussHeight / w; }

}  // namespace

// Source: Ida, Ando & Toraya, J. Appl. Cryst. 33 (2000) 1311–1316 (the
// inverse of Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987) 79–83).
std::array<double, 2> psVoigtBase::SplitWidths(double h, double eta)
{
    std::array<double, 2> widths{0.0, 0.0};
    if (eta != 1.0) {
        const double s = DiffractionMethods::psVoigtHGSquareFraction(eta);
        if (s > 0.0)
            widths[0] = std::sqrt(s) * h;
        else if (std::isnan(s))
            widths[0] = h;
    }
    if (eta != 0.0) {
        const double t = DiffractionMethods::psVoigtHLFraction(eta);
        widths[1] = t < 1.0 ? t * h : h;
    }
    return widths;
}

void psVoigtBase::SetWidths(ProfileInfo& info, double h, double eta)
{
    info.H = h;
    info.Eta = eta;
    const std::array<double, 2> widths = SplitWidths(h, eta);
    info.ShapeValues[0] += widths[0];
    info.ShapeValues[1] += widths[1];
}

double psVoigtBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   const ProfileInfo& info, double x) const
{
    return Shape(info, x - info.X);
}

double psVoigtBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                     const ProfileInfo& info, double dx) const
{
    return Shape(info, dx);
}

void psVoigtBase::CalculeProfileNCRun(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                      const ProfileInfo& info, std::span<const double> dx,
                                      std::span<double> out) const
{
    // Shape at each offset, with the entries of the run's widths looked up once.
    const double eta = info.Eta;
    const std::size_t n = dx.size();
    if (IsZero(info.Asymmetry)) {
        MixedRun(Entry<Unsplit>(eta, info.H), eta, dx.data(), out.data(), n, info.H, 1.0);
        return;
    }
    if (info.ExtraValues.size() < 2) {
        for (std::size_t k = 0; k < n; ++k) out[k] = Shape(info, dx[k]);
        return;
    }
    const double a = info.Asymmetry;
    const double wLeft = info.H * (1.0 - a);
    const double wRight = info.H * (1.0 + a);
    const HalfShape& left = Entry<Left>(eta, wLeft);
    const HalfShape& right = Entry<Right>(eta, wRight);
    const double fLeft = info.ExtraValues[0];
    const double fRight = info.ExtraValues[1];
    // Stretches of offsets on one side, each a run of its half; the centre alone.
    for (std::size_t k = 0; k < n;) {
        const double u = dx[k];
        if (IsZero(u) || std::isnan(u)) {
            out[k] = Shape(info, u);
            ++k;
            continue;
        }
        const bool below = u < 0.0;
        std::size_t end = k + 1;
        while (end < n && !IsZero(dx[end]) && (dx[end] < 0.0) == below && !std::isnan(dx[end])) ++end;
        if (below)
            MixedRun(left, eta, dx.data() + k, out.data() + k, end - k, wLeft, fLeft);
        else
            MixedRun(right, eta, dx.data() + k, out.data() + k, end - k, wRight, fRight);
        k = end;
    }
}

bool psVoigtBase::get_DrawsCheaplyAtPoints(const ProfileInfo& info) const
{
    return IsZero(info.Asymmetry) && info.H >= NarrowestWidth && info.H <= WidestWidth &&
           info.Eta >= 0.0 && info.Eta <= 1.0;
}

// The offsets of successive points of a file at a fixed step step evenly,
// and along such a run the Gaussian share needs no exponential a point: on
// q_k = q_m + (k − m)·e (in widths) it is g_{k+1} = g_k·r_k with
// r_{k+1} = r_k·s, r_m = exp(−c(2 q_m e + e²)), s = exp(−2 c e²).
// The run is carried out both ways from its offset nearest the centre, so
// that g only falls along it (nothing that counts is lost to underflow).
// Each point's share is moved from the progression's offset p to the point's
// own offset q by the first order of exp(−c(q² − p²)), exact to rounding
// while q is within a billionth of a step of p; a point farther off (offsets
// that do not step evenly) takes its exponential. Where the Gaussian share is
// negligible (q² from the bound of MixedWith on) a point is the Lorentzian
// share alone. The recurrence loses some k² ulp over a run of k points.
void psVoigtBase::CalculeProfileNCAtPoints(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                           const CarrierReflection* reflection, const ProfileInfo& info,
                                           std::span<const double> dx, std::span<double> out) const
{
    const auto n = static_cast<std::ptrdiff_t>(dx.size());
    if (n < 3 || !get_DrawsCheaplyAtPoints(info)) {
        CalculeProfileNCRun(experimental, phase, reflection, info, dx, out);
        return;
    }
    const double eta = info.Eta;
    const double w = info.H;
    const HalfShape& half = Entry<Unsplit>(eta, w);
    const double lorentz = eta * half.lorentzHeight;
    const double gaussWeight = half.gaussWeight;
    const double gaussHeight = half.gaussHeight;
    const double bound = half.negligibleFrom;
    const double* __restrict u = dx.data();
    double* __restrict v = out.data();
    const double e = (u[n - 1] - u[0]) / static_cast<double>(n - 1) / w;
    const double tolerance = 1e-9 * std::fabs(e);
    // The runs of a peak share their step: s is formed once for them.
    thread_local double lastStep = 0.0;
    thread_local double lastS = 1.0;
    if (std::bit_cast<std::uint64_t>(e) != std::bit_cast<std::uint64_t>(lastStep)) {
        lastStep = e;
        lastS = std::exp(-2.0 * GaussExponent * e * e);
    }
    const double s = lastS;
    // The offset nearest the centre: an end of a run on one side of it, else
    // the point where the progression through u[0] crosses 0.
    std::ptrdiff_t m = std::fabs(u[0]) <= std::fabs(u[n - 1]) ? 0 : n - 1;
    if ((u[0] < 0.0) != (u[n - 1] < 0.0) && e != 0.0) {
        const double at = std::clamp(std::nearbyint(-u[0] / w / e), 0.0, static_cast<double>(n - 1));
        m = static_cast<std::ptrdiff_t>(at);
        // Downhill to the least |u| (one step at most on an even run).
        while (m > 0 && std::fabs(u[m - 1]) < std::fabs(u[m])) --m;
        while (m + 1 < n && std::fabs(u[m + 1]) < std::fabs(u[m])) ++m;
    }
    const double qm = u[m] / w;
    const double gm = gaussWeight != 0.0 ? gaussWeight * DiffractionMethods::GaussianAt(qm, gaussHeight) : 0.0;
    // The Lorentzian share, lorentz / (1 + 4 (u/w)²), with one division.
    const double lorentzW2 = lorentz * w * w;
    const double w2 = w * w;
    const double perWidth = 1.0 / w;
    // From m by `by` (±1) to the run's end, from `first` on.
    const auto carry = [&](std::ptrdiff_t first, std::ptrdiff_t by) {
        std::ptrdiff_t k = first;
        if (gm != 0.0) {
            const double step = by > 0 ? e : -e;
            double g = gm;
            double r = std::exp(-GaussExponent * (2.0 * qm * step + step * step));
            double p = qm;
            if (first != m) {
                g *= r;
                r *= s;
                p += step;
            }
            for (; k >= 0 && k < n; k += by) {
                const double q = u[k] * perWidth;
                if (q * q >= bound) break;
                const double d = q - p;
                const double share = std::fabs(d) <= tolerance
                                         ? g * (1.0 - GaussExponent * d * (q + p))
                                         : gaussWeight * DiffractionMethods::GaussianAt(q, gaussHeight);
                v[k] = lorentzW2 / (w2 + 4.0 * u[k] * u[k]) + share;
                g *= r;
                r *= s;
                p += step;
                if (g < 1e-300) g = 0.0;
            }
        }
        // Beyond, the Lorentzian share alone, two points at a time.
        std::ptrdiff_t from = by > 0 ? k : 0;
        const std::ptrdiff_t to = by > 0 ? n : k + 1;
#if defined(__SSE2__)
        const __m128d top = _mm_set1_pd(lorentzW2), base = _mm_set1_pd(w2), four = _mm_set1_pd(4.0);
        for (; from + 2 <= to; from += 2) {
            const __m128d at = _mm_loadu_pd(u + from);
            _mm_storeu_pd(v + from, _mm_div_pd(top, _mm_add_pd(base, _mm_mul_pd(four, _mm_mul_pd(at, at)))));
        }
#endif
        for (; from < to; ++from) v[from] = lorentzW2 / (w2 + 4.0 * u[from] * u[from]);
    };
    if (m < n) carry(m, 1);
    if (m > 0) carry(m - 1, -1);
}

ProfileBase::Complex psVoigtBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                   const CarrierReflection*, const ProfileInfo& info, double L) const
{
    const double y = info.HS * L;
    const double w = info.EtaFT;
    return {(1.0 - w) * std::exp(-GaussTransform * (y * y)) + w * std::exp(-std::numbers::pi * std::fabs(y)), 0.0};
}

void psVoigtBase::CalculeHS(const CarrierExperimental& experimental, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo& info) const
{
    if (experimental.Radiations.empty() || info.ShapeValues.empty()) return;
    info.HS = BellLaws::ReciprocalWidth(experimental, info, info.H);
    // η is the Lorentzian share of the area, so it mixes the two unit-area
    // transforms as it mixes the curves.
    info.EtaFT = info.Eta;
}

void psVoigtBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   ProfileInfo& info) const
{
    const double a = info.Asymmetry;
    if (a == 0.0) {
        info.Height = HeightOf(info.Eta, info.H);
        return;
    }
    info.HeightLeft = HeightOf(info.Eta, info.H * (1.0 - a));
    info.HeightRight = HeightOf(info.Eta, info.H * (1.0 + a));
    // The heights go as the inverse widths, so the factors are 1 − a and 1 + a:
    // both halves reach the unsplit height at the centre and the area stays 1.
    if (info.ExtraValues.size() != 2) info.ExtraValues.assign(2, 0.0);
    info.ExtraValues[0] = 2.0 / (info.HeightLeft / info.HeightRight + 1.0);
    info.ExtraValues[1] = 2.0 / (info.HeightRight / info.HeightLeft + 1.0);
    info.Height = info.HeightLeft * info.ExtraValues[0];
}

double psVoigtBase::CalculeAreaBetween(const ProfileInfo& info, double u1, double u2) const
{
    const double eta = info.Eta;
    const auto mixed = [eta](double a, double b, double w) {
        return eta * DiffractionMethods::LorentzArea(a, b, w) + (1.0 - eta) * DiffractionMethods::GaussianArea(a, b, w);
    };
    const bool split = info.Asymmetry != 0.0 && info.ExtraValues.size() >= 2;
    return BellLaws::SplitArea(mixed, info, u1, u2, split ? info.ExtraValues[0] : 1.0,
                               split ? info.ExtraValues[1] : 1.0);
}

void psVoigtBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                              ProfileInfo& info) const
{
    const double eta = info.Eta;
    info.Beta = std::numbers::pi * info.H /
                (2.0 * eta + 2.0 * (1.0 - eta) * std::pow(std::numbers::ln2 * std::numbers::pi, 0.5));
}

// ---------------------------------------------------------------- PSVOIGT

const SignatureTable* psVoigt::ParametersType() const
{
    using P = PropertyType;
    static const SignatureTable table{std::vector<P>(2, P::Decimal), std::vector<P>(6, P::Decimal),
                                      std::vector<P>(7, P::Decimal)};
    return &table;
}

const IdentifierTable* psVoigt::ParametersIdentifier() const
{
    static const IdentifierTable table{{"fwhmCon", "eta"},
                                       {"gU", "gV", "gW", "gP", "lX", "lY"},
                                       {"psU", "psV", "psW", "psP", "eta0", "eta1", "eta2"}};
    return &table;
}

const ParameterTable<BoundEntry>* psVoigt::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, true}},
                                                  std::nullopt, std::nullopt};
    return &table;
}

const ParameterTable<BoundEntry>* psVoigt::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{1.0, 1, true}}, std::nullopt,
                                                  std::nullopt};
    return &table;
}

// Source: Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987) 79–83 (H and η
// of a Gaussian and a Lorentzian width); Caglioti, Paoletti & Ricci, Nucl.
// Instrum. 3 (1958) 223–228 (the Gaussian width's law).
void psVoigt::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                       const CarrierReflection* reflection, ProfileInfo& info) const
{
    VoigtTypeWidths(experimental, reflection, info, SetWidths, SetWidths);
}

// ---------------------------------------------------------------- PSVOIGTWAVELENGTH

void psVoigtWavelength::CalculeH(const CarrierExperimental& experimental, const CarrierPhase*,
                                 const CarrierReflection* reflection, ProfileInfo& info) const
{
    BellLaws::ZeroShapeValues(info);
    SetWidths(info, DispersionWidth(experimental, reflection, info.X), ParameterValue(2, experimental, reflection));
}

}  // namespace Dovrakel::Objects::Profiles
