/*
 * Keeps the container in a function-local static, so callers get a reference and never own it.
 */
#include "foundation/Locator.h"

#include "foundation/Container.h"

namespace Plinthos::DependencyInjection {

IContainer& Locator::Container()
{
    static DependencyInjection::Container shared; // thread-safe one-time initialisation
    return shared;
}

} // namespace Plinthos::DependencyInjection
