#pragma once
// The telemetry connection string: ";"-separated key=value pairs, keys
// compared without case. The instrumentation key and the ingestion endpoint
// are required; the other keys are accepted and not used. The endpoint must
// be an address the transport policy allows (https; plain http only to the
// loopback address, where the policy says so).
//
// The string is treated as a secret: no error message repeats it.

#include "update/HttpClient.h"

#include <stdexcept>
#include <string>

namespace Plinthos {

class TelemetryConnectionError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct TelemetryConnection
{
    std::string instrumentationKey;
    std::string ingestionEndpoint; // ends with "/"

    // Throws TelemetryConnectionError for a string that names no usable endpoint.
    static TelemetryConnection Parse(const std::string& connectionString, const HttpPolicy& policy);

    // <ingestion endpoint>v2.1/track
    std::string TrackUrl() const { return ingestionEndpoint + "v2.1/track"; }
};

} // namespace Plinthos
