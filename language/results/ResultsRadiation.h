#pragma once
// The record type of one radiation line. Radiation lines report themselves
// through general records, so nothing fills it; it exists for its writer.

#include <vector>

#include "language/results/ResultsObjectsGeneral.h"

namespace Dovrakel::Results {

class ResultsRadiation {
public:
    NumberESD Wavelength;  // Å
    NumberESD Intensity;   // relative to the first line
    std::vector<ResultsObjectsGeneral> Objects;
};

}  // namespace Dovrakel::Results
