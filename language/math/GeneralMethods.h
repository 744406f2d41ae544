#pragma once
// Shared numerical routines: random numbers, linear interpolation, array copies, the search of
// an abscissa in ascending grids, and the radix-2 Fourier transform.

#include <complex>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Dovrakel::Math {

class GeneralMethods {
public:
    GeneralMethods() = delete;

    // Distance within which an abscissa counts as lying on a grid point.
    static constexpr double IndexTolerance = 1e-12;

    // A uniform double in [0, 1) from the calling thread's generator (ThreadRandom).
    static double NextDouble();

    // A normal deviate of mean 0 and standard deviation sigma (Box–Muller).
    static double RandonGaussian(double sigma);

    // y0 + (y1 − y0)(x − x0)/(x1 − x0); no guard for x1 = x0.
    static double Interpolation(double x0, double y0, double x1, double y1, double x);

    // destination[i] = source[start + i], i < count. A destination shorter than count throws
    // std::invalid_argument; a source range outside the source throws std::out_of_range.
    static void CopyArray(std::span<const double> source, std::span<double> destination, int start, int count);

    static std::vector<double> ToDouble(std::span<const std::int32_t> values);

    // Index of the grid point at or just below x in an ascending grid, by bisection; x beyond
    // the last point gives n − 2. Then the snap: the next index when that point lies within
    // IndexTolerance of x. An empty grid throws std::invalid_argument.
    static int GetIndexX(std::span<const double> grid, double x);

    // Walk from index i (in and out) to the last point not above x: down while grid[i] > x,
    // or up while grid[i] < x, stepping back once past x. No snap. i outside the grid throws
    // std::out_of_range.
    static void GetIndexX(std::span<const double> grid, double x, int& i);

    // The same index as the walk above for an evenly spaced ascending grid (grid[k] = grid[0] +
    // k·step to rounding), from any start: one division, then the rounding of the quotient
    // settled against the grid's own values. A NaN x leaves i as it is.
    static void GetIndexX(std::span<const double> grid, double step, double x, int& i)
    {
        const auto n = static_cast<int>(grid.size());
        if (!(x == x)) return;
        const double q = (x - grid[0]) / step;
        int k = !(q > 0.0) ? 0 : q >= static_cast<double>(n - 1) ? n - 1 : static_cast<int>(q);
        while (k + 1 < n && !(grid[static_cast<std::size_t>(k) + 1] > x)) ++k;
        while (k > 0 && grid[static_cast<std::size_t>(k)] > x) --k;
        i = k;
    }

    // Index in grids[row], guessed from steps[row] when there is such an entry that is not
    // NaN (an evenly spaced grid), else as the bisection form; then the snap. An empty steps
    // span means no steps.
    static int GetIndexX(std::span<const std::vector<double>> grids, int row, std::span<const double> steps,
                         double x);

    // (grid number, index): the last grid whose first point is below x (0 when none), and the
    // index in it, guessed from its step when that is neither NaN nor 0; then the snap.
    static std::pair<int, int> GetIndexX(std::span<const std::vector<double>> grids, double x,
                                         std::span<const double> steps);

    // In-place radix-2 transform, exponent sign + when positive is set, no scaling (Fft.h).
    static void FFTCalcule(std::span<std::complex<double>> x, bool positive);
};

} // namespace Dovrakel::Math
