/*
 * Joins species and coordinates by tabs, leaving a coordinate without number text as an empty
 * field.
 */
#include "language/results/ResultsAtom.h"

namespace Dovrakel::Results {

std::string ResultsAtom::ToString() const
{
    return Type + "\t" + X.NumberText().value_or("") + "\t" + Y.NumberText().value_or("") + "\t" +
           Z.NumberText().value_or("");
}

}  // namespace Dovrakel::Results
