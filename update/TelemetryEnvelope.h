#pragma once
// One exception record as the telemetry service takes it: an envelope of
// the service's exception kind, written as JSON text.

#include "update/TelemetryConnection.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plinthos {

struct ExceptionTelemetry
{
    std::chrono::system_clock::time_point time;
    std::string severityLevel;
    std::string typeName;
    std::string message;
    std::string stack;
    bool hasFullStack = false;
    std::string applicationVersion;
    // Written in this order, then CategoryName; an absent value as "".
    std::vector<std::pair<std::string, std::optional<std::string>>> properties;
    std::string categoryName;
};

// The envelope of the record, one JSON object.
std::string ExceptionEnvelope(const TelemetryConnection& connection, const ExceptionTelemetry& record);

// 2024-01-31T13:05:09.1234567Z
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// 2024-01-31 13:05:09:1234567, in the local time zone.
std::string LocalTimeText(std::chrono::system_clock::time_point time);

// The text with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, so that any message or script can travel as JSON.
std::string ValidUtf8(std::string_view text);

} // namespace Plinthos
