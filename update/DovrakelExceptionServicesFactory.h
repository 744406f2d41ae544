#pragma once
// Builds the telemetry service and names the operating system in the context.

#include "update/IExceptionServices.h"
#include "update/IExecutionContext.h"
#include "update/TelemetryExporter.h"

#include <memory>
#include <string>

namespace Dovrakel::Update {

class DovrakelExceptionServicesFactory
{
public:
    // With the build's connection string and transport, and the queue in
    // the user's local application data folder.
    DovrakelExceptionServicesFactory();
    DovrakelExceptionServicesFactory(std::string connectionString, Plinthos::TelemetryExporterOptions options);
    virtual ~DovrakelExceptionServicesFactory() = default;

    // The service; a blank connection string fails before the context's
    // OsVersionStr is set.
    virtual std::shared_ptr<Plinthos::IExceptionServices> Create(IExecutionContext& context);

    // False when there is no connection string: then no report can be sent.
    bool HasConnectionString() const;

private:
    std::string connectionString_;
    Plinthos::TelemetryExporterOptions options_;
};

} // namespace Dovrakel::Update
