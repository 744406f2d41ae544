// One pass over 3000 reflections (2θ 20° … 140°) on the numerical-
// convolution grid (±1.5° at 0.005°): PSVOIGT 0.1 0.5 prepared and sampled
// on the grid, alone and then convolved with AXIALDIVERGENCE 0.04 (width
// law, kernel sampled on the grid, convolution), timed in the same run. The
// records persist from pass to pass as the pipeline keeps them, so a
// repeated pass allocates nothing.

#include <benchmark/benchmark.h>

#include <vector>

#include "profiles/psVoigtTerms.h"
#include "tests/profiles/AberrationFixtures.h"

namespace {

using namespace ProfilesTest;

constexpr int Reflections = 3000;

struct Pass {
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment = AberrationExperiment();
    std::shared_ptr<psVoigt> bell;
    std::shared_ptr<AxialDivergence> axial;
    std::vector<std::unique_ptr<ProfileInfo>> bells;
    std::vector<std::unique_ptr<ProfileInfo>> mains;
    std::vector<std::unique_ptr<ProfileInfo>> terms;
    std::vector<CarrierReflection> reflections;

    Pass()
    {
        const CarrierExperimental& e = *experiment.carrier;
        experiment.carrier->Cutoff = 1e-4;
        bell = MakeTerm<psVoigt>(*pools, e, "PSVOIGT 0.1 0.5");
        axial = MakeTerm<AxialDivergence>(*pools, e, "AxialDivergence 0.04");
        for (int r = 0; r < Reflections; ++r) {
            const double x0 = 20.0 + 120.0 * r / Reflections;
            bells.push_back(Record(e, x0));
            mains.push_back(MainRecord(e, x0, std::vector<double>(e.OffsetGrid.size())));
            terms.push_back(Record(e, x0));
            reflections.push_back(Peak(x0));
        }
    }

    // The pseudo-Voigt of reflection k on the grid, as the main record's profile.
    void SampleProfile(std::size_t k)
    {
        const CarrierExperimental& e = *experiment.carrier;
        ProfileInfo& info = *bells[k];
        bell->PreCalculeConv(e, nullptr, &reflections[k], info);
        bell->CalculeYNC(e, nullptr, &reflections[k], info);
        std::copy(info.Y.begin(), info.Y.end(), mains[k]->Y.begin());
    }
};

void BM_PseudoVoigt3000(benchmark::State& state)
{
    Pass pass;
    for (auto _ : state) {
        for (int r = 0; r < Reflections; ++r) pass.SampleProfile(static_cast<std::size_t>(r));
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
            pass.SampleProfile(k);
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
