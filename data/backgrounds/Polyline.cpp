/*
 * Geometry behind a background given as a list of points: PointFromData makes each point,
 * FirstPointNotIncreasing tests the order, and AddPolyline adds the line to the target. The test
 * belongs before the drawing, because two neighbours with equal x would make AddPolyline divide by
 * zero.
 */
#include "data/backgrounds/Polyline.h"

#include <limits>

#include "language/math/GeneralMethods.h"

namespace Dovrakel::Objects::Functions {

using Math::GeneralMethods;

PointXY PointFromData(std::span<const double> values, const Curve& xValues, const Curve* yValues,
                      std::span<const double> steps)
{
    PointXY point;
    if (values.empty()) return point;
    point.X = values[0];
    if (values.size() == 2) {
        point.Y = values[1];
        return point;
    }
    point.Y = std::numeric_limits<double>::quiet_NaN();
    // The y must match the x segment by segment, since the same pair of indices reads both;
    // otherwise the NaN stays.
    if (xValues.empty() || yValues == nullptr || yValues->size() != xValues.size()) return point;
    for (std::size_t s = 0; s < xValues.size(); ++s)
        if (xValues[s].empty() || (*yValues)[s].size() != xValues[s].size()) return point;

    const auto [segment, index] = GeneralMethods::GetIndexX(xValues, point.X, steps);
    const auto& xs = xValues[static_cast<std::size_t>(segment)];
    const auto& ys = (*yValues)[static_cast<std::size_t>(segment)];
    auto i = static_cast<std::size_t>(index);
    // The shared search answers the last but one point for an x past the end of the
    // segment; the point wanted is the last one below x.
    while (i + 1 < xs.size() && xs[i + 1] < point.X) ++i;
    // For xs of 10, 20, 30 and x = 35, i ends at 2, no right neighbour remains, and the point
    // becomes (30, ys[2]).
    if (i + 1 < xs.size()) {
        point.Y = GeneralMethods::Interpolation(xs[i], ys[i], xs[i + 1], ys[i + 1], point.X);
    } else {
        point.X = xs[i];
        point.Y = ys[i];
    }
    return point;
}

std::optional<std::size_t> FirstPointNotIncreasing(std::span<const PointXY> points)
{
    // Written as a negation because a comparison with NaN is false, so a NaN on either side also
    // stops here.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!(points[i].X > points[i - 1].X)) return i;
    return std::nullopt;
}

void AddPolyline(std::span<const PointXY> points, const Curve& xValues, Curve& target)
{
    if (points.size() < 2) return;
    PointXY p = points[0];
    PointXY q = points[1];
    std::size_t k = 1;
    for (std::size_t s = 0; s < xValues.size() && s < target.size(); ++s) {
        for (std::size_t j = 0; j < xValues[s].size() && j < target[s].size(); ++j) {
            const double x = xValues[s][j];
            while (x > q.X && k + 1 < points.size()) {
                ++k;
                p = q;
                q = points[k];
            }
            if (x > q.X) continue;  // beyond the last point
            // Between (10, 5) and (20, 25), x = 12 adds 5 + 20 * 2 / 10 = 9.
            target[s][j] += p.Y + ((q.Y - p.Y) * (x - p.X)) / (q.X - p.X);
        }
    }
}

}  // namespace Dovrakel::Objects::Functions
