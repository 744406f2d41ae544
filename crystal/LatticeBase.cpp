#include "crystal/LatticeBase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include "crystal/LatticeSystems.h"
#include "foundation/NumberFormat.h"
#include "foundation/ScopeExit.h"
#include "language/CarrierToCalcule.h"
#include "language/IPools.h"
#include "language/math/CrystallographicMethds.h"
#include "language/nodes/Node.h"
#include "language/objects/ProgrammingFaults.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using Dovrakel::Crystallography::LatticeSystem;

// Sine and cosine of an angle in degrees; a right angle given exactly gets
// exact values, so the reciprocal cosines and tensor elements of right angles
// come out as exact zeros.
double SinDegrees(double angle) { return angle == 90.0 ? 1.0 : std::sin(angle * Plinthos::DegToRad); }

double CosDegrees(double angle) { return angle == 90.0 ? 0.0 : std::cos(angle * Plinthos::DegToRad); }

// Rounds to 13 decimals (halves to even), so that reciprocal cosines that are
// zero in theory do not carry the rounding noise of the direct ones.
double Round13(double x)
{
    if (!(std::fabs(x) < 1e16)) return x;
    return std::nearbyint(x * 1e13) / 1e13;
}

// A symmetric matrix from three lengths and the cosines between them
// (p = [l0, l1, l2, cos12, cos02, cos01]); a zero cosine gives an exact zero.
Eigen::Matrix3d Metric(const std::array<double, 6>& p)
{
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            double element = p[i] * p[j];
            if (i != j) {
                const double cosine = p[6 - i - j];
                element = cosine == 0.0 ? 0.0 : element * cosine;
            }
            m(i, j) = element;
            m(j, i) = element;
        }
    }
    return m;
}

std::string TooManyText(double triples, double dMin)
{
    return "Too many reflections: " + Plinthos::Numbers::Format(triples, "F0") + " index triples to d = " +
           Plinthos::Numbers::Format(dMin, "G6") + " Å";
}

}  // namespace

LatticeBase::LatticeBase(IPools& pools, std::int32_t line) : pools(pools), line(line) {}

std::unique_ptr<LatticeBase> LatticeBase::LatticeConstruct(std::uint8_t latticeSystem, IPools& pools,
                                                           std::int32_t line, std::uint8_t axisChoice)
{
    std::unique_ptr<LatticeBase> lattice;
    switch (static_cast<LatticeSystem>(latticeSystem)) {
    case LatticeSystem::Cubic: lattice = std::make_unique<Cubic>(pools, line); break;
    case LatticeSystem::Hexagonal: lattice = std::make_unique<Hexagonal>(pools, line); break;
    case LatticeSystem::Tetragonal: lattice = std::make_unique<Tetragonal>(pools, line); break;
    case LatticeSystem::Rhombohedral: lattice = std::make_unique<Rhombohedral>(pools, line); break;
    case LatticeSystem::Orthorhombic: lattice = std::make_unique<Orthorhombic>(pools, line); break;
    case LatticeSystem::Monoclinic: lattice = std::make_unique<Monoclinic>(pools, line); break;
    case LatticeSystem::Triclinic: lattice = std::make_unique<Triclinic>(pools, line); break;
    default: return nullptr;
    }
    lattice->axisChoice = axisChoice;
    return lattice;
}

std::unique_ptr<LatticeBase> LatticeBase::LatticeConstruct(const std::string& word, IPools& pools,
                                                           std::int32_t line)
{
    std::string upper = word;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (upper == "-1" || upper == "TRICLINIC") return std::make_unique<Triclinic>(pools, line);
    if (upper == "2/M" || upper == "MONOCLINIC") {
        auto lattice = std::make_unique<Monoclinic>(pools, line);
        lattice->axisChoice = 0;  // unique axis b, as the word gets through the space-group lookup
        return lattice;
    }
    if (upper == "MMM" || upper == "ORTHORHOMBIC") return std::make_unique<Orthorhombic>(pools, line);
    if (upper == "4/M" || upper == "4/MMM" || upper == "TETRAGONAL") return std::make_unique<Tetragonal>(pools, line);
    if (upper == "-3" || upper == "-3M" || upper == "6/M" || upper == "6/MMM" || upper == "HEXAGONAL")
        return std::make_unique<Hexagonal>(pools, line);
    if (upper == "RHOMBOHEDRAL") return std::make_unique<Rhombohedral>(pools, line);
    if (upper == "M-3" || upper == "M-3M" || upper == "CUBIC") return std::make_unique<Cubic>(pools, line);
    return nullptr;
}

std::array<double, 6> LatticeBase::GetLatticeParameters() const
{
    return {a, B(), C(), Alpha(), Beta(), Gamma()};
}

void LatticeBase::CalculeLatticeParameters()
{
    CalculeVolume();
    CalculeReciprocalParametrs();
    CalculeGS();
}

// Reciprocal cell: a* = b c sin α / V, b* = a c sin β / V, c* = a b sin γ / V (1/Å), and
// cos α* = (cos β cos γ − cos α) / (sin β sin γ), cos β* and cos γ* by cyclic exchange.
// Source: International Tables for Crystallography Vol. B, ch. 1.1 (Shmueli).
// Departs from it in exact values at right angles and reciprocal cosines rounded to 13 decimals.
void LatticeBase::CalculeReciprocalParametrs()
{
    const double al = Alpha(), be = Beta(), ga = Gamma();
    const double sa = SinDegrees(al), sb = SinDegrees(be), sg = SinDegrees(ga);
    CosAlpha = CosDegrees(al);
    CosBeta = CosDegrees(be);
    CosGamma = CosDegrees(ga);
    AStar = B() * C() * sa / Volume;
    BStar = a * C() * sb / Volume;
    CStar = a * B() * sg / Volume;
    // A triclinic cell keeps the computed reciprocal cosine even at a right
    // angle: the other two angles make it non-zero.
    const bool zeroAtRightAngle = typeid(*this) != typeid(Triclinic);
    const auto reciprocalCosine = [zeroAtRightAngle](double angle, double value) {
        return zeroAtRightAngle && angle == 90.0 ? 0.0 : Round13(value);
    };
    CosAlphaStar = reciprocalCosine(al, (CosBeta * CosGamma - CosAlpha) / (sb * sg));
    CosBetaStar = reciprocalCosine(be, (CosAlpha * CosGamma - CosBeta) / (sa * sg));
    CosGammaStar = reciprocalCosine(ga, (CosAlpha * CosBeta - CosGamma) / (sa * sb));
    CalculeVolumeS();
}

// Metric tensors: G_ij = a_i a_j cos(a_i, a_j) of the direct cell (Å²), G* the same of the
// reciprocal cell (1/Å²), formed from the reciprocal parameters rather than as G⁻¹.
// Source: International Tables for Crystallography Vol. B, ch. 1.1 (Shmueli).
void LatticeBase::CalculeGS()
{
    MetricTensor = Metric({a, B(), C(), CosDegrees(Alpha()), CosDegrees(Beta()), CosDegrees(Gamma())});
    ReciprocalMetricTensor = Metric({AStar, BStar, CStar, CosAlphaStar, CosBetaStar, CosGammaStar});
}

void LatticeBase::CalculeVolume()
{
    Volume = Math::CrystallographicMethds::CalculeVolumeCell(a, B(), C(), Alpha(), Beta(), Gamma());
}

// V* = a* b* c* (1 − cos²α* − cos²β* − cos²γ* + 2 cos α* cos β* cos γ*)^½ = 1 / V (1/Å³).
// Source: International Tables for Crystallography Vol. B, ch. 1.1 (Shmueli).
void LatticeBase::CalculeVolumeS()
{
    VolumeStar = AStar * BStar * CStar *
                 std::sqrt(1.0 - CosAlphaStar * CosAlphaStar - CosBetaStar * CosBetaStar -
                           CosGammaStar * CosGammaStar + 2.0 * CosAlphaStar * CosBetaStar * CosGammaStar);
}

// 1/d² = hᵀ G* h = h² a*² + k² b*² + l² c*² + 2hk a* b* cos γ* + 2hl a* c* cos β* + 2kl b* c* cos α*
// (d in Å).
// Source: International Tables for Crystallography Vol. B, ch. 1.1 (Shmueli).
double LatticeBase::CalculeD(const HKLTriple& hkl) const
{
    // The products 2hk, 2hl, 2kl in double: exact wherever a 32-bit product was (|2hk| < 2^31), and
    // defined for any index.
    const double h = hkl[0], k = hkl[1], l = hkl[2];
    const double ha = h * AStar, kb = k * BStar, lc = l * CStar;
    const double q = ha * ha + kb * kb + lc * lc + 2.0 * h * k * AStar * BStar * CosGammaStar +
                     2.0 * h * l * AStar * CStar * CosBetaStar + 2.0 * k * l * BStar * CStar * CosAlphaStar;
    return 1.0 / std::sqrt(q);
}

double LatticeBase::CalculeD(ReflectionHKL& reflection) const
{
    reflection.D = CalculeD(reflection.HKL());
    return reflection.D;
}

void LatticeBase::VerifyProcess()
{
    for (Node* node : parameterNodes) {
        if (node != nullptr && node->get_IsInternalDependent()) {
            pools.ErrorsWrite(line, 2100, std::string(ClassName()),
                              "Can't have parameters dependent on: x; xPeak; fwhm; xMin; xMax; yMin; yMax");
            return;
        }
    }
}

void LatticeBase::VerifyPreCalcule(const CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                                   const Math::CarrierAlias* alias)
{
    std::vector<Node*> nanNodes, nonPositiveNodes, infiniteNodes;
    std::string nanText, nonPositiveText, infiniteText;
    const auto append = [](std::string& text, double value) {
        if (!text.empty()) text += ", ";
        text += Plinthos::Numbers::ShortestText(value);
    };
    for (Node* node : parameterNodes) {
        if (node == nullptr) continue;
        const double value = node->GetValue(data, reflection, alias);
        if (std::isnan(value)) {
            nanNodes.push_back(node);
            append(nanText, value);
        } else if (value <= 0.0) {
            nonPositiveNodes.push_back(node);
            append(nonPositiveText, value);
        } else if (std::isinf(value)) {
            infiniteNodes.push_back(node);
            append(infiniteText, value);
        }
    }
    const std::string source(ClassName());
    if (!nanNodes.empty())
        pools.AddErrorNode(terminalLevel, line, 2210, source, "Parameters of cell can't be NaN: " + nanText,
                           &nanNodes, false);
    if (!nonPositiveNodes.empty())
        pools.AddErrorNode(terminalLevel, line, 2220, source,
                           "Parameters of cell can't be be zero or negative: " + nonPositiveText, &nonPositiveNodes,
                           false);
    // An infinite edge or angle makes every reciprocal value 0 or NaN.
    if (!infiniteNodes.empty())
        pools.AddErrorNode(terminalLevel, line, 2220, source, "Parameters of cell can't be infinite: " + infiniteText,
                           &infiniteNodes, false);
    if (!nanNodes.empty() || !nonPositiveNodes.empty() || !infiniteNodes.empty()) return;

    // det G / (a b c)² = 1 − cos²α − cos²β − cos²γ + 2 cosα cosβ cosγ, the
    // squared volume of the cell of unit edges: three angles close a cell
    // only when it is positive. Beyond the rounding of the cosines a value
    // this small is a flat cell (120°, 120°, 120° gives about 1e-15). An
    // angle of 180° or more is the cell's own limit to refuse.
    const double al = Alpha(), be = Beta(), ga = Gamma();
    if (!(al < 180.0 && be < 180.0 && ga < 180.0)) return;
    const double ca = CosDegrees(al), cb = CosDegrees(be), cg = CosDegrees(ga);
    const double unitVolumeSquared = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    if (unitVolumeSquared > 1e-12) return;
    std::vector<Node*> angleNodes;
    for (std::size_t i = FirstAngleParameter(); i < parameterNodes.size(); ++i)
        if (parameterNodes[i] != nullptr) angleNodes.push_back(parameterNodes[i]);
    std::string angles;
    for (const double angle : {al, be, ga}) append(angles, angle);
    pools.AddErrorNode(terminalLevel, line, 2220, source,
                       "Angles of cell don't make a cell (the determinant of the metric is not positive): " + angles,
                       &angleNodes, false);
}

double LatticeBase::CalculeVolumeEsd(const CarrierToCalcule* data)
{
    const double v0 = Volume;
    double sum = 0.0;
    for (Node* node : parameterNodes) {
        const double esd = node->get_ESD();
        if (std::isnan(esd) || esd == 0.0) continue;
        const Plinthos::ScopeExit reset([node] { node->InDerivative = false; });
        node->BeforeCalculeDerivative(data, nullptr, nullptr, false);
        CalculeLatticeParameters();
        CalculeVolume();
        const double term = (Volume - v0) / node->Delta * node->get_ESD();
        sum += term * term;
    }
    CalculeLatticeParameters();
    CalculeVolume();
    return std::isnan(sum) ? 0.0 : std::sqrt(sum);
}

double LatticeBase::CalculeDEsd(const HKLTriple& hkl, double d0, const CarrierToCalcule* data)
{
    double sum = 0.0;
    for (Node* node : parameterNodes) {
        const Plinthos::ScopeExit reset([node] { node->InDerivative = false; });
        if (pools.get_IsCancel()) break;
        node->CalculeESD(data, nullptr, nullptr);
        const double esd = node->get_ESD();
        if (std::isnan(esd) || esd == 0.0) continue;
        node->BeforeCalculeDerivative(data, nullptr, nullptr, false);
        CalculeLatticeParameters();
        const double term = esd * (CalculeD(hkl) - d0) / node->Delta;
        sum += term * term;
    }
    CalculeLatticeParameters();
    return std::sqrt(sum);
}

void LatticeBase::CalculeListReflection(ReflectionDictionary&, const CarrierToCalcule&, bool)
{
    throw NotImplementedException("LatticeBase::CalculeListReflection");
}

FamilyList LatticeBase::LaueMultiplicity(LaueCode, std::int32_t, std::int32_t, std::int32_t) const
{
    throw NotImplementedException("LatticeBase::LaueMultiplicity");
}

void LatticeBase::DetectChange(std::initializer_list<std::pair<double, double*>> values)
{
    bool changed = false;
    for (const auto& [current, previous] : values)
        if (std::isnan(*previous) || current != *previous) changed = true;
    if (!changed) return;
    parametersChanged = true;
    for (const auto& [current, previous] : values) *previous = current;
}

double LatticeBase::NodeValue(std::size_t index) const
{
    return parameterNodes.at(index)->GetValue(nullptr, nullptr, nullptr);
}

double LatticeBase::MaxOrder(double edge, double dMin)
{
    return std::trunc(edge / dMin);
}

std::int32_t LatticeBase::ToIndex(double maxOrder)
{
    // Callers check the region against MaxTriples first; the clamp only keeps
    // the conversion defined.
    if (!(maxOrder > 0.0)) return 0;
    return maxOrder < MaxTriples ? static_cast<std::int32_t>(maxOrder) : static_cast<std::int32_t>(MaxTriples);
}

std::int64_t LatticeBase::Multiplier(std::int32_t maxIndex)
{
    // A maximum of 0 (an edge shorter than dMin) still needs a non-zero
    // multiplier, or every triple of the axis would share one key.
    if (maxIndex <= 0) return 10;
    const double logarithm = std::log10(static_cast<double>(maxIndex));
    int n = static_cast<int>(logarithm);
    if (logarithm - n > 1e-12) ++n;
    ++n;
    std::int64_t multiplier = 1;
    for (int i = 0; i < n; ++i) multiplier *= 10;
    return multiplier;
}

void LatticeBase::MaxOrdemOneEdge(double dMin)
{
    MaxH = ToIndex(MaxOrder(a, dMin));
    MultiplierH = MultiplierK = MultiplierL = Multiplier(MaxH);
}

void LatticeBase::MaxOrdemTwoEdges(double dMin)
{
    MaxH = ToIndex(MaxOrder(a, dMin));
    MaxL = ToIndex(MaxOrder(C(), dMin));
    MultiplierH = MultiplierK = Multiplier(MaxH);
    MultiplierL = Multiplier(MaxL);
}

void LatticeBase::MaxOrdemThreeEdges(double dMin)
{
    MaxH = ToIndex(MaxOrder(a, dMin));
    MaxK = ToIndex(MaxOrder(B(), dMin));
    MaxL = ToIndex(MaxOrder(C(), dMin));
    MultiplierH = Multiplier(MaxH);
    MultiplierK = Multiplier(MaxK);
    MultiplierL = Multiplier(MaxL);
}

std::int64_t LatticeBase::CalculeReflectionIndex(const HKLTriple& hkl) const
{
    return (hkl[0] + MultiplierH) * MultiplierK * MultiplierL * 100 + (hkl[1] + MultiplierK) * MultiplierL * 10 +
           MultiplierL + hkl[2];
}

bool LatticeBase::ParametersUsable() const
{
    const auto edge = [](double x) { return std::isfinite(x) && x > 0.0; };
    const auto angle = [](double x) { return std::isfinite(x) && x > 0.0 && x < 180.0; };
    return edge(a) && edge(B()) && edge(C()) && angle(Alpha()) && angle(Beta()) && angle(Gamma());
}

bool LatticeBase::AcceptEnumeration(const CarrierToCalcule& carrier, double triples)
{
    const auto usable = [](double d) { return std::isfinite(d) && d > 0.0; };
    if (!usable(carrier.DMin) || !usable(carrier.DMax)) return false;
    // A region of no size or of a negative one comes from parameters that make no cell (a step
    // that drove an edge negative): walking it would visit index runs of any length. Those
    // parameters are the problem, and they are named.
    if (!(triples >= 0.0) || !ParametersUsable()) {
        std::string values;
        for (const double value : GetLatticeParameters()) {
            if (!values.empty()) values += ", ";
            values += Plinthos::Numbers::ShortestText(value);
        }
        ReportEnumerationProblem("Parameters of cell make no lattice to enumerate: " + values);
        return false;
    }
    if (triples <= MaxTriples) return true;
    ReportEnumerationProblem(TooManyText(triples, carrier.DMin));
    return false;
}

void LatticeBase::ReportEnumerationProblem(const std::string& detail)
{
    // During a refinement a cell beyond the limits is what a wild step of its refined parameters
    // made of it: they are problem variables, damped as any other. Outside a refinement, or with
    // no refined variable behind the parameters, it is the run's error.
    const std::string source(ClassName());
    if (pools.get_IsOptimizing() &&
        (pools.AddErrorNode(terminalLevel, line, 2220, source, detail, &parameterNodes, false) ||
         pools.VariablesProblemCount() > 0))
        return;
    pools.ErrorsWrite(line, 2220, source, detail);
}

template <class Take>
void LatticeBase::Walk(const CarrierToCalcule& carrier, const Region& region, bool everyTriple,
                       const Take& take) const
{
    const double dMin = carrier.DMin, dMax = carrier.DMax;
    oneapi::tbb::task_group_context context;
    CancellationRegistration stop = pools.get_Token().Register([&context] { context.cancel_group_execution(); });
    // Returns false when the l run ends.
    const auto offer = [&](const HKLTriple& hkl, bool descending, std::size_t plane) {
        const double d = CalculeD(hkl);
        if (d > dMax) return true;
        if (d < dMin) return descending && (hkl[2] > 0 || everyTriple);
        if (take(hkl, d, plane)) return true;
        context.cancel_group_execution();
        return false;
    };
    const auto body = [&](std::int32_t i) {
        const std::int32_t h = region.hIsMinusI ? -i : i;
        const auto plane = static_cast<std::size_t>(i - region.iFirst);
        if (region.ascending) {
            for (std::int32_t k = 0; k <= region.kMax; ++k) {
                for (std::int32_t l = 0; l <= region.lMax; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    if (!offer({h, k, l}, false, plane)) break;
                }
            }
            return;
        }
        const std::int32_t kFirst = region.wedge ? h : region.kMax;
        for (std::int32_t k = kFirst; k >= -kFirst; --k) {
            for (std::int32_t l = region.lMax; l >= -region.lMax; --l) {
                if (h == 0 && k == 0 && l == 0) continue;
                if (!offer({h, k, l}, true, plane)) break;
            }
        }
    };
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<std::int32_t>(region.iFirst, region.iLast + 1),
        [&](const oneapi::tbb::blocked_range<std::int32_t>& range) {
            for (std::int32_t i = range.begin(); i != range.end(); ++i) {
                if (context.is_group_execution_cancelled()) return;
                body(i);
            }
        },
        context);
}

std::int64_t LatticeBase::CountInRange(const CarrierToCalcule& carrier, const Region& region, bool everyTriple,
                                       std::int64_t limit) const
{
    // Only a count: no record and no index array is made, so a list far over the limit is
    // refused at the cost of visiting its triples (and stops soon after it is over). Each
    // plane of the walk counts for itself and adds to the shared count every Shared triples:
    // one counter for every triple would have the threads queue on its cache line.
    constexpr std::int64_t Shared = 1024;
    std::vector<std::int64_t> counts(Planes(region), 0);
    std::atomic<std::int64_t> shared{0};
    Walk(carrier, region, everyTriple, [&](const HKLTriple&, double, std::size_t plane) {
        if (++counts[plane] % Shared != 0) return true;
        return shared.fetch_add(Shared, std::memory_order_relaxed) + Shared <= limit;
    });
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

void LatticeBase::Enumerate(ReflectionDictionary& reflections, const CarrierToCalcule& carrier, const Region& region,
                            bool everyTriple)
{
    // The list is counted before any record exists: one over the limit is refused whole.
    const std::int64_t count = CountInRange(carrier, region, everyTriple, RecordLimit);
    if (pools.get_Token().IsCancellationRequested()) return;
    if (count > RecordLimit) {
        ReportEnumerationProblem(TooManyText(region.triples, carrier.DMin));
        return;
    }

    // The records are made plane by plane on the pool and added on this thread in the walk's
    // order: the list's order is that of one thread whatever the thread count, and the
    // dictionary's lock is not passed from thread to thread for every record.
    std::vector<std::vector<std::pair<std::int64_t, std::shared_ptr<ReflectionHKL>>>> planes(Planes(region));
    Walk(carrier, region, everyTriple, [&](const HKLTriple& hkl, double d, std::size_t plane) {
        auto record = std::make_shared<ReflectionHKL>();
        record->ownHKL = hkl;
        record->D = d;
        record->line = line;
        planes[plane].emplace_back(CalculeReflectionIndex(hkl), std::move(record));
        return true;
    });
    if (pools.get_Token().IsCancellationRequested()) return;
    reflections.Reserve(static_cast<std::size_t>(count));
    for (auto& plane : planes)
        for (auto& [key, record] : plane) reflections.TryAdd(key, std::move(record));
}

void LatticeBase::EnumerateBox(ReflectionDictionary& reflections, const CarrierToCalcule& carrier, bool everyTriple)
{
    const double triples = (2 * MaxOrder(a, carrier.DMin) + 1) * (2 * MaxOrder(B(), carrier.DMin) + 1) *
                           (2 * MaxOrder(C(), carrier.DMin) + 1);
    if (!AcceptEnumeration(carrier, triples)) return;
    MaxOrdemThreeEdges(carrier.DMin);
    Enumerate(reflections, carrier, {-MaxH, MaxH, true, false, false, MaxK, MaxL, triples}, everyTriple);
}

FamilyList LatticeBase::FinishFamily(FamilyList raw)
{
    VerifyAfterLaueMultiplicity(raw);
    std::stable_sort(raw.begin(), raw.end(), [](const HKLTriple& x, const HKLTriple& y) { return x > y; });
    return raw;
}

}  // namespace Dovrakel::Objects::Crystallography
