#pragma once
// SEAM: what the results report needs of a phase. The phase object of the
// phases work implements it; the experiment's results step calls it once per
// phase with a record whose Indexes it has set.
//
// IPhaseResults::GetResults fills a ResultsPhase: Label, Cell (through the
// cell's results operation), Z, Scale, MassAttenuationCoefficient, PeaksArea,
// the profile and preferred-orientation general records, the surfaces, and
// one ResultsReflection per reflection through IReflectionResults.

#include "language/results/ResultsPhase.h"

namespace Dovrakel::Objects::Diffraction {

class IPhaseResults {
public:
    virtual ~IPhaseResults() = default;
    virtual void GetResults(Results::ResultsPhase& results) = 0;
};

}  // namespace Dovrakel::Objects::Diffraction
