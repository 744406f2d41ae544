#pragma once
// Turns the curves of the data objects into chart texts: a tab-separated
// table of every point, and optionally four JSON5 point arrays with the
// residual curve shifted below the pattern.

#include "shell/DovrakelChartData.h"

#include <string>
#include <vector>

namespace Dovrakel::Execution {

class DovrakelChartsBuilder
{
public:
    // The header line of the tab-separated chart text.
    static constexpr const char* TsvHeader = "x\ty\tyc\tyb\tre\r\n";

    struct JsonBounds
    {
        double LargestResidual; // at least 0
        double SmallestValue;   // smallest observed or background value, at most 0
    };

    // One chart per data object of x; empty when x holds none. The other four
    // lists must hold at least as many objects as x (std::out_of_range).
    std::vector<DovrakelChartData> BuildCharts(const DovrakelChartsCurves& curves, bool withJson) const;

    // The chart of one data object. Every curve must exist
    // (std::invalid_argument) and have at least the shape of x
    // (std::out_of_range).
    DovrakelChartData BuildSingle(const DovrakelChartSegments* x, const DovrakelChartSegments* y,
                                  const DovrakelChartSegments* yc, const DovrakelChartSegments* yb,
                                  const DovrakelChartSegments* re, bool withJson) const;

    // Largest residual and smallest observed or background value over all
    // points; each search starts from 0 and skips NaN.
    static JsonBounds ComputeJsonBounds(const DovrakelChartSegments& y, const DovrakelChartSegments& yb,
                                        const DovrakelChartSegments& re);

    // x, y, yc and yb in "F4", re in "G4", TAB-separated, ended by CR LF.
    static void AppendTsvLine(std::string& text, double x, double y, double yc, double yb, double re);

    // "{x: <x F4>, y: <value F4>}", followed by ", " unless it is the last point.
    static void AppendJsonPoint(std::string& text, double x, double value, bool isLast);
};

} // namespace Dovrakel::Execution
