#include "data/Simulation.h"

namespace Dovrakel::Objects::Data {

Simulation::Simulation(const Dovrakel::ObjectFields& record)
{
    BeforeProcessAnything();
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
}

}  // namespace Dovrakel::Objects::Data
