#pragma once
// The telemetry service of the program: each exception becomes one error
// record (event id 0, message "{ExceptionMessage}" filled with the
// exception's message) with seven context values, handed to the exporter,
// which delivers it to the service the connection string names.

#include "update/IExceptionServices.h"
#include "update/TelemetryEnvelope.h"
#include "update/TelemetryExporter.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plinthos {

// One error record, as it is logged.
struct ExceptionLogRecord
{
    static constexpr const char* Level = "Error";
    static constexpr int EventId = 0;
    static constexpr const char* MessageTemplate = "{ExceptionMessage}";

    std::string categoryName;
    std::string formattedMessage;
    std::exception_ptr exception;
    // The record's scope: the context values in their order.
    std::vector<std::pair<std::string, std::optional<std::string>>> scope;
};

struct AssemblyIdentity
{
    std::string name;
    std::string version; // dotted numbers, two to four parts
};

class ExceptionServicesAzure final : public IExceptionServices
{
public:
    static constexpr const char* CategoryName = "Plinthos.ExceptionServicesAzure";

    // An absent connection string or name list is an argument error naming
    // "azurKey" or "assembliesName"; an absent service is taken from the
    // shared container, and is an argument error naming "exceptionDetails"
    // or "httpServices" when it has none either. A connection string that
    // names no usable endpoint fails the construction of the exporter.
    ExceptionServicesAzure(const std::optional<std::string>& azurKey,
                           const std::optional<std::vector<std::string>>& assembliesName,
                           std::shared_ptr<IExceptionDetailsServices> exceptionDetails,
                           std::shared_ptr<IHTTPServices> httpServices, TelemetryExporterOptions options = {});

    // An absent exception sends nothing.
    std::future<void> SendException(const std::exception_ptr& exception, bool runAsTask,
                                    const std::optional<std::string>& extraText,
                                    const std::optional<std::string>& osVersion) override;

    // The first loaded component, taking the names in list order, whose
    // simple name equals the name without regard to case.
    std::optional<AssemblyIdentity> ResolveAssemblyName() const;

    // Releases the exporter; later reports end in an error.
    void Dispose();

    // The record of one report.
    ExceptionLogRecord BuildRecord(const std::exception_ptr& exception, const std::optional<std::string>& extraText,
                                   const std::optional<std::string>& osVersion) const;

    // The program itself: "Dovrakel" and its four-part version.
    static AssemblyIdentity MainAssembly();

    // The simple name and version of a loaded library file
    // ("/lib/libcurl.so.4.8.0" gives "curl", "4.8.0"); the version is
    // "0.0" when the name carries none.
    static AssemblyIdentity LibraryIdentity(const std::string& path);

private:
    void Send(const std::exception_ptr& exception, const std::optional<std::string>& extraText,
              const std::optional<std::string>& osVersion);

    std::vector<std::string> assembliesName_;
    std::string azurKey_;
    std::shared_ptr<IHTTPServices> httpServices_;
    std::shared_ptr<IExceptionDetailsServices> exceptionDetails_;
    std::unique_ptr<TelemetryExporter> exporter_;
    std::mutex exportLock_;
};

// The trace-message logger of the base library. The program makes one and
// never uses it, so it only checks its connection string.
class MenssageAzureTrackTrace
{
public:
    // A connection string that is absent, empty or white space is an
    // argument error "Connection string cannot be null or empty." naming
    // "azureKey".
    explicit MenssageAzureTrackTrace(const std::optional<std::string>& azureKey);
    void Dispose() {}
};

// The demangled name of the exception's dynamic type.
std::string ExceptionTypeName(const std::exception_ptr& exception);

} // namespace Plinthos
