/*
 * Turns function blocks into objects and evaluates their coefficients. FunctionConstruct looks up
 * the block's word in the factory table, then updates the object already at that position or puts
 * a new one there. PreCalcule fills `values` from the decimal parameters, and IsCalculeSkipped
 * holds until that has happened, so it has to run before a pattern is summed.
 */
#include "data/FunctionBase.h"

#include "data/FunctionFactory.h"
#include "language/IPools.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Functions {

const SignatureTable* FunctionBase::ParametersType() const
{
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::Decimal, PropertyType::MoreOfLast},
        std::vector<PropertyType>{PropertyType::String, PropertyType::Decimal, PropertyType::MoreOfLast},
    };
    return &table;
}

void FunctionBase::PreCalcule(const DataCarrier& data, const DataPoints&)
{
    VerifyBeforePreCalcule(data);
    if (!Parameters) return;
    // Counted first, then evaluated in place: a derivative evaluates the
    // coefficients once per row and side, and allocates nothing for it.
    std::size_t count = 0;
    for (const auto& parameter : *Parameters)
        if (dynamic_cast<const PropertyDecimal*>(parameter.get()) != nullptr) ++count;
    if (count == 0) return;

    // An unchanged count keeps the array, so a repeated evaluation overwrites the old numbers in
    // place.
    if (!values || values->size() != count) values.emplace(count, 0.0);
    std::size_t k = 0;
    for (const auto& parameter : *Parameters) {
        auto* decimal = dynamic_cast<PropertyDecimal*>(parameter.get());
        if (decimal == nullptr) continue;
        // A parameter without an expression stores NaN. k advances for decimals only, so a text
        // followed by 5 and 7 gives values {5, 7}.
        Math::Nodes::Node* node = decimal->get_Value();
        (*values)[k++] = node != nullptr ? node->GetValue(&data, nullptr, nullptr)
                                         : std::numeric_limits<double>::quiet_NaN();
        decimal->VerifyPreCalcule(&data, nullptr, nullptr);
    }
    VerifyPreCalcule(data);
}

bool FunctionBase::IsCalculeSkipped() const
{
    return (pools() != nullptr && pools()->get_IsCancel()) || !values || values->empty();
}

bool FunctionBase::FunctionConstruct(const Dovrakel::ObjectFields& record, FunctionList& functions,
                                     std::int32_t& count, bool parentIsExperimental)
{
    ++count;
    const FunctionKind* kind = FindFunctionKind(ToUpperAscii(record.Word.value_or("")));
    if (kind == nullptr) {
        --count;
        return false;
    }
    if (!functions) functions.emplace();
    // count already includes this block: the third function has count 3 and index 2.
    const std::size_t index = static_cast<std::size_t>(count - 1);
    if (index < functions->size()) {
        std::shared_ptr<FunctionBase>& slot = (*functions)[index];
        // The exact class is compared, so an object of a derived class is replaced as well, not
        // updated.
        if (slot && typeid(*slot) == kind->Class) {
            slot->Update(record);
            return true;
        }
    }
    std::shared_ptr<FunctionBase> made = kind->Make();
    made->IsErrorParameters = false;
    made->InitializeProperties(record.Pools);
    made->Process(record);
    made->NewUnderParent(parentIsExperimental);
    // A position past the end appends, which keeps the list free of gaps.
    if (index < functions->size())
        (*functions)[index] = std::move(made);
    else
        functions->push_back(std::move(made));
    return true;
}

}  // namespace Dovrakel::Objects::Functions
