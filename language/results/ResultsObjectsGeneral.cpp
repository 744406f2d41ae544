#include "language/results/ResultsObjectsGeneral.h"

#include <algorithm>

namespace Dovrakel::Results {

namespace {
bool IsBlank(const std::string& text)
{
    // White space of the invariant culture as far as names can hold it.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; });
}
}  // namespace

std::string ResultsObjectsGeneral::get_Name() const
{
    if (!name_ || IsBlank(*name_)) return ObjectClass;
    return *name_;
}

void ResultsObjectsGeneral::SetNullAllParameters()
{
    ParametersDecimal.reset();
    ParametersArrayDecimal.reset();
    ParametersInteger.reset();
    ParametersArrayInteger.reset();
    ParametersBoolean.reset();
    ParametersString.reset();
}

void ResultsObjectsGeneral::SetNullAllProperties()
{
    PropertiesDecimal.reset();
    PropertiesArrayDecimal.reset();
    PropertiesInteger.reset();
    PropertiesArrayInteger.reset();
    PropertiesBoolean.reset();
    PropertiesString.reset();
}

}  // namespace Dovrakel::Results
