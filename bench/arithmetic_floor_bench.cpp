// The arithmetic a recalculation and a refinement cycle of examples/anglesite cannot do
// without, as plain loops on one core: the floor that tools/bench_phase_peers.py sets the
// program's times against.
//
//  - Profiles: 384 reflections × 2 lines, each a pseudo-Voigt (a Gaussian and a Lorentzian
//    component) over ±20 FWHM of the 6001-point grid 10–160° in 0.025°, added into a pattern;
//    widths and mixing from the example's Caglioti law at its refined values.
//  - StructureFactors: |F|² of 384 reflections from 24 atom positions (one sincos each).
//  - NormalMatrix: the 32 × 32 weighted normal matrix of a 6001-point Jacobian, each pair once.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int Reflections = 384;
constexpr int Atoms = 24;
constexpr int Points = 6001;
constexpr int Variables = 32;
constexpr double First = 10.0, Step = 0.025;
constexpr double Pi = 3.141592653589793;

struct Line {
    double position, fwhm, eta, intensity;
};

std::vector<Line> Lines()
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> where(15.0, 158.0);
    std::vector<Line> lines;
    const double lambda1 = 1.540593, lambda2 = 1.544427;
    for (int r = 0; r < Reflections; ++r) {
        const double p1 = where(random);
        const double p2 = 2.0 * std::asin(std::min(1.0, std::sin(p1 / 2.0 * Pi / 180.0) * lambda2 / lambda1)) * 180.0 / Pi;
        for (const auto& [p, i] : {std::pair{p1, 1.0}, std::pair{p2, 0.5}}) {
            const double t = std::tan(p / 2.0 * Pi / 180.0);
            const double fwhm = std::sqrt(std::max(0.0141 * t * t - 0.0051 * t + 0.0106, 1e-6));
            lines.push_back({p, fwhm, std::min(1.0, 0.636 + 0.000044 * p), i});
        }
    }
    return lines;
}

void BM_Profiles(benchmark::State& state)
{
    const std::vector<Line> lines = Lines();
    std::vector<double> y(Points);
    const double ln2 = std::log(2.0);
    for (auto _ : state) {
        std::fill(y.begin(), y.end(), 0.0);
        for (const Line& line : lines) {
            const int lo = std::max(0, static_cast<int>((line.position - 20.0 * line.fwhm - First) / Step));
            const int hi = std::min(Points - 1, static_cast<int>((line.position + 20.0 * line.fwhm - First) / Step) + 1);
            const double g = std::sqrt(4.0 * ln2 / Pi) / line.fwhm, gk = -4.0 * ln2 / (line.fwhm * line.fwhm);
            const double l = 2.0 / (Pi * line.fwhm), lk = 4.0 / (line.fwhm * line.fwhm);
            for (int i = lo; i <= hi; ++i) {
                const double d = First + i * Step - line.position;
                const double d2 = d * d;
                y[static_cast<std::size_t>(i)] +=
                    line.intensity * (line.eta * l / (1.0 + lk * d2) + (1.0 - line.eta) * g * std::exp(gk * d2));
            }
        }
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_Profiles)->Unit(benchmark::kMicrosecond);

void BM_StructureFactors(benchmark::State& state)
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> index(-8, 8);
    std::uniform_real_distribution<double> unit(0.0, 1.0), form(8.0, 80.0);
    std::vector<double> hkl(3 * Reflections), xyz(3 * Atoms), f(Reflections * Atoms), f2(Reflections);
    for (double& v : hkl) v = index(random);
    for (double& v : xyz) v = unit(random);
    for (double& v : f) v = form(random);
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) {
            double a = 0.0, b = 0.0;
            for (int k = 0; k < Atoms; ++k) {
                const double phi =
                    2.0 * Pi * (hkl[3 * r] * xyz[3 * k] + hkl[3 * r + 1] * xyz[3 * k + 1] + hkl[3 * r + 2] * xyz[3 * k + 2]);
                a += f[static_cast<std::size_t>(r * Atoms + k)] * std::cos(phi);
                b += f[static_cast<std::size_t>(r * Atoms + k)] * std::sin(phi);
            }
            f2[static_cast<std::size_t>(r)] = a * a + b * b;
        }
        benchmark::DoNotOptimize(f2.data());
    }
}
BENCHMARK(BM_StructureFactors)->Unit(benchmark::kMicrosecond);

void BM_NormalMatrix(benchmark::State& state)
{
    std::mt19937_64 random(13);
    std::normal_distribution<double> normal;
    std::vector<double> j(static_cast<std::size_t>(Variables) * Points), w(Points), a(Variables * Variables);
    for (double& v : j) v = normal(random);
    for (double& v : w) v = 1.0 + std::fabs(normal(random));
    for (auto _ : state) {
        for (int p = 0; p < Variables; ++p)
            for (int q = p; q < Variables; ++q) {
                const double* jp = j.data() + static_cast<std::size_t>(p) * Points;
                const double* jq = j.data() + static_cast<std::size_t>(q) * Points;
                double s = 0.0;
                for (int k = 0; k < Points; ++k) s += w[static_cast<std::size_t>(k)] * jp[k] * jq[k];
                a[static_cast<std::size_t>(p * Variables + q)] = a[static_cast<std::size_t>(q * Variables + p)] = s;
            }
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_NormalMatrix)->Unit(benchmark::kMicrosecond);

}  // namespace
