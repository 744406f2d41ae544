/*
 * Carries an envelope from Export to the service and decides which stored batches stay. When the
 * queue takes the new batch, DeliverQueue walks the stored files, Send posts each one, and
 * FromAnswer turns the answer into the outcome by which the file is kept, rewritten through
 * BatchItems or removed. The deadline is fixed once at the start of Export and handed down, so
 * each post gets only the time that earlier work left over.
 */
#include "update/TelemetryExporter.h"

#include "update/BoundedJson.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

namespace Plinthos {

namespace {

constexpr std::int64_t MaxAnswerBytes = 1 << 20;

bool IsRetryable(long status)
{
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

} // namespace

TelemetryDelivery TelemetryDelivery::FromAnswer(long status, const std::string& body)
{
    // The outcome starts as Retry, so every return below that sets none keeps the batch.
    TelemetryDelivery delivery;
    if (status == 200) {
        delivery.outcome = Outcome::Delivered;
        return delivery;
    }
    if (IsRetryable(status))
        return delivery;
    if (status != 206) {
        delivery.outcome = Outcome::Dropped;
        return delivery;
    }
    // {"itemsReceived": n, "itemsAccepted": m, "errors": [{"index": i, "statusCode": s, ...}]}:
    // the items not listed were accepted. An answer that cannot be read
    // keeps the whole batch: sending an item twice beats losing it.
    rapidjson::Document answer;
    const AutoUpdaterModel::BoundedJsonResult read = AutoUpdaterModel::ReadBoundedJson(answer, body);
    if (read.tooDeep) {
        delivery.problem = "The telemetry answer is nested too deeply";
        return delivery;
    }
    // The order matters: rapidjson requires an object for HasMember and an existing member for
    // operator[].
    if (!read.Ok() || !answer.IsObject() || !answer.HasMember("errors") || !answer["errors"].IsArray()) return delivery;
    delivery.outcome = Outcome::Partial;
    for (const rapidjson::Value& error : answer["errors"].GetArray()) {
        if (!error.IsObject() || !error.HasMember("index") || !error["index"].IsUint() || !error.HasMember("statusCode")
            || !error["statusCode"].IsInt())
            continue;
        // Listed items with a final status are left out and so not sent again: index 0 with 400
        // and index 2 with 503 give {2}.
        if (IsRetryable(error["statusCode"].GetInt()))
            delivery.retryItems.push_back(error["index"].GetUint());
    }
    // std::unique removes only neighbouring duplicates, so sorting comes first: 3, 1, 3 becomes 1,
    // 3, and no item is sent twice.
    std::sort(delivery.retryItems.begin(), delivery.retryItems.end());
    delivery.retryItems.erase(std::unique(delivery.retryItems.begin(), delivery.retryItems.end()),
                              delivery.retryItems.end());
    return delivery;
}

std::optional<std::string> BatchItems(const std::string& batch, const std::vector<std::size_t>& positions)
{
    rapidjson::Document items;
    items.Parse(batch.c_str(), batch.size());
    if (items.HasParseError() || !items.IsArray())
        return std::nullopt;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    bool any = false;
    // The positions come from the service's answer, so one past the end of the batch is skipped.
    for (std::size_t position : positions)
        if (position < items.Size()) {
            items[static_cast<rapidjson::SizeType>(position)].Accept(writer);
            any = true;
        }
    writer.EndArray();
    if (!any)
        return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize());
}

// connection_ is declared before options_ and so initialised first; in the other order Parse would
// read the policy from options already moved away.
TelemetryExporter::TelemetryExporter(const std::string& connectionString, TelemetryExporterOptions options)
    : connection_(TelemetryConnection::Parse(connectionString, options.policy)), options_(std::move(options))
{
}

void TelemetryExporter::Export(const std::string& envelope)
{
    const auto deadline = std::chrono::steady_clock::now() + options_.totalTime;
    const std::string batch = "[" + envelope + "]";
    std::optional<TelemetryQueue> queue;
    if (options_.queueFolder)
        queue = TelemetryQueue::Open(*options_.queueFolder, options_.queueLimits);
    // With no queue, or when the batch could not be stored, it is sent directly and the outcome is
    // not looked at.
    if (queue && queue->Add(batch))
        DeliverQueue(*queue, deadline);
    else
        Send(batch, deadline);
}

void TelemetryExporter::DeliverQueue(TelemetryQueue& queue, std::chrono::steady_clock::time_point deadline) const
{
    for (const std::filesystem::path& file : queue.Files()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::optional<std::string> batch = queue.Read(file);
        // A file that cannot be read as a batch is removed, or each later attempt would meet it
        // again.
        if (!batch) {
            queue.Remove(file);
            continue;
        }
        TelemetryDelivery delivery = Send(*batch, deadline);
        switch (delivery.outcome) {
        case TelemetryDelivery::Outcome::Retry:
            return;
        case TelemetryDelivery::Outcome::Partial:
            // When no item is left to retry, or the smaller batch cannot be stored, the file is
            // removed; keeping it would send the accepted items again.
            if (std::optional<std::string> kept = BatchItems(*batch, delivery.retryItems);
                kept && queue.Replace(file, *kept))
                break;
            queue.Remove(file);
            break;
        case TelemetryDelivery::Outcome::Delivered:
        case TelemetryDelivery::Outcome::Dropped:
            queue.Remove(file);
            break;
        }
    }
}

TelemetryDelivery TelemetryExporter::Send(const std::string& batch, std::chrono::steady_clock::time_point deadline) const
{
    // The cast cuts off fractions, so less than 1 ms left counts as none and the batch stays for a
    // later attempt.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return {};
    try {
        // Connecting may not outlast the budget: with 3 s allowed but 1200 ms left, the connect
        // limit is 1200 ms.
        HttpClient client(options_.policy, HttpLimits{left, MaxAnswerBytes, std::min(left, options_.connectTime)});
        HttpResponse answer = client.PostJson(connection_.TrackUrl(), batch);
        return TelemetryDelivery::FromAnswer(answer.status, answer.body);
    } catch (...) {
        // No answer (refused, timed out, broken off): the batch waits.
        return {};
    }
}

} // namespace Plinthos
