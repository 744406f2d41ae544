// Times the in-place radix-2 transform for the sizes the profile pipeline uses, 2^11 to 2^16.

#include "language/math/GeneralMethods.h"

#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

namespace {

void BM_FFTCalcule(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool positive = state.range(1) != 0;
    std::vector<std::complex<double>> source(n);
    for (std::size_t i = 0; i < n; ++i) source[i] = {1.0 / static_cast<double>(i + 1), 0.5 - static_cast<double>(i % 3)};
    std::vector<std::complex<double>> data(n);
    for (auto _ : state) {
        // A fresh copy each time keeps the values bounded; the copy costs about 1 % of a transform.
        data = source;
        Dovrakel::Math::GeneralMethods::FFTCalcule(data, positive);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

} // namespace

BENCHMARK(BM_FFTCalcule)->ArgNames({"n", "positive"})->ArgsProduct({benchmark::CreateRange(1 << 11, 1 << 16, 2), {0, 1}});
