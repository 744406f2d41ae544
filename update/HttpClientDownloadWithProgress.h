#pragma once
// Fetches one address into one local file and reports progress.
//
// The body is cut into 8192-byte pieces before anything is counted, so the
// progress events are the same however the transport happens to deliver the
// bytes: one event after every 100th piece and one at the end of the body.
// The file is created only once the final response (after redirects) is
// known to be a success; a failure later leaves it as far as it was written.

#include "update/HttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Plinthos {

class HttpClientDownloadWithProgress
{
public:
    // (total file size when the response has a Content-Length, body bytes
    // written so far, percentage exactly when the total is known)
    using ProgressChangedHandler = std::function<void(std::optional<std::int64_t> totalFileSize,
                                                      std::int64_t totalBytesDownloaded,
                                                      std::optional<double> progressPercentage)>;

    static constexpr std::size_t PieceSize = 8192;

    HttpClientDownloadWithProgress(std::string downloadUrl, std::string destinationFilePath, HttpPolicy policy,
                                   HttpLimits limits);

    void add_ProgressChanged(ProgressChangedHandler handler);

    // Runs the whole download on the calling thread; throws the error that
    // stopped it (HttpRequestError, or a file or handler error).
    void StartDownload();

    void Dispose();

private:
    class ContentStream;
    void TriggerProgressChanged(std::optional<std::int64_t> totalFileSize, std::int64_t totalBytesDownloaded);

    std::string downloadUrl_;
    std::string destinationFilePath_;
    HttpPolicy policy_;
    HttpLimits limits_;
    std::unique_ptr<HttpClient> httpClient_;
    std::mutex handlersLock_;
    std::vector<ProgressChangedHandler> handlers_;
};

} // namespace Plinthos
