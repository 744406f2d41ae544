#include "foundation/FileServicesText.h"

#include "foundation/FileTextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plinthos {

namespace fs = std::filesystem;

namespace {

void RequirePath(const std::string& pathFile)
{
    const bool blank = std::all_of(pathFile.begin(), pathFile.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank)
        throw std::invalid_argument("Value cannot be null. (Parameter 'pathFile')");
}

// Errors that another attempt cannot cure: access denied, a read-only file
// system, a folder where a file was expected, an invalid argument. Everything
// else (a missing file or folder, a busy or full device, an interrupted call)
// counts as an input/output error and is tried again.
bool IsPermanent(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EISDIR || error == EINVAL;
}

// Follows symbolic links to the file they name, so that the rename replaces
// that file and not the link.
fs::path ResolveLinks(fs::path path)
{
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        const fs::path link = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

fs::path FolderOf(const fs::path& target)
{
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

constexpr std::string_view TemporaryLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t TemporaryLetterCount = 6;
constexpr std::string_view TemporaryExtension = ".tmp";

// The part of the target's name that its temporary names begin with: cut so
// that a temporary name stays within the usual 255-byte limit of a file name.
std::string TemporaryStem(const fs::path& target)
{
    return target.filename().string().substr(0, TemporaryStemLength) + '.';
}

// "<name>.<6 random letters>.tmp" beside the target.
fs::path TemporaryName(const fs::path& target)
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, TemporaryLetters.size() - 1);
    std::string name = TemporaryStem(target);
    for (std::size_t k = 0; k < TemporaryLetterCount; ++k)
        name += TemporaryLetters[pick(generator)];
    name += TemporaryExtension;
    return target.parent_path() / name;
}

// The target name that begins a name TemporaryName could have given
// ("<name>.<6 letters>.tmp"), or nullopt for any other name.
std::optional<std::string_view> TemporaryTarget(std::string_view name)
{
    const std::size_t tail = 1 + TemporaryLetterCount + TemporaryExtension.size();
    if (name.size() <= tail || !name.ends_with(TemporaryExtension))
        return std::nullopt;
    const std::size_t dot = name.size() - tail;
    if (name[dot] != '.')
        return std::nullopt;
    const std::string_view letters = name.substr(dot + 1, TemporaryLetterCount);
    if (!std::all_of(letters.begin(), letters.end(),
                     [](char c) { return TemporaryLetters.find(c) != std::string_view::npos; }))
        return std::nullopt;
    return name.substr(0, dot);
}

} // namespace

// A writer holds an exclusive lock on its temporary file until the file is
// renamed, and the lock ends with the process: a temporary whose lock can be
// taken has no writer any more. Nothing is read from it; every failure
// leaves it in place.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTarget)
{
    std::error_code ec;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec)
        return;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::optional<std::string_view> target = TemporaryTarget(name);
        if (!target || !isTarget(*target))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        const bool stale = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(entry.path().c_str(), &named) == 0 &&
                           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        if (stale)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

std::string FollowLinks(const std::string& path)
{
    return ResolveLinks(fs::path(path)).string();
}

namespace {

// Removes the stale temporaries of the target's own name.
void RemoveStaleTemporariesOf(const fs::path& target)
{
    const std::string stem = TemporaryStem(target);
    const std::string_view name = std::string_view(stem).substr(0, stem.size() - 1);
    Plinthos::RemoveStaleTemporaries(FolderOf(target).string(),
                                     [name](std::string_view candidate) { return candidate == name; });
}

// Makes the rename itself durable; a failure here does not undo the write.
void SyncFolder(const fs::path& target)
{
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file's bytes, or nullopt with the error number.
std::optional<std::string> ReadBytes(const std::string& path, int& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    if (info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

bool FileServicesText::WriteTXT(const std::string& pathFile, std::string_view parTXT) const
{
    return Write(pathFile, parTXT, LinkAtPath::Replace) == 0;
}

std::error_code FileServicesText::WriteTXTReporting(const std::string& pathFile, std::string_view parTXT,
                                                    LinkAtPath links) const
{
    const int error = Write(pathFile, parTXT, links);
    return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

// 0 when written, else the error number of the last attempt.
int FileServicesText::Write(const std::string& pathFile, std::string_view text, LinkAtPath links) const
{
    RequirePath(pathFile);
    const fs::path target = links == LinkAtPath::Follow ? ResolveLinks(fs::path(pathFile)) : fs::path(pathFile);
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return ENOENT; // nothing is created
    RemoveStaleTemporariesOf(target);
    for (int attempt = 1;; ++attempt) {
        const int error = WriteAttempt(target.string(), text);
        if (error == 0)
            return 0;
        if (IsPermanent(error) || attempt >= WriteRetries.attempts)
            return error;
        Pause(WriteRetries.pause);
    }
}

// One attempt: the byte-order mark and the text into a new temporary file,
// flushed to disk, then renamed over the target. Returns 0 or the error
// number; on failure the temporary file is removed and the target is
// untouched. A symbolic link at the target is not looked through: the
// rename replaces the link itself.
int FileServicesText::WriteAttempt(const std::string& target, std::string_view text) const
{
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    const bool replacesFile = exists && S_ISREG(existing.st_mode);
    if (exists && S_ISDIR(existing.st_mode))
        return EISDIR;
    if (replacesFile && ::access(target.c_str(), W_OK) != 0)
        return errno; // a read-only file is not replaced

    fs::path temporary;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temporary = TemporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    // Held until the file is closed: it tells a later writer that this
    // temporary is not a stale one (RemoveStaleTemporaries).
    ::flock(fd, LOCK_EX | LOCK_NB);

    const auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };

    // The new file keeps the permissions of the file it replaces; one that
    // replaces a link gets those of a new file.
    if (replacesFile && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(errno);

    const auto writeAll = [&](std::string_view bytes) -> int {
        while (!bytes.empty()) {
            const ssize_t n = WriteSome(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                return EIO;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return 0;
    };
    if (const int error = writeAll(Utf8ByteOrderMark); error != 0)
        return fail(error);
    if (const int error = writeAll(text); error != 0)
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    SyncFolder(target);
    return 0;
}

namespace {

std::optional<std::string> TextOnly(std::optional<TextFileContent> content)
{
    if (!content)
        return std::nullopt;
    return std::move(content->Text);
}

} // namespace

std::optional<std::string> FileServicesText::ReadTXT(const std::string& pathFile) const
{
    return TextOnly(Read(pathFile, ReadRetries));
}

std::future<std::optional<std::string>> FileServicesText::ReadTXTAsync(const std::string& pathFile) const
{
    return std::async(std::launch::async,
                      [this, pathFile] { return TextOnly(Read(pathFile, ReadAsyncRetries)); });
}

std::future<std::optional<TextFileContent>> FileServicesText::ReadContentAsync(const std::string& pathFile) const
{
    return std::async(std::launch::async, [this, pathFile] { return Read(pathFile, ReadAsyncRetries); });
}

std::optional<TextFileContent> FileServicesText::Read(const std::string& pathFile, RetryPattern retries) const
{
    RequirePath(pathFile);
    for (int attempt = 1;; ++attempt) {
        int error = 0;
        if (std::optional<std::string> bytes = ReadBytes(pathFile, error)) {
            DecodedText decoded = DecodeTextFileReporting(*bytes);
            return TextFileContent{std::move(decoded.Text), std::move(*bytes), decoded.FirstReplacedLine};
        }
        if (IsPermanent(error) || attempt >= retries.attempts)
            return std::nullopt;
        Pause(retries.pause);
    }
}

ssize_t FileServicesText::WriteSome(int fd, const char* data, std::size_t size) const
{
    return ::write(fd, data, size);
}

void FileServicesText::Pause(std::chrono::milliseconds duration) const
{
    std::this_thread::sleep_for(duration);
}

} // namespace Plinthos
