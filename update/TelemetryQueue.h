#pragma once
// The folder of telemetry batches not yet delivered: one file per batch,
// named by the time it was written, so that names sort oldest first. The
// folder is private to the user (0700) and every file too (0600); a file is
// written under a temporary name and renamed, so a batch is never half
// there. The limits hold at every write: files older than the age limit go,
// then the oldest until the new batch fits the count and the size.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Plinthos {

struct TelemetryQueueLimits
{
    std::size_t maxFiles = 100;
    std::uintmax_t maxBytes = 5u << 20;
    std::chrono::milliseconds maxAge = std::chrono::hours(48);
};

class TelemetryQueue
{
public:
    // <local application data>/Dovrakel/telemetry; none without that folder.
    static std::optional<std::filesystem::path> DefaultFolder();

    // The queue in the folder, made if missing; none when the folder cannot
    // be made, is a link, or belongs to another user.
    static std::optional<TelemetryQueue> Open(const std::filesystem::path& folder, TelemetryQueueLimits limits = {});

    // Stores one batch, making room first; false when it could not be
    // stored (also when it alone is larger than the size limit).
    bool Add(const std::string& batch);

    // The batch files, oldest first.
    std::vector<std::filesystem::path> Files() const;

    // The content of a batch file; none when it cannot be read.
    std::optional<std::string> Read(const std::filesystem::path& file) const;

    // Puts a new content under the same name (the batch keeps its age).
    bool Replace(const std::filesystem::path& file, const std::string& batch);

    void Remove(const std::filesystem::path& file);

    const std::filesystem::path& Folder() const { return folder_; }

private:
    TelemetryQueue(std::filesystem::path folder, TelemetryQueueLimits limits);
    void MakeRoom(std::uintmax_t incoming);
    bool WriteFile(const std::filesystem::path& file, const std::string& batch);

    std::filesystem::path folder_;
    TelemetryQueueLimits limits_;
};

} // namespace Plinthos
