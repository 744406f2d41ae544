#pragma once
// The top-level objects of a run, built by the builder from the script and
// kept by the interpreter between commands: the one calculation, the
// experimental list (EXPERIMENTAL and DATA objects), the simulation list
// (SIMULATION and DATASIMULATION objects) and every data object of the four
// classes together in script order.

#include <memory>
#include <vector>

#include "data/Calculation.h"
#include "data/DataXYE.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects {

class PoolObjects {
public:
    using DataList = std::vector<std::shared_ptr<Data::DataXYE>>;

    // Creates the calculation (from a record that holds only the run state)
    // and two empty lists.
    explicit PoolObjects(IPools* pools);

    IPools* Pools = nullptr;
    std::unique_ptr<Objects::Calculation> calculation;
    DataList experimentals;  // EXPERIMENTAL and DATA objects, in script order
    DataList simulations;    // SIMULATION and DATASIMULATION objects, in script order
    DataList datas;          // every object of the two lists, in script order
};

}  // namespace Dovrakel::Objects
