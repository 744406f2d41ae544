/*
 * Builds the chart texts of each data object from five parallel curve lists. BuildCharts pairs the
 * lists by index and hands each set to BuildSingle, which rejects missing curves, walks x segment
 * by segment and appends each point to the table and, when asked, to four JSON5 arrays. The shape
 * of x rules: the other curves are read at its indices, and a shorter one ends the build with an
 * exception. The bounds for the JSON need a pass of their own beforehand, because the residual is
 * shifted from its first point on.
 */
#include "shell/DovrakelChartsBuilder.h"

#include "foundation/NumberFormat.h"

#include <stdexcept>

namespace Dovrakel::Execution {

using Plinthos::Numbers::Format;

namespace {

// Turns a null curve into an exception before it is dereferenced, so a data object lacking one of
// its five curves fails the whole build.
const DovrakelChartSegments& Require(const DovrakelChartSegments* curve)
{
    if (!curve)
        throw std::invalid_argument("A chart curve is missing");
    return *curve;
}

} // namespace

std::vector<DovrakelChartData> DovrakelChartsBuilder::BuildCharts(const DovrakelChartsCurves& curves,
                                                                  bool withJson) const
{
    std::vector<DovrakelChartData> charts;
    charts.reserve(curves.x.size());
    // at() throws when a list is shorter than x; surplus elements in a longer list are ignored.
    for (std::size_t i = 0; i < curves.x.size(); ++i)
        charts.push_back(BuildSingle(curves.x[i], curves.y.at(i), curves.yc.at(i), curves.yb.at(i),
                                     curves.re.at(i), withJson));
    return charts;
}

DovrakelChartData DovrakelChartsBuilder::BuildSingle(const DovrakelChartSegments* xCurve,
                                                     const DovrakelChartSegments* yCurve,
                                                     const DovrakelChartSegments* ycCurve,
                                                     const DovrakelChartSegments* ybCurve,
                                                     const DovrakelChartSegments* reCurve, bool withJson) const
{
    const DovrakelChartSegments& x = Require(xCurve);
    const DovrakelChartSegments& y = Require(yCurve);
    const DovrakelChartSegments& yc = Require(ycCurve);
    const DovrakelChartSegments& yb = Require(ybCurve);
    const DovrakelChartSegments& re = Require(reCurve);

    DovrakelChartData chart;
    chart.TsvText = TsvHeader;

    // The residual curve is drawn below the pattern: shifted so that its
    // highest point lies 0.1 M below the lowest observed or background value.
    double offset = 0.0;
    std::size_t pointCount = 0;
    std::string experimental, calculated, background, residual;
    if (withJson) {
        JsonBounds bounds = ComputeJsonBounds(y, yb, re);
        // With a largest residual of 50 and a smallest value of -20 the offset is 55 + 20 = 75, so
        // the highest residual is drawn at 50 - 75 = -25, which is 5 below -20.
        offset = 1.1 * bounds.LargestResidual - bounds.SmallestValue;
        for (const auto& segment : x)
            pointCount += segment.size();
        experimental = calculated = background = residual = "[";
    }

    std::size_t written = 0;
    for (std::size_t s = 0; s < x.size(); ++s) {
        const std::vector<double>& xs = x[s];
        const std::vector<double>& ys = y.at(s);
        const std::vector<double>& ycs = yc.at(s);
        const std::vector<double>& ybs = yb.at(s);
        const std::vector<double>& res = re.at(s);
        for (std::size_t j = 0; j < xs.size(); ++j) {
            // at() checks the index in each curve here, so the plain [j] reads for the JSON below
            // stay in range.
            AppendTsvLine(chart.TsvText, xs[j], ys.at(j), ycs.at(j), ybs.at(j), res.at(j));
            if (withJson) {
                // The very last point of all segments ends the arrays, even
                // when later segments are empty.
                bool isLast = ++written == pointCount;
                AppendJsonPoint(experimental, xs[j], ys[j], isLast);
                AppendJsonPoint(calculated, xs[j], ycs[j], isLast);
                AppendJsonPoint(background, xs[j], ybs[j], isLast);
                // Only the JSON residual is shifted; the table line above holds re unchanged.
                AppendJsonPoint(residual, xs[j], res[j] - offset, isLast);
            }
        }
    }

    // Without a single point each array closes as "[]".
    if (withJson) {
        chart.ExperimentalJson = experimental + "]";
        chart.CalculatedJson = calculated + "]";
        chart.BackgroundJson = background + "]";
        chart.ResidualJson = residual + "]";
    }
    return chart;
}

DovrakelChartsBuilder::JsonBounds DovrakelChartsBuilder::ComputeJsonBounds(const DovrakelChartSegments& y,
                                                                           const DovrakelChartSegments& yb,
                                                                           const DovrakelChartSegments& re)
{
    // Comparisons with NaN are false, so points not computed are passed over.
    JsonBounds bounds{0.0, 0.0};
    // Both searches start from 0, so residuals that are all negative give 0, and so do intensities
    // that are all positive.
    for (const auto& segment : re)
        for (double v : segment)
            if (v > bounds.LargestResidual)
                bounds.LargestResidual = v;
    for (const DovrakelChartSegments* curve : {&y, &yb})
        for (const auto& segment : *curve)
            for (double v : segment)
                if (v < bounds.SmallestValue)
                    bounds.SmallestValue = v;
    return bounds;
}

// The column order must stay that of TsvHeader, which BuildSingle puts before the first line.
void DovrakelChartsBuilder::AppendTsvLine(std::string& text, double x, double y, double yc, double yb, double re)
{
    text += Format(x, "F4");
    text += '\t';
    text += Format(y, "F4");
    text += '\t';
    text += Format(yc, "F4");
    text += '\t';
    text += Format(yb, "F4");
    text += '\t';
    text += Format(re, "G4");
    text += "\r\n";
}

// The separator follows a point instead of preceding it, so the caller has to count the points in
// advance to know the last one.
void DovrakelChartsBuilder::AppendJsonPoint(std::string& text, double x, double value, bool isLast)
{
    text += "{x: ";
    text += Format(x, "F4");
    text += ", y: ";
    text += Format(value, "F4");
    text += '}';
    if (!isLast)
        text += ", ";
}

} // namespace Dovrakel::Execution
