/*
 * Turns an exception into a telemetry record and hands it to the exporter. SendException runs Send
 * at once or on another thread; Send has BuildRecord collect the context values, copies them into
 * the telemetry item and exports it under a lock. The program named in the record is the first
 * configured name found among the loaded libraries, or the main program if none matches. Dispose
 * takes the same lock, so it waits for an export in progress, and later reports of an exception
 * fail through their future.
 */
#include "update/ExceptionServicesAzure.h"

#include "foundation/Blanks.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/ExceptionText.h"
#include "foundation/Locator.h"
#include "foundation/ProgramFolder.h"
#include "foundation/TypeName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include <link.h>

namespace Plinthos {

namespace {

using DependencyInjection::ArgumentException;
using Plinthos::IsBlank;

ArgumentException NullArgument(const std::string& name)
{
    return ArgumentException("Value cannot be null. (Parameter '" + name + "')", name);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter as well: tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> LoadedLibraries()
{
    std::vector<std::string> paths;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // Entries without a name, such as the main program's own on Linux, have no file to
            // identify and are skipped.
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            // Zero asks for the next library; another value would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

} // namespace

std::string ExceptionTypeName(const std::exception_ptr& exception)
{
    const std::type_info* type = ExceptionType(exception);
    return type ? DependencyInjection::DemangledTypeName(*type) : "unknown";
}

ExceptionServicesAzure::ExceptionServicesAzure(const std::optional<std::string>& azurKey,
                                               const std::optional<std::vector<std::string>>& assembliesName,
                                               std::shared_ptr<IExceptionDetailsServices> exceptionDetails,
                                               std::shared_ptr<IHTTPServices> httpServices,
                                               TelemetryExporterOptions options)
{
    // Both arguments are checked before the container is asked for anything, so a missing one is
    // reported under its own name.
    if (!azurKey)
        throw NullArgument("azurKey");
    if (!assembliesName)
        throw NullArgument("assembliesName");
    if (!exceptionDetails)
        exceptionDetails = DependencyInjection::Locator::Container().Resolve<IExceptionDetailsServices>();
    // The second test catches a container that answers with an empty pointer.
    if (!exceptionDetails)
        throw NullArgument("exceptionDetails");
    if (!httpServices)
        httpServices = DependencyInjection::Locator::Container().Resolve<IHTTPServices>();
    if (!httpServices)
        throw NullArgument("httpServices");
    assembliesName_ = *assembliesName;
    azurKey_ = *azurKey;
    exceptionDetails_ = std::move(exceptionDetails);
    httpServices_ = std::move(httpServices);
    // Made last, from the stored string. If it throws, the construction fails and no half-built
    // service is left behind.
    exporter_ = std::make_unique<TelemetryExporter>(azurKey_, std::move(options));
}

std::future<void> ExceptionServicesAzure::SendException(const std::exception_ptr& exception, bool runAsTask,
                                                        const std::optional<std::string>& extraText,
                                                        const std::optional<std::string>& osVersion)
{
    // The task holds its own copies of the exception and texts, as the caller's references may end
    // first, but only a pointer to the service, which must outlive it. The future of std::async
    // waits in its destructor, so a caller that drops it waits for the send.
    if (runAsTask)
        return std::async(std::launch::async,
                          [this, exception, extraText, osVersion] { Send(exception, extraText, osVersion); });
    // Without a task the work is done before returning, yet an error still travels in the future,
    // so callers handle both ways alike and see it only on get().
    std::promise<void> done;
    try {
        Send(exception, extraText, osVersion);
        done.set_value();
    } catch (...) {
        done.set_exception(std::current_exception());
    }
    return done.get_future();
}

void ExceptionServicesAzure::Send(const std::exception_ptr& exception, const std::optional<std::string>& extraText,
                                  const std::optional<std::string>& osVersion)
{
    if (!exception)
        return;
    const ExceptionLogRecord record = BuildRecord(exception, extraText, osVersion);
    ExceptionTelemetry telemetry;
    telemetry.time = std::chrono::system_clock::now();
    telemetry.severityLevel = ExceptionLogRecord::Level;
    telemetry.typeName = ExceptionTypeName(record.exception);
    telemetry.message = record.formattedMessage;
    telemetry.applicationVersion = MainAssembly().version;
    telemetry.properties = record.scope;
    telemetry.categoryName = record.categoryName;

    // The record is finished before the lock is taken; only the use of the exporter has to be kept
    // apart from Dispose and other sends.
    std::lock_guard<std::mutex> guard(exportLock_);
    if (!exporter_)
        throw std::logic_error("The telemetry service has been disposed");
    exporter_->Export(ExceptionEnvelope(exporter_->Connection(), telemetry));
}

ExceptionLogRecord ExceptionServicesAzure::BuildRecord(const std::exception_ptr& exception,
                                                       const std::optional<std::string>& extraText,
                                                       const std::optional<std::string>& osVersion) const
{
    const AssemblyIdentity main = MainAssembly();
    // When no listed library is loaded, the program entries repeat the main assembly's name and
    // version. Absent texts stay in the scope as empty optionals, so the entries keep their number
    // and order.
    const AssemblyIdentity program = ResolveAssemblyName().value_or(main);
    ExceptionLogRecord record;
    record.categoryName = CategoryName;
    record.exception = exception;
    record.formattedMessage = ExceptionMessage(exception);
    record.scope = {
        {"os", osVersion},
        {"main assembly", main.name},
        {"main assembly Version", main.version},
        {"local time", LocalTimeText(std::chrono::system_clock::now())},
        {"program name", program.name},
        {"program version", program.version},
        {"extra message", extraText},
    };
    return record;
}

std::optional<AssemblyIdentity> ExceptionServicesAzure::ResolveAssemblyName() const
{
    const std::vector<std::string> libraries = LoadedLibraries();
    // The list order wins over the load order: for the names "b", "a" the library b is returned
    // even if a was loaded first.
    for (const std::string& name : assembliesName_)
        for (const std::string& path : libraries) {
            AssemblyIdentity library = LibraryIdentity(path);
            if (EqualIgnoringCase(library.name, name))
                return library;
        }
    return std::nullopt;
}

AssemblyIdentity ExceptionServicesAzure::MainAssembly()
{
    return {"Dovrakel", Plinthos::ProgramVersion()};
}

AssemblyIdentity ExceptionServicesAzure::LibraryIdentity(const std::string& path)
{
    std::error_code ignored;
    // Follows links, so "libcurl.so.4" pointing to "libcurl.so.4.8.0" yields the full version. If
    // the path cannot be resolved, the result is empty and the path is used as given.
    std::filesystem::path file = std::filesystem::canonical(path, ignored);
    std::string name = (file.empty() ? std::filesystem::path(path) : file).filename().string();
    std::string suffix;
    if (std::size_t so = name.find(".so"); so != std::string::npos) {
        suffix = name.substr(so + 3);
        name.resize(so);
    }
    // A file called just "lib.so" keeps "lib", as its name would otherwise become empty.
    if (name.starts_with("lib") && name.size() > 3)
        name.erase(0, 3);

    // ".4.8.0" gives "4.8.0"; anything but dotted numbers gives no version.
    std::vector<std::string> parts;
    bool numbers = suffix.size() > 1 && suffix[0] == '.';
    // For ".4.8.0" the parts start at 1, 3 and 5, and the next start, 7, ends the loop. The <=
    // lets a trailing dot, as in ".4.", produce an empty last part, which rejects the version.
    for (std::size_t start = 1; numbers && start <= suffix.size();) {
        std::size_t end = std::min(suffix.find('.', start), suffix.size());
        std::string part = suffix.substr(start, end - start);
        numbers = !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
        parts.push_back(part);
        start = end + 1;
    }
    if (!numbers)
        return {name, "0.0"};
    if (parts.size() == 1)
        parts.push_back("0");
    parts.resize(std::min<std::size_t>(parts.size(), 4));
    std::string version = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        version += "." + parts[i];
    return {name, version};
}

void ExceptionServicesAzure::Dispose()
{
    std::lock_guard<std::mutex> guard(exportLock_);
    // Resetting an empty pointer does nothing, so a second call is harmless.
    exporter_.reset();
}

MenssageAzureTrackTrace::MenssageAzureTrackTrace(const std::optional<std::string>& azureKey)
{
    if (!azureKey || IsBlank(*azureKey))
        throw ArgumentException("Connection string cannot be null or empty.", "azureKey");
}

} // namespace Plinthos
