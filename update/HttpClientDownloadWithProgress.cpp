/*
 * Streams a successful response body into a local file and tells the registered handlers how far
 * it has come. StartDownload blocks in HttpClient::Get, whose head callback creates the
 * ContentStream and whose body callback fills its buffer; each full buffer is written out. At the
 * end Finish writes the rest and closes the file, whereas an error from Get leads to Abandon and
 * is then rethrown.
 */
#include "update/HttpClientDownloadWithProgress.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Plinthos {

// The destination file and the piece being filled. Pieces are counted as the
// reads of a stream of full 8192-byte buffers would be.
class HttpClientDownloadWithProgress::ContentStream
{
public:
    ContentStream(HttpClientDownloadWithProgress& owner, const HttpResponseHead& head)
        : owner_(owner), totalFileSize_(head.contentLength)
    {
        // An existing file is emptied, and the open fails when the last part of the path is a
        // symbolic link.
        fd_ = ::open(owner.destinationFilePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create " + owner.destinationFilePath_);
    }
    ~ContentStream()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;

    void Append(const char* data, std::size_t size)
    {
        while (size > 0) {
            // Of 10,000 bytes arriving at an empty buffer, 8192 are written at once and 1808 wait
            // for the next call or for Finish.
            std::size_t take = std::min(size, PieceSize - filled_);
            std::memcpy(piece_.data() + filled_, data, take);
            filled_ += take;
            data += take;
            size -= take;
            if (filled_ == PieceSize)
                WritePiece();
        }
    }

    void Finish()
    {
        if (filled_ > 0)
            WritePiece();
        // This event comes even when the last piece has just caused one: a body of 819,200 bytes
        // reports its full size twice.
        owner_.TriggerProgressChanged(totalFileSize_, bytesDownloaded_);
        if (::close(fd_) != 0) {
            // Cleared before the throw, or the destructor would close the same descriptor number
            // again.
            fd_ = -1;
            throw std::system_error(errno, std::generic_category(), "Could not write " + owner_.destinationFilePath_);
        }
        fd_ = -1;
    }

    // After a failure: the bytes received so far go to the file as well,
    // uncounted, so that the file holds all that arrived.
    void Abandon()
    {
        try {
            WriteAll(piece_.data(), filled_);
        } catch (...) {
            // The download has failed already; that error is the one reported.
        }
        filled_ = 0;
    }

private:
    void WritePiece()
    {
        WriteAll(piece_.data(), filled_);
        // Counted after the write, so that handlers hear only of bytes the file has taken.
        bytesDownloaded_ += static_cast<std::int64_t>(filled_);
        filled_ = 0;
        if (++readCount_ % 100 == 0)
            owner_.TriggerProgressChanged(totalFileSize_, bytesDownloaded_);
    }

    void WriteAll(const char* data, std::size_t left)
    {
        while (left > 0) {
            ssize_t written = ::write(fd_, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throw std::system_error(errno, std::generic_category(),
                                        "Could not write " + owner_.destinationFilePath_);
            // A write may take fewer bytes than asked for; the loop goes on with the rest.
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    HttpClientDownloadWithProgress& owner_;
    std::optional<std::int64_t> totalFileSize_;
    int fd_ = -1;
    std::array<char, PieceSize> piece_{};
    std::size_t filled_ = 0;
    std::int64_t bytesDownloaded_ = 0;
    std::int64_t readCount_ = 0;
};

HttpClientDownloadWithProgress::HttpClientDownloadWithProgress(std::string downloadUrl,
                                                               std::string destinationFilePath, HttpPolicy policy,
                                                               HttpLimits limits)
    : downloadUrl_(std::move(downloadUrl)), destinationFilePath_(std::move(destinationFilePath)),
      policy_(std::move(policy)), limits_(limits)
{
}

void HttpClientDownloadWithProgress::add_ProgressChanged(ProgressChangedHandler handler)
{
    std::lock_guard<std::mutex> guard(handlersLock_);
    handlers_.push_back(std::move(handler));
}

void HttpClientDownloadWithProgress::StartDownload()
{
    httpClient_ = std::make_unique<HttpClient>(policy_, limits_);
    std::unique_ptr<ContentStream> content;
    try {
        httpClient_->Get(
            downloadUrl_,
            [&](const HttpResponseHead& head) { content = std::make_unique<ContentStream>(*this, head); },
            [&](const char* data, std::size_t size) { content->Append(data, size); });
    } catch (...) {
        // A null content means that no file was opened: the request failed before a successful
        // head, or the open itself failed.
        if (content)
            content->Abandon();
        throw;
    }
    if (!content)
        throw HttpRequestError("The response had no body to download");
    // An empty body gets here too and leaves an empty file, since Get calls onHead even when no
    // body arrives.
    content->Finish();
}

void HttpClientDownloadWithProgress::Dispose()
{
    httpClient_.reset();
}

void HttpClientDownloadWithProgress::TriggerProgressChanged(std::optional<std::int64_t> totalFileSize,
                                                            std::int64_t totalBytesDownloaded)
{
    std::vector<ProgressChangedHandler> handlers;
    {
        // The handlers are copied under the lock and called outside it, so that one may call
        // add_ProgressChanged without a deadlock; a handler added that way is first called at the
        // next event.
        std::lock_guard<std::mutex> guard(handlersLock_);
        handlers = handlers_;
    }
    if (handlers.empty())
        return;
    // Stays empty when the response gave no length.
    std::optional<double> percentage;
    if (totalFileSize) {
        // Two decimals, ties to even (the default rounding mode of nearbyint).
        double ratio = static_cast<double>(totalBytesDownloaded) / static_cast<double>(*totalFileSize) * 100.0;
        // For 819,200 of 3,000,000 bytes the ratio is about 27.3067; times 100 and rounded it is
        // 2731, so handlers get 27.31.
        percentage = std::nearbyint(ratio * 100.0) / 100.0;
    }
    for (const ProgressChangedHandler& handler : handlers)
        handler(totalFileSize, totalBytesDownloaded, percentage);
}

} // namespace Plinthos
