#pragma once
// Safe reading and writing of whole text files. A write goes to a temporary
// file in the same folder, is flushed to disk and then renamed over the file,
// so the file always holds either its previous or its new text. Before it
// writes, a writer removes the temporary files of the same file that earlier
// writers ended part way (a killed process) left behind; no read ever looks
// at a temporary file.
//
// A file the program names itself (a backup, a report, a chart) is never
// written through a symbolic link: in a folder that others may write into,
// a link planted under such a name would otherwise let a run overwrite any
// file of the user who runs it. The new file replaces the link, and nothing
// is created or changed where the link points. Only a file the user named
// (the script given on the command line) is rewritten through its links.

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

namespace Plinthos {

// What a write does with a symbolic link at the path it writes.
enum class LinkAtPath {
    Replace, // the new file takes the link's place; what it points to is untouched
    Follow,  // the file the links lead to is rewritten, in its own folder
};

// A text file as read: its UTF-8 text, the bytes the file held, and the line
// (from 1) of the first ill-formed sequence that became U+FFFD in the text,
// 0 when the bytes decoded without a replacement.
struct TextFileContent {
    std::string Text;
    std::string Bytes;
    std::size_t FirstReplacedLine = 0;
};

class IFileServicesText {
public:
    virtual ~IFileServicesText() = default;

    // Writes the UTF-8 byte-order mark and the text (as given, line ends
    // included) over the file, replacing a symbolic link at the path. True
    // when written; false when the folder does not exist or every attempt
    // failed, the previous file then being whole. Stale temporary files of
    // this file are removed first. A blank path throws std::invalid_argument.
    virtual bool WriteTXT(const std::string& pathFile, std::string_view parTXT) const = 0;

    // WriteTXT that says why it failed: empty when written, else the
    // system's reason (no such folder, read-only file system, no space left).
    virtual std::error_code WriteTXTReporting(const std::string& pathFile, std::string_view parTXT,
                                              LinkAtPath links) const = 0;

    // The whole text of the file as UTF-8 (a byte-order mark selects UTF-8,
    // UTF-16 or UTF-32 and is dropped), or nullopt when it cannot be read.
    // Never changes any file. A blank path throws std::invalid_argument.
    virtual std::optional<std::string> ReadTXT(const std::string& pathFile) const = 0;

    // ReadTXT on a thread of its own, with a longer retry pattern. A blank path
    // and any unexpected failure are delivered through the future. The service
    // must outlive the future.
    virtual std::future<std::optional<std::string>> ReadTXTAsync(const std::string& pathFile) const = 0;

    // ReadTXTAsync that also hands back the file's bytes and where decoding
    // replaced some of them.
    virtual std::future<std::optional<TextFileContent>> ReadContentAsync(const std::string& pathFile) const = 0;
};

class FileServicesText : public IFileServicesText {
public:
    // How often an operation is tried and how long it waits after a failed
    // attempt (input/output errors only; other errors end it at once).
    struct RetryPattern {
        int attempts;
        std::chrono::milliseconds pause;
    };
    static constexpr RetryPattern WriteRetries{3, std::chrono::milliseconds(100)};
    static constexpr RetryPattern ReadRetries{3, std::chrono::milliseconds(100)};
    static constexpr RetryPattern ReadAsyncRetries{10, std::chrono::milliseconds(200)};

    bool WriteTXT(const std::string& pathFile, std::string_view parTXT) const override;
    std::error_code WriteTXTReporting(const std::string& pathFile, std::string_view parTXT,
                                      LinkAtPath links) const override;
    std::optional<std::string> ReadTXT(const std::string& pathFile) const override;
    std::future<std::optional<std::string>> ReadTXTAsync(const std::string& pathFile) const override;
    std::future<std::optional<TextFileContent>> ReadContentAsync(const std::string& pathFile) const override;

protected:
    // Seams for tests, which override them to force failures part way through
    // a write and to skip the waits.
    // Writes up to size bytes as ::write does (count written, or -1 and errno).
    virtual ssize_t WriteSome(int fd, const char* data, std::size_t size) const;
    // Waits between two attempts.
    virtual void Pause(std::chrono::milliseconds duration) const;

private:
    std::optional<TextFileContent> Read(const std::string& pathFile, RetryPattern retries) const;
    int Write(const std::string& pathFile, std::string_view text, LinkAtPath links) const;
    int WriteAttempt(const std::string& target, std::string_view text) const;
};

// The path that a write with LinkAtPath::Follow replaces: the file at the
// end of the symbolic links at the path (the path itself when it is none).
std::string FollowLinks(const std::string& path);

// Removes from the folder the temporary files that writers ended part way (a
// killed process) left behind, for the files whose names isTarget accepts.
// isTarget sees the file name as the temporary's name begins with it, cut to
// its first TemporaryStemLength bytes. A temporary that a live writer holds
// is left alone, and so is anything that is not a regular file.
inline constexpr std::size_t TemporaryStemLength = 200;
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget);

} // namespace Plinthos
