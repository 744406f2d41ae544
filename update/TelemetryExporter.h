#pragma once
// Delivers exception envelopes to the telemetry service. Each envelope is
// stored in the queue as a batch of its own before anything is sent, then
// one delivery attempt takes the queue oldest first, within one time budget,
// so that a record survives a program that ends right after reporting and a
// service that cannot be reached. Without a queue there is one direct
// attempt.
//
// Each batch is POSTed as a JSON array to <ingestion endpoint>v2.1/track:
// 200 delivers it; 206 keeps only the items the answer lists as worth
// retrying; 408, 429, 500, 502-504 or no answer keep it and end the attempt
// (the next batches would meet the same); any other answer drops it, since
// sending it again cannot succeed.

#include "update/HttpClient.h"
#include "update/TelemetryConnection.h"
#include "update/TelemetryQueue.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Plinthos {

struct TelemetryExporterOptions
{
    HttpPolicy policy;
    std::optional<std::filesystem::path> queueFolder; // none: no queue
    TelemetryQueueLimits queueLimits;
    std::chrono::milliseconds connectTime = std::chrono::seconds(3);
    std::chrono::milliseconds totalTime = std::chrono::seconds(10); // for one delivery attempt
};

// What became of one POSTed batch.
struct TelemetryDelivery
{
    enum class Outcome { Delivered, Partial, Retry, Dropped };
    Outcome outcome = Outcome::Retry;
    std::vector<std::size_t> retryItems; // for Partial: positions in the batch to send again
    std::string problem;                 // a partial answer refused unread (the batch is kept whole)

    // The outcome of an answer of the service.
    static TelemetryDelivery FromAnswer(long status, const std::string& body);
};

// The items of a batch (a JSON array) at the given positions, as a batch;
// none when the batch is no JSON array or holds none of the positions.
std::optional<std::string> BatchItems(const std::string& batch, const std::vector<std::size_t>& positions);

class TelemetryExporter
{
public:
    // Throws TelemetryConnectionError for a connection string that names no
    // usable endpoint.
    TelemetryExporter(const std::string& connectionString, TelemetryExporterOptions options);

    const TelemetryConnection& Connection() const { return connection_; }

    void Export(const std::string& envelope);

private:
    TelemetryDelivery Send(const std::string& batch, std::chrono::steady_clock::time_point deadline) const;
    void DeliverQueue(TelemetryQueue& queue, std::chrono::steady_clock::time_point deadline) const;

    TelemetryConnection connection_;
    TelemetryExporterOptions options_;
};

} // namespace Plinthos
