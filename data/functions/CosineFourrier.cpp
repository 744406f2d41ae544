/*
 * Adds a cosine series to each point; the formula accumulates into y itself, which is why the
 * lambda has no addition of its own.
 */
#include "data/functions/CosineFourrier.h"

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

void CosineFourrier::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const std::vector<double>& c = *values;
    ForEachPoint(target, points, [&](double x, double& y) { Formulas::AddCosineFourier(y, c, x); });
}

}  // namespace Dovrakel::Objects::Functions
