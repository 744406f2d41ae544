#pragma once
// DATASIMULATION: a pattern of functions calculated over intervals and
// written as XYE files.
//
// MINIMAL: the class word and what it inherits; its parameters, intervals,
// interval writing and simulation come with the simulation classes.

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

class DataSimulation final : public DataXYE {
public:
    std::string_view ClassWord() const override { return "DATASIMULATION"; }
};

}  // namespace Dovrakel::Objects::Data
