/*
 * Answers each setting from one of two sets of definitions, chosen at compile time by
 * DOVRAKEL_TESTHOOKS. Both define the same four functions, so callers need no condition of their
 * own, and a setting added to one branch must be added to the other.
 */
#include "update/BuildSettings.h"

#include "BuildSettingsValues.h"

#include <cstdlib>

namespace Dovrakel::Update {

#ifdef DOVRAKEL_TESTHOOKS

namespace {

// An unset variable reads as empty text, since building a std::string from a null pointer is
// undefined. The environment is read anew on each call.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string BuildSettings::UpdateEndpoint()
{
    return Environment("DOVRAKEL_TEST_UPDATE_ENDPOINT");
}

std::string BuildSettings::ReleasePublicKey()
{
    // The public key of the published Ed25519 test vector: the tests sign
    // their packages with its (equally published) private key.
    return "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
}

std::string BuildSettings::TelemetryConnectionString()
{
    return Environment("DOVRAKEL_TEST_TELEMETRY_CONNECTION_STRING");
}

Plinthos::HttpPolicy BuildSettings::TransportPolicy()
{
    Plinthos::HttpPolicy policy;
    policy.caFile = Environment("DOVRAKEL_TEST_CA_FILE");
    policy.allowLoopbackHttp = true;
    return policy;
}

#else

std::string BuildSettings::UpdateEndpoint()
{
    return DOVRAKEL_SETTING_UPDATE_ENDPOINT;
}

std::string BuildSettings::ReleasePublicKey()
{
    return DOVRAKEL_SETTING_RELEASE_PUBKEY;
}

std::string BuildSettings::TelemetryConnectionString()
{
    return DOVRAKEL_SETTING_TELEMETRY_CONNECTION_STRING;
}

Plinthos::HttpPolicy BuildSettings::TransportPolicy()
{
    return Plinthos::HttpPolicy{};
}

#endif

} // namespace Dovrakel::Update
