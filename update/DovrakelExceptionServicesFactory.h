#pragma once
// Builds the telemetry service and names the operating system in the context.

#include "shell/DovrakelExecutionContext.h"
#include "update/IDovrakelExceptionServices.h"

#include <memory>

namespace Dovrakel::Update {

class DovrakelExceptionServicesFactory
{
public:
    virtual ~DovrakelExceptionServicesFactory() = default;
    virtual std::shared_ptr<IDovrakelExceptionServices> Create(Execution::DovrakelExecutionContext& context);
};

} // namespace Dovrakel::Update
