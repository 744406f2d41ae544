#pragma once
// The telemetry service that sends exception reports, and the two services
// it is given by its maker.

#include <exception>
#include <future>
#include <optional>
#include <string>

namespace Plinthos {

class IExceptionServices
{
public:
    virtual ~IExceptionServices() = default;

    // Sends one report of the exception with the extra text and the
    // operating-system text. Run as a task, the work runs on a thread of its
    // own; otherwise it is done before the call returns. Either way an error
    // of the work ends in the returned future and never escapes the call.
    virtual std::future<void> SendException(const std::exception_ptr& exception, bool runAsTask,
                                            const std::optional<std::string>& extraText,
                                            const std::optional<std::string>& osVersion) = 0;
};

// Held by the telemetry service for its maker; it offers nothing the program
// uses.
class IHTTPServices
{
public:
    virtual ~IHTTPServices() = default;
};

class HTTPServices final : public IHTTPServices
{
};

// Held by the telemetry service for its maker; it offers nothing the program
// uses.
class IExceptionDetailsServices
{
public:
    virtual ~IExceptionDetailsServices() = default;
};

class ExceptionDetailsServices final : public IExceptionDetailsServices
{
};

} // namespace Plinthos
