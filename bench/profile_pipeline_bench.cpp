// One pass of the per-peak profile pipeline (one thread) over 3000
// reflections at N = 2048, each peak then added into the pattern:
//  - PSVOIGTWAVELENGTH 1.5406 0.0005 0.5 joins no sum and takes the Fourier
//    path (transform, back transform, area, transfer);
//  - PSVOIGT 0.1 0.5 takes the real-space path (sampled in 2θ, transfer);
//  - PSVOIGT 0.1 0.5 with AXIALDIVERGENCE 0.5: the real-space path with the
//    aberration's numerical convolution on the convolution grid;
// beside 3000 forward + inverse 2048-point transforms timed in the same run.
// The counter RecordBytes is the memory the records of the 3000 sets hold.

#include <benchmark/benchmark.h>

#include <complex>
#include <stdexcept>
#include <vector>

#include "language/math/Fft.h"
#include "tests/profiles/PipelineFixtures.h"

namespace {

using namespace ProfilesTest;

constexpr int Reflections = 3000;

struct Setup {
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    TestParent parent;
    std::vector<CarrierProfile> sets;
    std::vector<CarrierReflection> reflections;
    std::vector<double> yc;

    explicit Setup(const char* script)
    {
        CarrierExperimental& e = *grids.carrier;
        parent.Process(*pools, script);
        for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        e.Profiles = parent.profiles;
        yc.assign(grids.X().size(), 0.0);
        for (int i = 0; i < Reflections; ++i) {
            CarrierProfile set;
            set.XPeak = 20.0 + 60.0 * i / Reflections;
            set.RadiationIndex = 0;
            set.Intensity = 100.0;
            sets.push_back(std::move(set));
            reflections.push_back(Peak(sets.back().XPeak, std::array{1, 1, 1}));
        }
        Pass();
        if (!pools->ErrorsRead().empty()) throw std::runtime_error(pools->ErrorsRead().front().Detail);
    }

    void Pass()
    {
        const CarrierExperimental& e = *grids.carrier;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            RunPipeline(e, sets[i], reflections[i], *pools);
            AddPeak(e, sets[i], yc, sets[i].Intensity, false);
        }
    }

    double RecordBytes() const
    {
        double bytes = 0.0;
        const auto record = [&](const ProfileInfo& info) {
            bytes += static_cast<double>(info.Y.capacity() * sizeof(double) + info.YWork.capacity() * sizeof(double) +
                                         info.YFT.size() * sizeof(std::complex<double>) * (info.YFT.IsLent() ? 0 : 1) +
                                         sizeof(ProfileInfo));
        };
        for (const CarrierProfile& set : sets) {
            // A lone term's set has no main record of its own.
            if (set.InfoMain) record(*set.InfoMain);
            for (const auto* list : {&set.Infos, &set.InfosFT, &set.InfosPsVoigt, &set.InfosVoigt})
                if (*list)
                    for (const auto& info : **list)
                        if (info != set.InfoMain) record(*info);
        }
        return bytes;
    }
};

void Pipeline(benchmark::State& state, const char* script)
{
    Setup setup(script);
    for (auto _ : state) {
        setup.Pass();
        benchmark::DoNotOptimize(setup.yc.data());
        benchmark::ClobberMemory();
    }
    state.counters["RecordBytes"] = setup.RecordBytes();
}

void BM_FourierPath(benchmark::State& state) { Pipeline(state, "PSVOIGTWAVELENGTH 1.5406 0.0005 0.5\n"); }
void BM_RealSpacePath(benchmark::State& state) { Pipeline(state, "PSVOIGT 0.1 0.5\n"); }
void BM_RealSpaceWithAxialDivergence(benchmark::State& state)
{
    Pipeline(state, "PSVOIGT 0.1 0.5\nAXIALDIVERGENCE 0.5\n");
}

void BM_ForwardAndInverseTransforms(benchmark::State& state)
{
    const auto& plan = Dovrakel::Math::RadixTwoPlan::ForSize(2048);
    std::vector<std::complex<double>> x(2048, {1.0, 0.0});
    for (auto _ : state) {
        for (int i = 0; i < Reflections; ++i) {
            plan.Transform(x, false);
            plan.Transform(x, true);
            x[0] *= 1.0 / 2048.0;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ForwardAndInverseTransforms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourierPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSpacePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSpaceWithAxialDivergence)->Unit(benchmark::kMillisecond);

}  // namespace
