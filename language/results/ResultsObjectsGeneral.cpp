/*
 * Picks the name an object is shown under and drops its optional parameter or property lists. The
 * two resets are independent, and neither touches the names, class word or children.
 */
#include "language/results/ResultsObjectsGeneral.h"

#include "foundation/Blanks.h"

#include <algorithm>

namespace Dovrakel::Results {

namespace {
using Plinthos::IsBlank;
}  // namespace

std::string ResultsObjectsGeneral::get_Name() const
{
    if (!name_ || IsBlank(*name_)) return ObjectClass;
    return *name_;
}

void ResultsObjectsGeneral::SetNullAllParameters()
{
    // A reset list holds none, which is distinct from a list that exists but is empty.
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
