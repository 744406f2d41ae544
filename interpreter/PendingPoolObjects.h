#pragma once
// PENDING: stands in for the builder's pool of top-level objects
// (data/PoolObjects.h of the interpreter work) as far as the report reads it:
// the calculation's fit figures and the data-object list in script order.
// With the real pool, Report.cpp takes `Calculation` and the data-object list
// from it and PendingData / PendingExperimental become the data classes
// `Data` and `Experimental` with their GetResults operations.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/results/ResultsData.h"
#include "interpreter/results/ResultsExperimental.h"

namespace Dovrakel::Pending {

// The fit figures of the calculation; NaN until a pattern was calculated.
struct PendingCalculation {
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    double Chi2 = NaN, Rwp = NaN, Rexp = NaN, R2 = NaN;
};

// One top-level object of the data-object list.
class PendingDataObject {
public:
    virtual ~PendingDataObject() = default;
    // The class word: EXPERIMENTAL, DATA, SIMULATION or DATASIMULATION.
    virtual std::string ObjectClass() const = 0;
};

// A DATA object: fills its record in place; stops early when the run is cancelled.
class PendingData : public PendingDataObject {
public:
    virtual void GetResults(Results::ResultsData& record) = 0;
};

// An EXPERIMENTAL object: fills its record in place; stops early when the run is cancelled.
class PendingExperimental : public PendingDataObject {
public:
    virtual void GetResults(Results::ResultsExperimental& record) = 0;
};

struct PendingPoolObjects {
    std::shared_ptr<PendingCalculation> Calculation = std::make_shared<PendingCalculation>();
    std::vector<std::shared_ptr<PendingDataObject>> DataObjects;  // script order
};

}  // namespace Dovrakel::Pending
