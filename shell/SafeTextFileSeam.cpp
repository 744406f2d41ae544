/*
 * Reads and writes whole text files as bytes. A blank path throws, while a failed read or write
 * gives nullopt or false; through ReadTXTAsync the exception surfaces only at the future's get().
 */
#include "shell/SafeTextFileSeam.h"

#include "shell/PathParts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace Dovrakel::Execution::Helpers {

std::optional<std::string> SafeTextFileSeam::ReadTXT(const std::string& pathFile)
{
    if (IsBlank(pathFile))
        throw std::invalid_argument("pathFile");
    std::FILE* file = std::fopen(pathFile.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and a partly
    // read text is dropped.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return text;
}

std::future<std::optional<std::string>> SafeTextFileSeam::ReadTXTAsync(const std::string& pathFile)
{
    // The path is captured by value, since the caller's string may be gone before the thread reads
    // it.
    return std::async(std::launch::async, [pathFile] { return ReadTXT(pathFile); });
}

bool SafeTextFileSeam::WriteTXT(const std::string& pathFile, const std::string& parTXT)
{
    if (IsBlank(pathFile))
        throw std::invalid_argument("pathFile");
    std::string folder = DirectoryPart(pathFile);
    if (!folder.empty() && !std::filesystem::is_directory(folder))
        return false;

    // mkstemp replaces the six X in place, so this string then holds the real name for the rename
    // or unlink.
    std::string temporary = pathFile + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::string content = "\xEF\xBB\xBF" + parTXT;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from written.
    for (std::size_t written = 0; ok && written < content.size();) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    // A rewritten file keeps its permissions; a new one is readable by all.
    struct stat existing {};
    // mkstemp makes the file readable by its owner only, so the mode must be set before the
    // rename.
    mode_t mode = ::stat(pathFile.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    // Each call stands left of && so that it runs even after a failure; otherwise the descriptor
    // could stay open.
    ok = ::fchmod(fd, mode) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), pathFile.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace Dovrakel::Execution::Helpers
