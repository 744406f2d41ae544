#pragma once
// The loaded points of a data object: per data file (or interval) its x, y
// and third-column arrays and its even x step. They sit beside the data
// carrier of the experiment carrier, through which the expressions of the
// object are evaluated, and are handed to the object's functions with it.

#include <cstddef>
#include <optional>
#include <vector>

namespace Dovrakel::Objects::Data {

// One curve of a data object: one segment (array of numbers) per data file or interval.
using Segments = std::vector<std::vector<double>>;

struct DataPoints {
    // Per file, in file order; an empty segment is a file that gave no points.
    // eValues holds 0 on lines without a third value and an empty segment for
    // a file in the header form. None until the files are read.
    std::optional<Segments> xValues;
    std::optional<Segments> yValues;
    std::optional<Segments> eValues;
    // Per file, its even x step rounded to 12 decimals, or NaN.
    std::optional<std::vector<double>> steps;
};

// The same shape as `shape`, every value 0.
Segments ZeroSegments(const Segments& shape);

// Whether scratch of this shape is kept from one derivative pass to the next:
// a pattern of up to KeptScratchPoints points keeps it and allocates nothing
// per pass; a larger one gives it back after use, so that at its peak it holds
// only what the pass needs at once, and holds no curve twice (DataXYE: no
// difference array, the functions summed into the calculated pattern itself,
// the chart's copy standing for the saved pattern, a derivative formed in its
// Jacobian row).
constexpr std::size_t KeptScratchPoints = std::size_t{1} << 17;
bool KeepsScratch(const Segments& shape);

// The same shape and the same bits at every point (a NaN equals itself, 0 and -0 differ).
bool SameBits(const Segments& a, const Segments& b);

}  // namespace Dovrakel::Objects::Data
