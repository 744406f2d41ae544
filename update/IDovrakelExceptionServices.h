#pragma once
// The telemetry service that sends exception reports, and its offline form.

#include <exception>
#include <optional>
#include <string>

namespace Dovrakel::Update {

class IDovrakelExceptionServices
{
public:
    virtual ~IDovrakelExceptionServices() = default;
    // Sends one report synchronously; throws when the send fails.
    virtual void SendException(const std::exception_ptr& exception, const std::optional<std::string>& extraText,
                               const std::string& osVersion) = 0;
};

// SEAM: no telemetry connection is built in, so reports are dropped here
// without touching the network, until the telemetry subsystem lands.
class OfflineExceptionServices final : public IDovrakelExceptionServices
{
public:
    void SendException(const std::exception_ptr&, const std::optional<std::string>&, const std::string&) override {}
};

} // namespace Dovrakel::Update
