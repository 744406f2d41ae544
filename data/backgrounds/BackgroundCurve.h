#pragma once
// A tabulated background added to the points of a data object: the curve of
// one or more XYE files, matched to the data either point by point or by
// abscissa (linear interpolation between the tabulated points), and the
// ordering and trimming of overlapping files.
//
// Every curve here runs over segments: one array of numbers per data file (or
// file of the background), visited file by file, point by point.

#include <cstddef>
#include <vector>

namespace Dovrakel::Objects::Functions {

// One array of numbers per data file or background file.
using Curve = std::vector<std::vector<double>>;

// Distance within which two abscissae are the same point.
inline constexpr double SameXTolerance = 1e-12;

// How the background's points meet the data's.
enum class BackgroundMatch { ByPosition, ByX };

// The background can be matched by x: as many x files as y files, each of the
// same length as its y file, and no x is NaN.
bool IsBackgroundConsistent(const Curve& fileX, const Curve& fileY);

// By position when the background is not consistent, or when it has exactly as
// many points as the data and every data x equals the background x at the same
// place within SameXTolerance; by x otherwise.
BackgroundMatch ChooseBackgroundMatch(const Curve* fileX, const Curve& fileY, const Curve& xValues);

// target[s][j] += the background y at the same place in flat order (files
// followed one after the other); data points beyond the background's last
// point get nothing.
void AddBackgroundByPosition(const Curve& fileY, Curve& target);

// target[s][j] += the background at x = xValues[s][j]: the tabulated y on a
// background point, the straight line between the two bracketing points
// (also across the gap between the last point of a file and the first of the
// next), nothing before the first background point and nothing from the
// first data point beyond the last background point on. The files must be
// consistent, each non-empty and ascending, in ascending order of their first
// points; the data ascending within each segment and from segment to segment.
// A running place walks the background once for all data points.
void AddBackgroundByX(const Curve& fileX, const Curve& fileY, const Curve& xValues, Curve& target);

// The background added by the mode ChooseBackgroundMatch picks.
void AddBackground(const Curve* fileX, const Curve& fileY, const Curve& xValues, Curve& target);

// Puts the files in ascending order of their first x (for equal first x, the
// one ending first goes first) and cuts the tail of every file that overlaps
// the next one: a file keeps its points below the next file's first x, and a
// file with none left is dropped. fileX and fileY move together; files
// without points are left where they are. Returns the number of points removed.
std::size_t OrderAndTrimFiles(Curve& fileX, Curve& fileY);

}  // namespace Dovrakel::Objects::Functions
