#pragma once
// The results record of one phase: its label, cell, fitted quantities,
// profile and preferred-orientation objects, surfaces and reflections.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/results/Results3DData.h"
#include "language/results/ResultsCell.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "language/results/ResultsReflection.h"

namespace Dovrakel::Results {

class ResultsPhase : public ResultsObjectsGeneral {
public:
    ResultsPhase() { set_Name(std::string()); }

    std::array<std::int16_t, 2> Indexes{};  // position of the data object, of the phase
    std::string Label;
    std::vector<ResultsReflection> Reflections;
    std::vector<ResultsObjectsGeneral> Profiles;
    std::vector<ResultsObjectsGeneral> PreferredOrientations;
    std::vector<Results3DData> Images3D;
    std::shared_ptr<ResultsCell> Cell;  // none for a phase without a cell
    std::int32_t Z = 0;                 // formula units per cell; shown when > 0
    NumberESD Scale;
    NumberESD Amount;  // weight fraction, %
    NumberESD MassAttenuationCoefficient;  // cm²/g
    NumberESD PeaksArea;

    std::string ToString() const { return Label; }
};

}  // namespace Dovrakel::Results
