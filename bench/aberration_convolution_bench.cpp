// One pass over 3000 reflections (2θ 20° … 140°) on the numerical-
// convolution grid (±1.5° at 0.005°): a pseudo-Voigt peak of 0.1° sampled on
// the grid, alone and then convolved with AXIALDIVERGENCE (width law, kernel
// sampled on the grid, convolution), timed in the same run. The records
// persist from pass to pass as the pipeline keeps them, so a repeated pass
// allocates nothing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/profiles/AberrationFixtures.h"

namespace {

using namespace ProfilesTest;

constexpr int Reflections = 3000;

// A unit-area pseudo-Voigt of FWHM h and Lorentzian fraction eta.
double PseudoVoigt(double dx, double h, double eta)
{
    const double lorentz = 2.0 / (std::numbers::pi * h) / (1.0 + 4.0 * dx * dx / (h * h));
    return eta * lorentz + (1.0 - eta) * Gauss(dx, h);
}

struct Pass {
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment = AberrationExperiment();
    std::shared_ptr<AxialDivergence> axial;
    std::vector<std::unique_ptr<ProfileInfo>> mains;
    std::vector<std::unique_ptr<ProfileInfo>> terms;
    std::vector<CarrierReflection> reflections;

    Pass()
    {
        const CarrierExperimental& e = *experiment.carrier;
        experiment.carrier->Cutoff = 1e-4;
        axial = MakeTerm<AxialDivergence>(*pools, e, "AxialDivergence 0.04");
        for (int r = 0; r < Reflections; ++r) {
            const double x0 = 20.0 + 120.0 * r / Reflections;
            mains.push_back(MainRecord(e, x0, std::vector<double>(e.OffsetGrid.size())));
            terms.push_back(Record(e, x0));
            reflections.push_back(Peak(x0));
        }
    }

    void SampleProfile(ProfileInfo& main) const
    {
        const std::vector<double>& grid = experiment.carrier->OffsetGrid;
        for (std::size_t i = 0; i < grid.size(); ++i) main.Y[i] = PseudoVoigt(grid[i], 0.1, 0.5);
    }
};

void BM_PseudoVoigt3000(benchmark::State& state)
{
    Pass pass;
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) pass.SampleProfile(*pass.mains[static_cast<std::size_t>(r)]);
        benchmark::ClobberMemory();
    }
}

void BM_PseudoVoigtAxialDivergence3000(benchmark::State& state)
{
    Pass pass;
    const CarrierExperimental& e = *pass.experiment.carrier;
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) {
            const auto k = static_cast<std::size_t>(r);
            ProfileInfo& main = *pass.mains[k];
            ProfileInfo& term = *pass.terms[k];
            pass.SampleProfile(main);
            pass.axial->PreCalculeConv(e, nullptr, &pass.reflections[k], term);
            pass.axial->CalculeYNC(e, nullptr, &pass.reflections[k], term);
            pass.axial->NumericalConvolution(e, term, main, false);
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_PseudoVoigt3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PseudoVoigtAxialDivergence3000)->Unit(benchmark::kMillisecond);
