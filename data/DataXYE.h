#pragma once
// The common base of the four top-level data objects of a script (EXPERIMENTAL,
// DATA, SIMULATION, DATASIMULATION), as far as the interpreter and the builder
// use it: construction from the object's record, a new record for an object
// that is kept between builds, the data-file and simulation steps, and the
// five curves the chart files read.
//
// MINIMAL: the data objects keep their record and do no work of their own;
// the data subsystem derives them from the script object base and fills the
// steps (reading XYE files, calculating and simulating patterns).

#include <cstdint>
#include <string_view>
#include <vector>

#include "language/ObjectFields.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::Data {

// One curve of a data object: segments (one per data file or interval) of numbers.
using Segments = std::vector<std::vector<double>>;

class DataXYE {
public:
    explicit DataXYE(IPools* pools) : Pools(pools) {}
    virtual ~DataXYE() = default;
    DataXYE(const DataXYE&) = delete;
    DataXYE& operator=(const DataXYE&) = delete;

    // The class word of the script ("EXPERIMENTAL", "DATA", "SIMULATION", "DATASIMULATION").
    virtual std::string_view ClassWord() const = 0;

    // The construction protocol of a script object: the parameter error flag
    // cleared, the properties set up with the run state, then the record processed.
    bool IsErrorParameters = false;
    virtual void InitializeProperties(IPools* pools);
    virtual void Process(const ObjectFields& record);
    // Processes an object kept from an earlier build with its new record.
    virtual void Update(const ObjectFields& record);

    // Reads and prepares the data files before the calculation; problems go to the run state.
    virtual void ProcessDataFilesBeforeCalcule() {}
    // The simulation steps, in this order, for a simulation whose record is new.
    virtual void WriteXYInterval() {}
    virtual void CalculeSymulation() {}
    // Simulations only: set by the builder on every new object, so the initial
    // calculation writes its interval and simulates its pattern.
    bool IsPendingSimulation = false;

    IPools* Pools = nullptr;
    ObjectFields Record;  // the record last processed

    // The curves of the chart files, one segment per data file: abscissae (2θ),
    // observed, calculated, background and residual intensities.
    Segments X, Y, Yc, Yb, Re;
};

}  // namespace Dovrakel::Objects::Data
