/*
 * Builds the JSON envelope of one exception record, together with the time texts and the UTF-8
 * repair it relies on. ExceptionEnvelope writes in a single pass into a string buffer, so each
 * Start call needs its End call in reverse order. Texts from the record and the connection go
 * through ValidUtf8 on the way, because the rapidjson writer used here does not check encoding by
 * default. Both time texts come from one helper and differ in zone and separators.
 */
#include "update/TelemetryEnvelope.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <fmt/format.h>

namespace Plinthos {

namespace {

// The date, time and seven fractional digits, with the given separators.
std::string TimeText(std::chrono::system_clock::time_point time, bool local, char dateTime, char fraction)
{
    auto sinceEpoch = time.time_since_epoch();
    // floor rounds down before 1970 too, so the remainder is never negative: -0.25 s gives second
    // -1 and 7500000 ticks, where a plain cast would leave -0.25 s.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    // A tick is 100 ns: a remainder of 123456789 ns gives 1234567. The largest is 9999999, so
    // seven digits suffice.
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count() / 100;
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    if (local)
        ::localtime_r(&whole, &parts);
    else
        ::gmtime_r(&whole, &parts);
    return fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}{}{:07}", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, dateTime, parts.tm_hour, parts.tm_min, parts.tm_sec, fraction, ticks);
}

// The length of the well-formed UTF-8 sequence at the start of the text, 0
// when there is none (overlong forms, surrogates and code points beyond
// U+10FFFF are not well formed).
std::size_t SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read before any length test, so the text must not be empty; the loop in ValidUtf8 ensures
    // that.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, F5 and above only code points past U+10FFFF, and
    // 80 to BF only continue a sequence, so all of them give 0.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4                               ? 4
                                                                                      : 0;
    if (length == 0 || text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    // The second byte settles what the lead byte leaves open: E0 and F0 need a minimum to rule out
    // overlong forms, ED and F4 a maximum to rule out surrogates and code points that are too
    // large. ED A0 80, for instance, would be U+D800 and gives 0.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void Text(JsonWriter& writer, std::string_view text)
{
    const std::string valid = ValidUtf8(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

} // namespace

std::string UtcTimeText(std::chrono::system_clock::time_point time)
{
    return TimeText(time, false, 'T', '.') + "Z";
}

std::string LocalTimeText(std::chrono::system_clock::time_point time)
{
    return TimeText(time, true, ' ', ':');
}

std::string ValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = SequenceLength(text);
        // Only one byte is given up at a time, so a valid character right after a broken sequence
        // survives: E2 82 41 becomes two U+FFFD and then "A".
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            length = 1;
        } else {
            valid.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return valid;
}

std::string ExceptionEnvelope(const TelemetryConnection& connection, const ExceptionTelemetry& record)
{
    // The envelope name takes the key without hyphens ("ab-12" becomes "ab12"), while iKey below
    // keeps it as configured.
    std::string key;
    for (char c : connection.instrumentationKey)
        if (c != '-')
            key += c;

    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("name");
    Text(writer, "Microsoft.ApplicationInsights." + key + ".Exception");
    writer.Key("time");
    Text(writer, UtcTimeText(record.time));
    writer.Key("iKey");
    Text(writer, connection.instrumentationKey);
    writer.Key("tags");
    writer.StartObject();
    writer.Key("ai.cloud.role");
    writer.String("Dovrakel");
    writer.Key("ai.application.ver");
    Text(writer, record.applicationVersion);
    writer.EndObject();

    writer.Key("data");
    writer.StartObject();
    writer.Key("baseType");
    writer.String("ExceptionData");
    writer.Key("baseData");
    writer.StartObject();
    writer.Key("ver");
    writer.Int(2);
    writer.Key("severityLevel");
    Text(writer, record.severityLevel);
    writer.Key("exceptions");
    writer.StartArray();
    writer.StartObject();
    writer.Key("typeName");
    Text(writer, record.typeName);
    writer.Key("message");
    Text(writer, record.message);
    writer.Key("hasFullStack");
    writer.Bool(record.hasFullStack);
    writer.Key("stack");
    Text(writer, record.stack);
    writer.EndObject();
    writer.EndArray();
    writer.Key("properties");
    writer.StartObject();
    for (const auto& [name, value] : record.properties) {
        Text(writer, name);
        Text(writer, value.value_or(""));
    }
    writer.Key("CategoryName");
    Text(writer, record.categoryName);
    writer.EndObject();
    writer.EndObject(); // baseData
    writer.EndObject(); // data
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace Plinthos
