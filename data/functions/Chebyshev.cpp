#include "data/functions/Chebyshev.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

void Chebyshev::PreCalcule(const DataCarrier& data, const DataPoints& points)
{
    FunctionBase::PreCalcule(data, points);
    if (data.XMin.X != xMinData || data.XMax.X != xMaxData) {
        xMinData = data.XMin.X;
        xMaxData = data.XMax.X;
        xSum = xMaxData + xMinData;
        xRange = xMaxData - xMinData;
    }
}

void Chebyshev::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const std::vector<double>& c = *values;
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (!std::isnan(c[k])) continue;
        const std::vector<Math::Nodes::Node*> nodes = CoefficientNodes(*this);
        pools()->AddErrorNode(TerminalLevel(), Line(), 2210, ObjectClass(), "", k < nodes.size() ? nodes[k] : nullptr);
        return;
    }
    if (!points.xValues) return;
    const Segments& x = *points.xValues;
    for (std::size_t s = 0; s < x.size() && s < target.size(); ++s) {
        const std::size_t n = std::min(x[s].size(), target[s].size());
        Formulas::AddChebyshevRun(std::span<double>(target[s].data(), n), std::span<const double>(x[s].data(), n), c,
                                  xSum, xRange);
    }
}

}  // namespace Dovrakel::Objects::Functions
