/*
 * Locates an abscissa in one or several ascending grids and supplies Gaussian deviates, linear
 * interpolation, array copies and a Fourier transform forwarded to RadixTwoFft. Most searches run
 * in two stages: Bisection, or StepGuess plus a walk over the stored values, brackets x, and Snap
 * then settles the case where x lies on a grid point. The walk that updates an index by reference
 * does without Snap. The random draws rely on the generator state behind ThreadRandom; the other
 * routines depend on their arguments alone.
 */
#include "language/math/GeneralMethods.h"

#include "language/math/Fft.h"
#include "language/math/ThreadRandom.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Dovrakel::Math {

namespace {

const std::vector<double>& Row(std::span<const std::vector<double>> grids, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= grids.size()) throw std::out_of_range("grid row outside the grids");
    if (grids[static_cast<std::size_t>(row)].empty()) throw std::invalid_argument("empty grid");
    return grids[static_cast<std::size_t>(row)];
}

// Completes the strict bracket of the searches: for the grid {0, 1, 2} and x = 1 Bisection answers
// 0, and this lifts it to 1. At the last index there is no next point, so i stays.
int Snap(std::span<const double> grid, double x, int i)
{
    const auto next = static_cast<std::size_t>(i) + 1;
    if (next < grid.size() && std::fabs(grid[next] - x) < GeneralMethods::IndexTolerance) return i + 1;
    return i;
}

// Largest i with grid[i] < x, 0 when x ≤ grid[0] (or x is NaN), n − 2 beyond the last point.
int Bisection(std::span<const double> grid, double x)
{
    const auto n = static_cast<int>(grid.size());
    // A single point has to answer here, before n − 2 could become −1. After both early returns x
    // lies in (grid[0], last point], so lower_bound cannot return the first point or the end.
    if (n == 1 || !(x > grid[0])) return 0;
    if (x > grid[grid.size() - 1]) return n - 2;
    const auto first = std::lower_bound(grid.begin(), grid.end(), x); // first point ≥ x, index ≥ 1
    return static_cast<int>(first - grid.begin()) - 1;
}

// Truncated step guess (x − grid[0]) / step, clamped to [0, n − 1].
int StepGuess(double value, int n)
{
    // The negated test also catches NaN. Both bounds are settled before the cast because
    // converting a double outside the range of int is undefined.
    if (!(value >= 0.0)) return 0;
    if (value >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<int>(value);
}

} // namespace

double GeneralMethods::NextDouble()
{
    return ThreadRandom::NextDouble();
}

// Box–Muller: √(−2 ln u1) sin(2π u2) σ. u1 is taken from (0, 1] (one minus a draw from
// [0, 1)), so the logarithm is always finite.
// Source: Box & Muller, Ann. Math. Statist. 29 (1958) 610–611.
double GeneralMethods::RandonGaussian(double sigma)
{
    const double u1 = 1.0 - ThreadRandom::NextDouble();
    const double u2 = ThreadRandom::NextDouble();
    return std::sqrt(-2.0 * std::log(u1)) * std::sin(6.283185307179586 * u2) * sigma;
}

double GeneralMethods::Interpolation(double x0, double y0, double x1, double y1, double x)
{
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

void GeneralMethods::CopyArray(std::span<const double> source, std::span<double> destination, int start, int count)
{
    // A count of zero or less returns before start or the spans are checked.
    if (count <= 0) return;
    if (destination.size() < static_cast<std::size_t>(count)) throw std::invalid_argument("");
    if (start < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(count) > source.size())
        throw std::out_of_range("CopyArray source range outside the source");
    std::copy_n(source.begin() + start, count, destination.begin());
}

std::vector<double> GeneralMethods::ToDouble(std::span<const std::int32_t> values)
{
    return {values.begin(), values.end()};
}

int GeneralMethods::GetIndexX(std::span<const double> grid, double x)
{
    if (grid.empty()) throw std::invalid_argument("empty grid");
    return Snap(grid, x, Bisection(grid, x));
}

void GeneralMethods::GetIndexX(std::span<const double> grid, double x, int& i)
{
    const auto n = static_cast<int>(grid.size());
    if (i < 0 || i >= n) throw std::out_of_range("start index outside the grid");
    // When grid[i] equals x, or x is NaN, i stays as it is. From i = 0 in {0, 1, 2} with x = 1.5
    // the upward walk stops on 2 and steps back to 1; beyond the last point it ends at n − 1.
    if (grid[static_cast<std::size_t>(i)] > x) {
        while (grid[static_cast<std::size_t>(i)] > x && i > 0) --i;
    } else if (grid[static_cast<std::size_t>(i)] < x) {
        while (i < n - 1 && grid[static_cast<std::size_t>(i)] < x) ++i;
        if (grid[static_cast<std::size_t>(i)] > x) --i;
    }
}

int GeneralMethods::GetIndexX(std::span<const std::vector<double>> grids, int row, std::span<const double> steps,
                              double x)
{
    const std::vector<double>& grid = Row(grids, row);
    const auto n = static_cast<int>(grid.size());
    const bool hasStep = static_cast<std::size_t>(row) < steps.size() && !std::isnan(steps[static_cast<std::size_t>(row)]);
    if (!hasStep) return Snap(grid, x, Bisection(grid, x));

    const double step = steps[static_cast<std::size_t>(row)];
    // The step only chooses the starting point; the walks compare x with the stored values, so
    // uneven spacing costs iterations, not accuracy. Past the last point this path gives n − 1,
    // where bisection gives n − 2.
    int i = StepGuess((x - grid[0]) / step, n);
    if (grid[static_cast<std::size_t>(i)] >= x) {
        while (i > 0 && x < grid[static_cast<std::size_t>(i)]) --i;
    } else {
        while (i + 1 < n && x > grid[static_cast<std::size_t>(i) + 1]) ++i;
    }
    return Snap(grid, x, i);
}

std::pair<int, int> GeneralMethods::GetIndexX(std::span<const std::vector<double>> grids, double x,
                                              std::span<const double> steps)
{
    if (grids.empty()) throw std::invalid_argument("no grids");
    int row = 0;
    for (std::size_t s = 0; s < grids.size(); ++s) {
        if (grids[s].empty()) throw std::invalid_argument("empty grid");
        // The comparison is strict, so an x equal to a grid's first point stays with an earlier
        // grid.
        if (grids[s][0] < x) row = static_cast<int>(s);
    }
    const std::vector<double>& grid = grids[static_cast<std::size_t>(row)];
    const auto n = static_cast<int>(grid.size());
    const double step = static_cast<std::size_t>(row) < steps.size() ? steps[static_cast<std::size_t>(row)] : 0.0;
    // A missing entry counts as 0, and zero or NaN goes to bisection, which keeps both out of the
    // divisions below.
    if (std::isnan(step) || step == 0.0) return {row, Snap(grid, x, Bisection(grid, x))};

    int i = StepGuess((x - grid[0]) / step, n);
    // Corrected once from the guessed point's own abscissa (clamped again, for a grid whose
    // spacing is not the step).
    i = StepGuess((grid[static_cast<std::size_t>(i)] - grid[0]) / step, n);
    while (i + 1 < n && grid[static_cast<std::size_t>(i) + 1] < x) ++i;
    while (i > 0 && x < grid[static_cast<std::size_t>(i)]) --i;
    return {row, Snap(grid, x, i)};
}

void GeneralMethods::FFTCalcule(std::span<std::complex<double>> x, bool positive)
{
    RadixTwoFft(x, positive);
}

} // namespace Dovrakel::Math
