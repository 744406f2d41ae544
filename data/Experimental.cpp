#include "data/Experimental.h"

#include <utility>

namespace Dovrakel::Objects::Data {

Experimental::Experimental(const Dovrakel::ObjectFields& record, std::shared_ptr<Atoms::IAtomServices> atomServices)
    : ExperimentalBase(std::move(atomServices))
{
    Construct(record);
}

const SignatureTable* Experimental::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::String, PropertyType::MoreOfLast}};
    return &table;
}

}  // namespace Dovrakel::Objects::Data
