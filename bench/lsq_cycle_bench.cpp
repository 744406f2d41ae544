// One refinement cycle of the least-squares engine on a 10,000-point pattern
// of a quadratic polynomial and 20 pseudo-Voigt peaks (83 refined variables):
// the numerical Jacobian (two patterns per variable), the normal equations and
// their solution, the update and the two patterns of the new values. A second
// benchmark times the normal equations and their solution alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "tests/data/refinement/FunctionModel.h"

namespace {

using Dovrakel::Objects::Refinement::LeastSquares;
using LsqTest::FunctionModel;
using LsqTest::Pattern;
using LsqTest::RunState;

constexpr int Peaks = 20;
constexpr int Points = 10000;

double Model(double x, const std::vector<double>& p)
{
    double y = LsqTest::Quadratic(x, p[0], p[1], p[2], 60.0, 50.0);
    for (int k = 0; k < Peaks; ++k) {
        const double* q = &p[static_cast<size_t>(3 + 4 * k)];
        y += LsqTest::PseudoVoigt(x, q[0], q[1], q[2], q[3]);
    }
    return y;
}

std::vector<double> TrueValues()
{
    std::vector<double> p{50.0, -10.0, 5.0};
    for (int k = 0; k < Peaks; ++k) {
        p.push_back(100.0 + 10.0 * k);         // area
        p.push_back(14.0 + 4.7 * k);           // position
        p.push_back(0.15 + 0.01 * (k % 5));    // width
        p.push_back(0.3 + 0.02 * (k % 10));    // mixing
    }
    return p;
}

struct Problem {
    Problem()
    {
        const std::vector<double> truth = TrueValues();
        Pattern pattern;
        for (int i = 0; i < Points; ++i) {
            const double x = 10.0 + 0.01 * i;
            // A deterministic ripple stands in for the noise.
            const double y = Model(x, truth) + 2.0 * std::sin(37.0 * i);
            pattern.x.push_back(x);
            pattern.yo.push_back(y);
            pattern.w.push_back(1.0 / std::max(y, 1.0));
        }
        std::vector<std::pair<std::string, double>> parameters;
        for (size_t i = 0; i < truth.size(); ++i) {
            start.push_back(truth[i] * (i % 4 == 0 ? 1.0 : 1.0 + 1e-3 * ((i % 3) + 1)));
            parameters.emplace_back("p" + std::to_string(i), start.back());
        }
        keys = state.AddVariables(parameters);
        model = std::make_unique<FunctionModel>(state.pools, pattern, keys, Model);
        step = std::make_unique<LeastSquares>(state.pools, *model);
    }

    void Reset()
    {
        for (size_t i = 0; i < keys.size(); ++i) state.Var(keys[i]).Value = start[i];
        variables = keys;
        step->CalculateY(variables, {}, true);
    }

    RunState state;
    std::vector<double> start;
    std::vector<int32_t> keys;
    std::vector<int32_t> variables;
    std::unique_ptr<FunctionModel> model;
    std::unique_ptr<LeastSquares> step;
};

void BM_RefinementCycle(benchmark::State& s)
{
    Problem problem;
    for (auto _ : s) {
        s.PauseTiming();
        problem.Reset();
        s.ResumeTiming();
        const auto result = problem.step->ProcessOptimization(problem.variables, true, false, true);
        benchmark::DoNotOptimize(result.stop);
    }
    s.counters["variables"] = static_cast<double>(problem.keys.size());
    s.counters["points"] = Points;
}
BENCHMARK(BM_RefinementCycle)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NormalEquations(benchmark::State& s)
{
    Problem problem;
    problem.Reset();
    problem.step->CalculeJ(problem.variables, nullptr, true, false);
    for (auto _ : s) {
        problem.step->newJacobian = true;
        problem.step->NonLinearLeastSquares();
        benchmark::DoNotOptimize(problem.step->delta.data());
    }
}
BENCHMARK(BM_NormalEquations)->Unit(benchmark::kMillisecond);

}  // namespace
