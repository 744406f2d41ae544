#pragma once
// A twin of a run's data objects: the same script built again in a run state
// of its own (its own variables, phases, cells, reflection records and work
// arrays), so that whole-pattern derivatives can be computed on it on another
// thread while the run's own objects are left alone. The interpreter builds
// twins (it holds the script text); the calculation only asks for them
// through a factory.
//
// A twin runs its loops on one thread (its run state counts one), writes its
// terminal lines nowhere, reads its data files itself and writes no file.

#include <functional>
#include <memory>
#include <vector>

#include "language/IPools.h"

namespace Dovrakel::Objects::Data {

class DataXYE;

class DerivativeTwin {
public:
    virtual ~DerivativeTwin() = default;
    virtual IPools& Pools() = 0;
    // The twin's counterparts of the run's EXPERIMENTAL and DATA objects, in script order.
    virtual const std::vector<std::shared_ptr<DataXYE>>& Objects() = 0;
};

// Builds one twin; none when the build failed or reported anything.
using DerivativeTwinFactory = std::function<std::unique_ptr<DerivativeTwin>()>;

}  // namespace Dovrakel::Objects::Data
