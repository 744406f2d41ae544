#pragma once
// The results record of one EXPERIMENTAL object: a data record with its
// radiation lines, profile and anomalous-scattering objects, phases, areas
// and theoretical density and mass attenuation.

#include <array>
#include <cstdint>
#include <vector>

#include "language/results/ResultsData.h"
#include "language/results/ResultsPhase.h"

namespace Dovrakel::Results {

class ResultsExperimental : public ResultsData {
public:
    std::array<std::int16_t, 1> Indexes{};  // position in the data-object list
    std::vector<ResultsObjectsGeneral> RadiationLines;
    std::vector<ResultsObjectsGeneral> Profiles;
    std::vector<ResultsObjectsGeneral> AnomalousScattering;
    std::vector<ResultsPhase> Phases;
    NumberESD PeaksArea, BackgroundArea;
    NumberESD MassAttenuation;  // cm²/g
    NumberESD Density;          // g/cm³
};

}  // namespace Dovrakel::Results
