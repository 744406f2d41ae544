#pragma once
// SEAM: what the results report needs of one reflection. The reflection of the
// phases work implements it; the phase's results step calls it.
//
// IReflectionResults::GetResults fills a ResultsReflection with the fields the
// reflection row prints (index, user flag, h k l, multiplicity, d, 2θ, |F|,
// F², the correction factors, Y, I, relative I), its Profile (FWHM and β) and
// its further object records; Size, AppSize, StrainRMS and StrainMax stay NaN
// when they do not apply.

#include "language/results/ResultsReflection.h"

namespace Dovrakel::Objects::Diffraction {

class IReflectionResults {
public:
    virtual ~IReflectionResults() = default;
    virtual void GetResults(Results::ResultsReflection& results) = 0;
};

}  // namespace Dovrakel::Objects::Diffraction
