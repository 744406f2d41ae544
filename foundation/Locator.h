#pragma once
// The one process-wide service container, created at first use and never
// replaced or cleared.

#include "foundation/IContainer.h"

namespace Plinthos::DependencyInjection {

class Locator
{
public:
    Locator() = delete;
    static IContainer& Container();
};

} // namespace Plinthos::DependencyInjection
