#pragma once
// The run flags in the program folder: "running" (present while a command
// runs) and "updating" (present while the updater replaces the program).

#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

namespace Dovrakel::Execution::Helpers {

class DovrakelRunningFlag
{
public:
    Plinthos::VuskResult Create(DovrakelExecutionContext& context);
    Plinthos::VuskResult Delete(DovrakelExecutionContext& context);
    bool IsUpdating(const DovrakelExecutionContext& context) const;
};

} // namespace Dovrakel::Execution::Helpers
