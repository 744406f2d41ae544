// DataXYE: the weight of every point in the least squares, by the weighting
// mode: 1, 1/y (counting statistics: the variance of a count is the count),
// 1/e² (e the standard uncertainty of y in the third column) or e itself (a
// weight given in the third column).

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/DataXYE.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

namespace {

// The abscissae of the points named, the first ten of them and the count of the rest: a pattern
// of zero counts would otherwise list thousands.
std::string JoinX(const std::vector<double>& xs)
{
    constexpr std::size_t Shown = 10;
    std::string text;
    for (std::size_t i = 0; i < xs.size() && i < Shown; ++i) {
        if (i > 0) text += ", ";
        text += Plinthos::Numbers::Format(xs[i], "G8");
    }
    if (xs.size() > Shown) text += " and " + std::to_string(xs.size() - Shown) + " more";
    return text;
}

}  // namespace

void DataXYE::CalculeW()
{
    if (!points.xValues || !(weightsPending || XYEChanged())) return;
    const Segments& xs = *points.xValues;
    const EnumeratorProperty mode = WeigthPoint();

    // The errors about the third column name the WeightPoint line when it is written.
    const PropertyBase& property = *Properties.at(WeightPoint);
    const bool written = property.IsAssigned();
    const std::int32_t line = written ? property.ObjectFields.Line : Line();
    const std::string source = written ? property.ObjectClass() : ObjectClass();

    const bool needsThird = mode == EnumeratorProperty::InverseE || mode == EnumeratorProperty::Weight;
    if (needsThird) {
        bool fits = points.eValues && points.eValues->size() == xs.size();
        for (std::size_t i = 0; fits && i < xs.size(); ++i) fits = (*points.eValues)[i].size() == xs[i].size();
        if (!fits) {
            pools()->ErrorsWrite(line, 140, source, "Number of errors data is different from the number of x data");
            return;
        }
    }

    if (!weights || weights->size() != xs.size()) weights.emplace(xs.size());
    std::vector<double> infinite, zero;
    bool allZero = true;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::vector<double>& w = (*weights)[i];
        if (w.size() != xs[i].size()) w.assign(xs[i].size(), 0.0);
        for (std::size_t j = 0; j < xs[i].size(); ++j) {
            switch (mode) {
            case EnumeratorProperty::InverseY: {
                // A count so small that its inverse overflows (1e-320) is refused like a zero one.
                const double y = (*points.yValues)[i][j];
                if (y == 0 || !std::isfinite(1.0 / y)) {
                    w[j] = 1e12;
                    infinite.push_back(xs[i][j]);
                } else {
                    w[j] = std::fabs(1.0 / y);
                }
                break;
            }
            case EnumeratorProperty::InverseE: {
                const double e = (*points.eValues)[i][j];
                if (e != 0) allZero = false;
                w[j] = 1.0 / (e * e);
                if (!std::isfinite(w[j])) infinite.push_back(xs[i][j]);
                break;
            }
            case EnumeratorProperty::Weight: {
                const double e = (*points.eValues)[i][j];
                if (e != 0) allZero = false;
                w[j] = std::fabs(e);
                if (e == 0) zero.push_back(xs[i][j]);
                break;
            }
            default: w[j] = 1.0; break;
            }
        }
    }
    if (mode == EnumeratorProperty::InverseE && allZero)
        pools()->ErrorsWrite(line, 140, source, "Experimental data file don't have errors data");
    if (mode == EnumeratorProperty::Weight && allZero)
        pools()->ErrorsWrite(line, 140, source, "Experimental data file don't have weights data");
    weightsPending = false;

    if (!infinite.empty()) {
        std::string hint;
        if (mode == EnumeratorProperty::InverseY) hint = "\r\nThis can happen when y data is zero.";
        if (mode == EnumeratorProperty::InverseE) hint = "\r\nThis can happen when error data is zero.";
        pools()->ErrorsWrite(Line(), 140, ObjectClass(),
                             "Some weight of experimental data is Infinity at x = " + JoinX(infinite) + "." + hint +
                                 "\r\nVerify your data files.");
    }
    if (!zero.empty()) {
        pools()->TerminalWrite(1, "Some weight of experimental data is zero at x = " + JoinX(zero) + "." +
                                      (mode == EnumeratorProperty::Weight ? " This can happen when weight data is zero."
                                                                          : "") +
                                      " Verify your data files. This point(s) will not contribute to the calculation.");
    }
}

}  // namespace Dovrakel::Objects::Data
