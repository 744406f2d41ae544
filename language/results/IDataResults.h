#pragma once
// What the report asks of the top-level data objects: DATA and EXPERIMENTAL
// objects fill their own results records. The data objects implement these
// beside their object base; the report finds them by class word.
//
// IDataResults::GetResults fills the record in place: the general part (class
// word, parameters and properties), DataFiles (names without their folders),
// BackgroundFunctions and Objects (one general record per further child),
// and Points. IExperimentalResults::GetResults does the same and adds
// RadiationLines, AnomalousScattering, Profiles, one ResultsPhase per phase
// (a blank phase Label becomes "Phase " and its 1-based position; each phase
// record's first index is the record's Indexes[0]), the phases' amounts,
// PeaksArea, BackgroundArea, Density and MassAttenuation. Both stop early,
// leaving the rest unfilled, when the run is cancelled.

#include "language/results/ResultsData.h"
#include "language/results/ResultsExperimental.h"

namespace Dovrakel::Results {

class IDataResults {
public:
    virtual ~IDataResults() = default;
    virtual void GetResults(ResultsData& record) = 0;
};

class IExperimentalResults {
public:
    virtual ~IExperimentalResults() = default;
    virtual void GetResults(ResultsExperimental& record) = 0;
};

}  // namespace Dovrakel::Results
