#pragma once
// The values a build is configured with: the update endpoint, the release
// public key and the telemetry connection string, with the transport policy
// that goes with them. This is the one place that reads them; every other
// file asks here.
//
// The program takes them from the build configuration (all empty by
// default). Its test-hooks twin has the published Ed25519 test key as
// release key and reads the endpoint, the connection string and a CA file
// from DOVRAKEL_TEST_* environment variables; it alone may speak plain http,
// and only to the loopback address.

#include "update/HttpClient.h"

#include <string>

namespace Dovrakel::Update {

struct BuildSettings
{
    static std::string UpdateEndpoint();
    static std::string ReleasePublicKey();
    static std::string TelemetryConnectionString();

    // Trust anchors, loopback http: what every request of the update client
    // and the telemetry runs under.
    static Plinthos::HttpPolicy TransportPolicy();
};

} // namespace Dovrakel::Update
