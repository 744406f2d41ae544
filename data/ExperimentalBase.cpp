#include "data/ExperimentalBase.h"

namespace Dovrakel::Objects::Data {

ExperimentalBase::ExperimentalBase(const ObjectFields& record, bool)
    : DataXYE(record.Pools)
{
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
}

}  // namespace Dovrakel::Objects::Data
