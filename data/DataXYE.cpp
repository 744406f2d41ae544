#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

void DataXYE::InitializeProperties(IPools* pools)
{
    Pools = pools;
}

void DataXYE::Process(const ObjectFields& record)
{
    Record = record;
}

void DataXYE::Update(const ObjectFields& record)
{
    IsErrorParameters = false;
    Process(record);
}

}  // namespace Dovrakel::Objects::Data
