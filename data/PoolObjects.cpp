/*
 * Builds the run's one calculation from a record that is empty except for the run state's pointer.
 */
#include "data/PoolObjects.h"

namespace Dovrakel::Objects {

namespace {

ObjectFields EmptyRecord(IPools* pools)
{
    ObjectFields record;
    record.Pools = pools;
    return record;
}

}  // namespace

PoolObjects::PoolObjects(IPools* pools)
    : Pools(pools), calculation(std::make_unique<Objects::Calculation>(EmptyRecord(pools)))
{
}

}  // namespace Dovrakel::Objects
