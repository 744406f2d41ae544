#pragma once
// What the aberration tests and the aberration benchmark share: a 0.005°
// numerical-convolution grid of ±1.5° (index 300 at the peak), terms made
// from a keyword line, profiles sampled on that grid, and a peak's main
// record and a term's record ready for a convolution.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "profiles/AberrationTerms.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {

inline constexpr double GridStep = 0.005;
inline constexpr int GridHalf = 300;

// Data from 10° to 150°, the convolution grid of ±1.5° at 0.005°, Cu Kα1.
inline Experiment AberrationExperiment(double lambda = 1.5406)
{
    Experiment experiment(10.0, 150.0, GridStep, 2048, 1.5, lambda);
    experiment.carrier->Cutoff = 1e-9;
    std::vector<double>& grid = experiment.carrier->OffsetGrid;
    grid.clear();
    for (int k = -GridHalf; k <= GridHalf; ++k) grid.push_back(std::round(k * GridStep * 1e12) / 1e12);
    return experiment;
}

// A term of class T processed from its keyword line and precalculated.
template <class T>
std::shared_ptr<T> MakeTerm(Dovrakel::Pools& pools, const CarrierExperimental& e, const std::string& line)
{
    auto term = std::make_shared<T>();
    term->IsErrorParameters = false;
    term->InitializeProperties(&pools);
    term->Process(ReadOne(pools, line + "\n"));
    term->PreCalcule(&e.CarrierToCalcule, nullptr);
    return term;
}

// f at every offset of the convolution grid.
inline std::vector<double> OnGrid(const CarrierExperimental& e, const std::function<double(double)>& f)
{
    std::vector<double> y;
    y.reserve(e.OffsetGrid.size());
    for (double dx : e.OffsetGrid) y.push_back(f(dx));
    return y;
}

// The main record of a peak at x0 holding profile y, grid step at the peak = the grid's step.
inline std::unique_ptr<ProfileInfo> MainRecord(const CarrierExperimental& e, double x0, std::vector<double> y)
{
    auto main = Record(e, x0);
    main->Y = std::move(y);
    main->Step = GridStep;
    return main;
}

// The term's record for a peak at x0: its widths, then its kernel sampled on the convolution grid.
inline std::unique_ptr<ProfileInfo> TermRecord(const ProfileBase& term, const CarrierExperimental& e, double x0)
{
    auto info = Record(e, x0);
    const CarrierReflection reflection = Peak(x0);
    term.PreCalculeConv(e, nullptr, &reflection, *info);
    term.CalculeYNC(e, nullptr, nullptr, *info);
    return info;
}

// y divided by its trapezoid area on the grid step.
inline std::vector<double> UnitArea(std::vector<double> y)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < y.size(); ++i) area += (y[i] + y[i + 1]) / 2.0 * GridStep;
    for (double& v : y) v /= area;
    return y;
}

// max |a − b| / max |b|.
inline double RelativeToMaximum(const std::vector<double>& a, const std::vector<double>& b)
{
    double difference = 0.0;
    double top = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        difference = std::max(difference, std::fabs(a.at(i) - b[i]));
        top = std::max(top, std::fabs(b[i]));
    }
    return difference / top;
}

}  // namespace ProfilesTest
