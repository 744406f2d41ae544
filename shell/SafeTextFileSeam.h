#pragma once
// SEAM: stands in for the safe text-file service (FileServicesText) until the
// foundation's own lands; the shell's steps call only these three operations.
// Reads strip a UTF-8 byte-order mark; writes put one first and replace the
// file through a temporary file in the same folder (flushed, synced, renamed).

#include <future>
#include <optional>
#include <string>

namespace Dovrakel::Execution::Helpers {

class SafeTextFileSeam
{
public:
    SafeTextFileSeam() = delete;

    // The whole text, or nullopt when the file cannot be read.
    static std::optional<std::string> ReadTXT(const std::string& pathFile);
    static std::future<std::optional<std::string>> ReadTXTAsync(const std::string& pathFile);
    // true when written; false when the folder does not exist or the write failed.
    static bool WriteTXT(const std::string& pathFile, const std::string& parTXT);
};

} // namespace Dovrakel::Execution::Helpers
