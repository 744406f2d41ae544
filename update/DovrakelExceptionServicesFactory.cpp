/*
 * Assembles the telemetry service from a connection string and exporter options, and records the
 * operating system's name in the caller's context. The default constructor delegates to the other
 * one with the build's settings, so both leave the same state for Create to use.
 */
#include "update/DovrakelExceptionServicesFactory.h"

#include "foundation/SystemUtility.h"
#include "update/BuildSettings.h"
#include "update/ExceptionServicesAzure.h"

namespace Dovrakel::Update {

namespace {

Plinthos::TelemetryExporterOptions BuildOptions()
{
    Plinthos::TelemetryExporterOptions options;
    options.policy = BuildSettings::TransportPolicy();
    options.queueFolder = Plinthos::TelemetryQueue::DefaultFolder();
    return options;
}

} // namespace

DovrakelExceptionServicesFactory::DovrakelExceptionServicesFactory()
    : DovrakelExceptionServicesFactory(BuildSettings::TelemetryConnectionString(), BuildOptions())
{
}

DovrakelExceptionServicesFactory::DovrakelExceptionServicesFactory(std::string connectionString,
                                                                   Plinthos::TelemetryExporterOptions options)
    : connectionString_(std::move(connectionString)), options_(std::move(options))
{
}

bool DovrakelExceptionServicesFactory::HasConnectionString() const
{
    // A string of nothing but whitespace counts as missing, just like an empty one.
    return connectionString_.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

std::shared_ptr<Plinthos::IExceptionServices> DovrakelExceptionServicesFactory::Create(
    IExecutionContext& context)
{
    auto http = std::make_shared<Plinthos::HTTPServices>();
    Plinthos::MenssageAzureTrackTrace trace(connectionString_);
    auto details = std::make_shared<Plinthos::ExceptionDetailsServices>();
    const std::vector<std::string> names = {"Zentrop", "Interpret"};
    auto services = std::make_shared<Plinthos::ExceptionServicesAzure>(connectionString_, names, details, http, options_);
    // The system's name is only an extra: if finding it throws, the context gets an empty text and
    // the service is still returned. Errors from building the service above lie outside this block
    // and reach the caller.
    try {
        using Plinthos::SystemUtility;
        Plinthos::OperatingSystemFamily family = SystemUtility::OSCheck();
        Plinthos::WindowsVersion version = SystemUtility::WindowsVersionCheck();
        context.set_OsVersionStr(SystemUtility::SystemVersionToString(family, version).value_or(""));
    } catch (...) {
        context.set_OsVersionStr("");
    }
    return services;
}

} // namespace Dovrakel::Update
