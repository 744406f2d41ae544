// One Gaussian term on the FFT grid of 2048 points: its analytic transform,
// its sampled profile transformed, and the transfer of the transform onto the
// data grid, beside one 2048-point transform (shared table and table per call)
// timed in the same run.

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "language/math/Fft.h"
#include "tests/profiles/ProfileFixtures.h"

namespace {

using namespace ProfilesTest;

// A term and its record for a peak at 40°, prepared once.
struct Setup {
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;
    std::shared_ptr<Bell> bell;
    std::unique_ptr<ProfileInfo> info;

    explicit Setup(const char* text)
    {
        bell = std::make_shared<Bell>();
        bell->IsErrorParameters = false;
        bell->InitializeProperties(pools.get());
        bell->Process(ReadOne(*pools, text));
        bell->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
        info = Record(*experiment.carrier, 40.0);
        ProfileBase::getCenter(*experiment.carrier, *info);
        const CarrierReflection reflection = Peak(40.0);
        bell->PreCalculeConv(*experiment.carrier, nullptr, &reflection, *info);
    }
};

void BM_AnalyticTransform(benchmark::State& state)
{
    Setup setup("Bell 0.1\n");
    for (auto _ : state) {
        setup.bell->CalculeYFT(*setup.experiment.carrier, nullptr, nullptr, *setup.info);
        benchmark::DoNotOptimize(setup.info->YFT.data());
        benchmark::ClobberMemory();
    }
}

void BM_SampledTransform(benchmark::State& state)
{
    Setup setup("Bell 0.1\n    ConvolutionType Numerical\n");
    for (auto _ : state) {
        setup.bell->CalculeYFT(*setup.experiment.carrier, nullptr, nullptr, *setup.info);
        benchmark::DoNotOptimize(setup.info->YFT.data());
        benchmark::ClobberMemory();
    }
}

void BM_TransposeFT2X(benchmark::State& state)
{
    Setup setup("Bell 0.1\n");
    const CarrierExperimental& e = *setup.experiment.carrier;
    setup.bell->CalculeYFT(e, nullptr, nullptr, *setup.info);
    std::vector<double> yc(setup.experiment.X().size());
    for (auto _ : state) {
        ProfileMethods::TransposeFT2X(yc, setup.experiment.X(), e.SGrid, *setup.info, e, 1.0, 1e-6);
        benchmark::DoNotOptimize(yc.data());
        benchmark::ClobberMemory();
    }
}

std::vector<std::complex<double>> Signal()
{
    std::vector<std::complex<double>> x(2048);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = {1.0 / static_cast<double>(i + 1), 0.5 - static_cast<double>(i % 3)};
    return x;
}

// Both transforms work on a fresh copy each time, which keeps the values bounded.
void BM_Fft2048SharedTable(benchmark::State& state)
{
    const std::vector<std::complex<double>> source = Signal();
    std::vector<std::complex<double>> data(source.size());
    const Dovrakel::Math::RadixTwoPlan& plan = Dovrakel::Math::RadixTwoPlan::ForSize(source.size());
    for (auto _ : state) {
        data = source;
        plan.Transform(data, false);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

void BM_Fft2048TablePerCall(benchmark::State& state)
{
    const std::vector<std::complex<double>> source = Signal();
    std::vector<std::complex<double>> data(source.size());
    for (auto _ : state) {
        data = source;
        Dovrakel::Math::RadixTwoFft(data, false);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_AnalyticTransform);
BENCHMARK(BM_SampledTransform);
BENCHMARK(BM_TransposeFT2X);
BENCHMARK(BM_Fft2048SharedTable);
BENCHMARK(BM_Fft2048TablePerCall);
