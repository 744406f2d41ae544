/*
 * Turns a connection string into a checked TelemetryConnection. Parse splits the text at ';',
 * gathers trimmed pairs in a map under lower-case keys, then takes out the two values it needs. A
 * failed check throws before the result is returned, so a caller never holds a half-filled
 * connection.
 */
#include "update/TelemetryConnection.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Plinthos {

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

TelemetryConnection TelemetryConnection::Parse(const std::string& connectionString, const HttpPolicy& policy)
{
    std::map<std::string, std::string> values;
    // With <= a trailing ';' is harmless: "a=1;" gives "a=1", then an empty part at start 4, which
    // is skipped; start becomes 5 and the loop ends.
    for (std::size_t start = 0; start <= connectionString.size();) {
        std::size_t end = connectionString.find(';', start);
        if (end == std::string::npos)
            end = connectionString.size();
        const std::string pair = Trimmed(connectionString.substr(start, end - start));
        start = end + 1;
        if (pair.empty())
            continue;
        // Only the first '=' separates: "k=a=b" gives key k and value a=b.
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos)
            throw TelemetryConnectionError("The telemetry connection string holds a part without '='");
        const std::string key = Lower(Trimmed(pair.substr(0, equals)));
        // emplace refuses a key already present, so "A=1;a=2" throws.
        if (key.empty() || !values.emplace(key, Trimmed(pair.substr(equals + 1))).second)
            throw TelemetryConnectionError("The telemetry connection string holds an empty or repeated key");
    }

    TelemetryConnection connection;
    // operator[] yields an empty text for a missing key, so the checks below catch missing and
    // blank values alike.
    connection.instrumentationKey = values["instrumentationkey"];
    connection.ingestionEndpoint = values["ingestionendpoint"];
    if (connection.instrumentationKey.empty())
        throw TelemetryConnectionError("The telemetry connection string has no InstrumentationKey");
    if (connection.ingestionEndpoint.empty())
        throw TelemetryConnectionError("The telemetry connection string has no IngestionEndpoint");
    // TrackUrl() only appends its path, which without the slash would run into the host name.
    if (connection.ingestionEndpoint.back() != '/')
        connection.ingestionEndpoint += '/';
    if (RefuseAddress(connection.TrackUrl(), policy))
        throw TelemetryConnectionError("The telemetry ingestion endpoint is not an https address");
    return connection;
}

} // namespace Plinthos
