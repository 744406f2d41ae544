#pragma once
// SIMULATION: a powder pattern of phases calculated over intervals.
//
// MINIMAL: see ExperimentalBase.h; no parameters, intervals or simulation yet.

#include "data/ExperimentalBase.h"

namespace Dovrakel::Objects::Data {

class Simulation final : public ExperimentalBase {
public:
    // Initialises the properties and processes the record.
    explicit Simulation(const Dovrakel::ObjectFields& record);

    std::string_view ClassWord() const override { return "SIMULATION"; }
};

}  // namespace Dovrakel::Objects::Data
