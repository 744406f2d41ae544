#pragma once
// The data objects made and processed in their constructor from their
// top-level record: EXPERIMENTAL (measured patterns with phases) and
// SIMULATION (a pattern calculated over an interval).
//
// MINIMAL until the data subsystem fills them (see DataXYE.h).

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

class ExperimentalBase : public DataXYE {
public:
    // Initialises and processes the object from its record. `atomServices`
    // stands for the atom-data service the full constructor may take.
    ExperimentalBase(const ObjectFields& record, bool atomServices);
};

class Experimental final : public ExperimentalBase {
public:
    explicit Experimental(const ObjectFields& record) : ExperimentalBase(record, false) {}
    std::string_view ClassWord() const override { return "EXPERIMENTAL"; }
};

class Simulation final : public ExperimentalBase {
public:
    explicit Simulation(const ObjectFields& record) : ExperimentalBase(record, false) {}
    std::string_view ClassWord() const override { return "SIMULATION"; }
};

}  // namespace Dovrakel::Objects::Data
