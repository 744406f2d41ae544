/*
 * Gives the parameter signature of DATA and reports its blank parameters.
 */
#include "data/Data.h"

#include "language/IPools.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

const SignatureTable* Data::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::String, PropertyType::MoreOfLast}};
    return &table;
}

void Data::VerifyProcess()
{
    if (!Parameters) return;
    for (std::size_t i = 0; i < Parameters->size(); ++i) {
        const auto& p = (*Parameters)[i];
        // A null entry counts as blank; the loop goes on after a report, so two blanks give two
        // errors with zero-based indices.
        if (!p || IsBlank(p->ToString()))
            pools()->ErrorsWrite(Line(), 2410, ObjectClass(), "Parameter (index " + std::to_string(i) + ") is empty");
    }
}

}  // namespace Dovrakel::Objects::Data
