#pragma once
// The data objects with phases: EXPERIMENTAL (a measured pattern) and
// SIMULATION (a pattern calculated over intervals). The builder makes both
// from this header.
//
// MINIMAL: a data object of the base's syntax (file parameters, WeightPoint,
// functions), so that the class-exact checks of the loading pipeline apply;
// phases, radiations, instrument corrections and their calculation come with
// the experimental pattern.

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

class ExperimentalBase : public DataXYE {};

}  // namespace Dovrakel::Objects::Data

#include "data/Experimental.h"
#include "data/Simulation.h"
