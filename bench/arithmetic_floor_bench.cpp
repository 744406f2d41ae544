// The arithmetic a recalculation and a refinement cycle of examples/anglesite cannot do
// without, as plain loops on one core, on the example's own peaks: the floor that the
// program's times (bench_phase_pattern_bench) are set against. The example is read, built
// and calculated once by the program, outside the timing, and every figure below is taken
// from that calculation.
//
//  - Profiles: every peak of the pattern (each reflection on each radiation line) with its
//    position, FWHM, mixing and intensity, a pseudo-Voigt added into the pattern over the
//    points the program's own drawing of that peak reaches. The Lorentzian share is formed at
//    every point of the window, the Gaussian one (its exponential) only where it can still
//    change the sum: further out the sum is the Lorentzian share to its last bit.
//  - StructureFactors: |F|² of the pattern's reflections from the equivalent positions of the
//    cell's atoms, one sincos a position, the weights (f0 × occupancy × T) given.
//  - NormalMatrix: the P × P weighted normal matrix of a Jacobian of P rows over the pattern's
//    points, P the example's refined variables, each pair once, in four partial sums.
//
// The floor of a recalculation is Profiles + StructureFactors; that of a cycle by central
// differences is 2P + 2 recalculation floors and the normal matrix.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/anglesite_example.h"
#include "crystal/Cell.h"
#include "crystal/CellMethods.h"
#include "data/ExperimentalBase.h"
#include "diffraction/Phase.h"
#include "diffraction/ReflectionXI.h"
#include "profiles/ProfileInfo.h"

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;
// Heights of the unit-area Lorentzian (2/π) and Gaussian (2 √(ln 2/π)) of unit FWHM, and the
// Gaussian's exponent factor 4 ln 2.
constexpr double LorentzHeight = 0.6366197723675814;
constexpr double GaussHeight = 0.9394372786996513;
constexpr double GaussExponent = 2.772588722239781;

struct FloorPeak {
    double position, fwhm, eta, intensity;
    std::size_t first, last;  // the points the program's drawing reaches, flat indices
};

struct Reflection {
    std::array<double, 3> hkl;
    std::vector<double> weights;  // one per position, f0 × occupancy × T of its atom
};

struct Problem {
    std::vector<double> x;  // the points, flat
    std::vector<FloorPeak> peaks;
    std::vector<Reflection> reflections;
    std::vector<std::array<double, 3>> positions;  // every atom's equivalent positions
    int variables = 0;
};

// The record a peak was drawn with.
const Dovrakel::Objects::Profiles::ProfileInfo* DrawnRecord(const Dovrakel::Objects::Diffraction::ReflectionXI& r,
                                                            const Dovrakel::Objects::Diffraction::Peak& peak)
{
    const auto* record = peak.get_CarrierProfile() != nullptr ? peak.get_CarrierProfile() : r.get_CarrierProfile();
    return record != nullptr && record->Info ? record->Info.get() : nullptr;
}

// The example as the program calculated it at its starting values.
const Problem& Example()
{
    static const Problem problem = [] {
        using namespace Dovrakel::Objects;
        Problem p;
        const auto interpreter = BenchExample::Prepared(BenchExample::Script(), 1);
        auto& objects = BenchExample::Objects(*interpreter);
        for (const auto& entry : interpreter->get_Pools().VariablesRead())
            p.variables += entry.second->get_IsFit() ? 1 : 0;
        auto& data = *objects.experimentals.at(0);
        const Data::Segments& grid = *data.points.xValues;
        std::vector<std::size_t> offsets{0};
        for (const auto& segment : grid) {
            p.x.insert(p.x.end(), segment.begin(), segment.end());
            offsets.push_back(p.x.size());
        }
        auto* experimental = dynamic_cast<Data::ExperimentalBase*>(&data);
        if (experimental == nullptr) throw std::runtime_error("the example's data object has no phases");
        Data::Segments scratch = Data::ZeroSegments(grid);
        for (const auto& phase : experimental->phases) {
            for (const auto& [key, r] : phase->refCellOrdered) {
                if (!r) continue;
                for (std::size_t j = 0; j < r->Peaks().size(); ++j) {
                    const Diffraction::Peak& peak = *r->Peaks()[j];
                    if (r->DrawPeak(j, scratch, data.carrier) == Diffraction::Peak::Drawing::None) continue;
                    const Profiles::ProfileInfo* info = DrawnRecord(*r, peak);
                    if (info == nullptr) throw std::runtime_error("a peak without its record");
                    // The run of points the drawing reached, cleared for the next peak.
                    std::size_t first = p.x.size(), last = 0;
                    for (std::size_t s = 0; s < scratch.size(); ++s)
                        for (std::size_t i = 0; i < scratch[s].size(); ++i)
                            if (scratch[s][i] != 0.0) {
                                first = std::min(first, offsets[s] + i);
                                last = std::max(last, offsets[s] + i);
                                scratch[s][i] = 0.0;
                            }
                    if (first > last) continue;
                    p.peaks.push_back({info->X, info->H, info->Eta, peak.get_Intensity(), first, last});
                }
            }
            const Crystallography::Cell& cell = *phase->cell;
            std::vector<std::size_t> atomOf;
            for (std::size_t a = 0; a < cell.Atoms->size(); ++a)
                for (const auto& position : (*cell.Atoms)[a]->Positions) {
                    p.positions.push_back({position(0), position(1), position(2)});
                    atomOf.push_back(a);
                }
            const auto& lattice = *cell.Lattice;
            for (const auto& [key, r] : phase->refCellOrdered) {
                if (!r || !r->get_ReflectionHKL()) continue;
                const Crystallography::ReflectionHKL& record = *r->get_ReflectionHKL();
                Reflection reflection{{double(record.HKL()[0]), double(record.HKL()[1]), double(record.HKL()[2])}, {}};
                const double s = 1.0 / (2.0 * record.D);
                for (const std::size_t a : atomOf) {
                    const Atoms::AtomBase& atom = *(*cell.Atoms)[a];
                    reflection.weights.push_back(
                        Crystallography::CellMethods::FormFactor(atom.ScatteringRow, s) * atom.Occupation *
                        Crystallography::CellMethods::CalculeAtomicDisplacement(
                            atom, record.HKL()[0], record.HKL()[1], record.HKL()[2], s, lattice.AStar,
                            lattice.BStar, lattice.CStar));
                }
                p.reflections.push_back(std::move(reflection));
            }
        }
        if (p.peaks.empty() || p.reflections.empty()) throw std::runtime_error("the example drew no peak");
        return p;
    }();
    return problem;
}

// The squared offset q² = (u/w)² beyond which the Gaussian share of a pseudo-Voigt of mixing
// η is below 2⁻⁵⁴ of the Lorentzian one, from r e^(−c q²)(1 + 4q²) = 2⁻⁵⁴, r the ratio of
// the heights: a few steps of q² = (ln r + 54 ln 2 + ln(1 + 4q²)) / c from below. Infinite
// where there is no Lorentzian share.
double GaussNegligibleFrom(double eta)
{
    if (!(eta > 0.0 && eta < 1.0)) return eta >= 1.0 ? 0.0 : INFINITY;
    const double lnBound = std::log((1.0 - eta) * GaussHeight / (eta * LorentzHeight)) + 54.0 * 0.6931471805599453;
    double t = std::max(0.0, lnBound / GaussExponent);
    for (int i = 0; i < 3; ++i) t = (lnBound + std::log1p(4.0 * t)) / GaussExponent;
    return t;
}

void BM_Profiles(benchmark::State& state)
{
    const Problem& p = Example();
    std::vector<double> y(p.x.size());
    std::size_t exponentials = 0, points = 0;
    for (auto _ : state) {
        std::fill(y.begin(), y.end(), 0.0);
        exponentials = points = 0;
        for (const FloorPeak& peak : p.peaks) {
            const double inverse = 1.0 / peak.fwhm;
            const double l = peak.intensity * peak.eta * LorentzHeight * inverse;
            const double g = peak.intensity * (1.0 - peak.eta) * GaussHeight * inverse;
            const double from = GaussNegligibleFrom(peak.eta);
            for (std::size_t i = peak.first; i <= peak.last; ++i) {
                const double q = (p.x[i] - peak.position) * inverse;
                const double q2 = q * q;
                double v = l / (1.0 + 4.0 * q2);
                if (q2 < from) {
                    v += g * std::exp(-GaussExponent * q2);
                    ++exponentials;
                }
                y[i] += v;
            }
            points += peak.last - peak.first + 1;
        }
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["peaks"] = static_cast<double>(p.peaks.size());
    state.counters["points"] = static_cast<double>(points);
    state.counters["exp"] = static_cast<double>(exponentials);
}
BENCHMARK(BM_Profiles)->Unit(benchmark::kMicrosecond);

void BM_StructureFactors(benchmark::State& state)
{
    const Problem& p = Example();
    std::vector<double> f2(p.reflections.size());
    for (auto _ : state) {
        for (std::size_t r = 0; r < p.reflections.size(); ++r) {
            const Reflection& reflection = p.reflections[r];
            double a = 0.0, b = 0.0;
            for (std::size_t k = 0; k < p.positions.size(); ++k) {
                const auto& x = p.positions[k];
                const double phi =
                    TwoPi * (reflection.hkl[0] * x[0] + reflection.hkl[1] * x[1] + reflection.hkl[2] * x[2]);
                a += reflection.weights[k] * std::cos(phi);
                b += reflection.weights[k] * std::sin(phi);
            }
            f2[r] = a * a + b * b;
        }
        benchmark::DoNotOptimize(f2.data());
    }
    state.counters["reflections"] = static_cast<double>(p.reflections.size());
    state.counters["positions"] = static_cast<double>(p.positions.size());
}
BENCHMARK(BM_StructureFactors)->Unit(benchmark::kMicrosecond);

void BM_NormalMatrix(benchmark::State& state)
{
    const Problem& p = Example();
    const std::size_t n = p.x.size();
    const auto variables = static_cast<std::size_t>(p.variables);
    std::mt19937_64 random(13);
    std::normal_distribution<double> normal;
    std::vector<double> j(variables * n), w(n), a(variables * variables);
    for (double& v : j) v = normal(random);
    for (double& v : w) v = 1.0 + std::fabs(normal(random));
    for (auto _ : state) {
        for (std::size_t r = 0; r < variables; ++r) {
            const double* jr = j.data() + r * n;
            for (std::size_t c = r; c < variables; ++c) {
                const double* jc = j.data() + c * n;
                // Four partial sums, so that the additions of one pair do not wait on each other.
                double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
                std::size_t k = 0;
                for (; k + 4 <= n; k += 4) {
                    s0 += w[k] * jr[k] * jc[k];
                    s1 += w[k + 1] * jr[k + 1] * jc[k + 1];
                    s2 += w[k + 2] * jr[k + 2] * jc[k + 2];
                    s3 += w[k + 3] * jr[k + 3] * jc[k + 3];
                }
                for (; k < n; ++k) s0 += w[k] * jr[k] * jc[k];
                a[r * variables + c] = a[c * variables + r] = (s0 + s1) + (s2 + s3);
            }
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.counters["P"] = p.variables;
    state.counters["points"] = static_cast<double>(n);
}
BENCHMARK(BM_NormalMatrix)->Unit(benchmark::kMicrosecond);

}  // namespace
