#include "data/Experimental.h"

namespace Dovrakel::Objects::Data {

Experimental::Experimental(const Dovrakel::ObjectFields& record)
{
    BeforeProcessAnything();
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
}

const SignatureTable* Experimental::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::String, PropertyType::MoreOfLast}};
    return &table;
}

}  // namespace Dovrakel::Objects::Data
