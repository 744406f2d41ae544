#pragma once
// The curves a chart is drawn from and the texts made of them.

#include <optional>
#include <string>
#include <vector>

namespace Dovrakel::Execution {

// One curve of one data object: segments of points (a data object's own
// array, never copied for the chart).
using DovrakelChartSegments = std::vector<std::vector<double>>;

// The curves of every data object (EXPERIMENTAL and DATA objects, in script
// order), as the interpreter hands them over: five parallel lists, element i
// of each belonging to data object i. Every curve of an object has the shape
// of its x curve: 2θ in degrees (x), observed (y), calculated (yc),
// background (yb) and residual (re) intensities. A null element is a curve
// the object does not have.
struct DovrakelChartsCurves
{
    std::vector<const DovrakelChartSegments*> x, y, yc, yb, re;
};

// The file texts of one data object's chart.
struct DovrakelChartData
{
    std::string TsvText; // tab-separated columns x, y, yc, yb, re
    // JSON5 arrays of {x, y} points; nullopt when no JSON output was asked for.
    std::optional<std::string> ExperimentalJson;
    std::optional<std::string> CalculatedJson;
    std::optional<std::string> BackgroundJson;
    std::optional<std::string> ResidualJson;
};

} // namespace Dovrakel::Execution
