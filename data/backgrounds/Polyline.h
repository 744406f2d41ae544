#pragma once
// The broken line through a list of points, added to the points of a data
// object; a point given without its ordinate takes it from the measured data.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "data/backgrounds/BackgroundCurve.h"

namespace Dovrakel::Objects::Functions {

struct PointXY {
    double X = 0.0;
    double Y = 0.0;
};

// The point of one evaluated parameter: (x, y) as written, or for [x] alone
// the measured intensity at x, interpolated between the data points that
// bracket it (GeneralMethods::GetIndexX over the segments and their steps);
// past the last point of its segment the point becomes that last data point,
// x included. Without measured data to look in, y is NaN.
PointXY PointFromData(std::span<const double> values, const Curve& xValues, const Curve* yValues,
                      std::span<const double> steps);

// The index of the first point whose x is not above the x of the point
// before it (a NaN x included); none when the x strictly increase.
std::optional<std::size_t> FirstPointNotIncreasing(std::span<const PointXY> points);

// target[s][j] += the broken line through the points at x = xValues[s][j]:
// the line through the two points that bracket x, the first line extended
// before the first point, nothing after the last point. The points must
// strictly increase in x (at least two); the data ascend, and one running
// place walks the points once for all data points.
void AddPolyline(std::span<const PointXY> points, const Curve& xValues, Curve& target);

}  // namespace Dovrakel::Objects::Functions
