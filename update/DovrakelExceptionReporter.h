#pragma once
// Sends exception reports through the telemetry service, created on first use.

#include "foundation/VuskResult.h"
#include "update/DovrakelExceptionServicesFactory.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Dovrakel::Update {

class DovrakelExceptionReporter
{
public:
    explicit DovrakelExceptionReporter(std::shared_ptr<DovrakelExceptionServicesFactory> factory);

    // One synchronous report with the exception, the extra text and the
    // context's OsVersionStr; a failure to create the service is returned
    // as "Failed to send exception report", and the next report tries to
    // create it again. A failure of the send itself is not looked at.
    Plinthos::VuskResult Report(IExecutionContext& context, const std::exception_ptr& exception,
                                const std::optional<std::string>& extraText);

private:
    std::shared_ptr<DovrakelExceptionServicesFactory> factory_;
    std::shared_ptr<Plinthos::IExceptionServices> services_;
    std::mutex lock_;
};

} // namespace Dovrakel::Update
