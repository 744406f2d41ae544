#pragma once
// PENDING: stands in for the builder's pool of top-level objects of the
// interpreter work (data/PoolObjects.h: Objects::PoolObjects, with
// Objects::Calculation and Objects::Data::DataXYE), as far as the report reads
// it, under the same member names: the calculation's fit figures and every
// data object in script order with its class word. When that pool is merged,
// Report.h and Report.cpp name Objects::PoolObjects and Objects::Data::DataXYE
// (including data/PoolObjects.h) and this header goes.

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Pending {

// The fit figures of the calculation; NaN until a pattern was calculated.
struct PendingCalculation {
    double Chi2 = std::numeric_limits<double>::quiet_NaN();
    double Rwp = std::numeric_limits<double>::quiet_NaN();
    double Rexp = std::numeric_limits<double>::quiet_NaN();
    double R2 = std::numeric_limits<double>::quiet_NaN();
};

// One top-level data object.
class PendingDataXYE {
public:
    virtual ~PendingDataXYE() = default;
    // "EXPERIMENTAL", "DATA", "SIMULATION" or "DATASIMULATION".
    virtual std::string_view ClassWord() const = 0;
};

class PendingPoolObjects {
public:
    explicit PendingPoolObjects(IPools* pools) : Pools(pools) {}

    IPools* Pools = nullptr;
    std::unique_ptr<PendingCalculation> calculation = std::make_unique<PendingCalculation>();
    std::vector<std::shared_ptr<PendingDataXYE>> datas;  // every data object, in script order
};

}  // namespace Dovrakel::Pending
