/*
 * Keeps batches of text as files in one private folder, bounded by age, count and total size. Open
 * checks the folder and builds the queue; Add then clears space with MakeRoom before WriteFile
 * stores the new file. Files lists the names BatchStamp accepts, and Read, Replace and Remove take
 * such paths. The object holds only the folder and the limits, so each listing and each MakeRoom
 * scans the disk again.
 */
#include "update/TelemetryQueue.h"

#include "update/LocalDataFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fmt/format.h>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plinthos {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t StampDigits = 16; // microseconds since the epoch
// 16 digits, the dash, 8 hex digits and the 5 characters of ".json" make 30.
constexpr std::size_t NameLength = StampDigits + 1 + 8 + 5;
constexpr const char* TemporarySuffix = ".tmp";

std::int64_t Microseconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

// "<16 digits>-<8 hex digits>.json"; the time it was written, or none for
// any other name.
std::optional<std::int64_t> BatchStamp(const std::string& name)
{
    // The length test comes first so that name[StampDigits] and the substr call stay within the
    // string.
    if (name.size() != NameLength || name[StampDigits] != '-' || name.substr(NameLength - 5) != ".json")
        return std::nullopt;
    for (std::size_t i = 0; i < NameLength - 5; ++i)
        if (i != StampDigits && !(i < StampDigits ? std::isdigit(static_cast<unsigned char>(name[i]))
                                                  : std::isxdigit(static_cast<unsigned char>(name[i]))))
            return std::nullopt;
    // Sixteen digits are at most 9999999999999999, which fits a long long, so stoll cannot
    // overflow here.
    return std::stoll(name.substr(0, StampDigits));
}

bool IsTemporary(const std::string& name)
{
    return name.size() > 1 && name[0] == '.' && name.ends_with(TemporarySuffix);
}

// write may take only part of the bytes, so the loop advances by what was taken and tries again
// after a signal. A result of zero counts as failure, which keeps the loop from spinning; an empty
// string succeeds without a call.
bool WriteAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::optional<fs::path> TelemetryQueue::DefaultFolder()
{
    std::optional<fs::path> data = LocalApplicationData();
    if (!data)
        return std::nullopt;
    return *data / "Dovrakel" / "telemetry";
}

std::optional<TelemetryQueue> TelemetryQueue::Open(const fs::path& folder, TelemetryQueueLimits limits)
{
    if (!MakePrivateFolder(folder))
        return std::nullopt;
    struct stat info{};
    // lstat looks at the path itself, so a symbolic link fails the directory test instead of being
    // followed.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    // A folder that already existed may have other rights; the mask 07777 takes in the set-id and
    // sticky bits too.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::nullopt;
    return TelemetryQueue(folder, limits);
}

TelemetryQueue::TelemetryQueue(fs::path folder, TelemetryQueueLimits limits)
    : folder_(std::move(folder)), limits_(limits)
{
}

std::vector<fs::path> TelemetryQueue::Files() const
{
    std::vector<fs::path> files;
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the list is empty.
    // symlink_status does not follow links, so a link is not taken for a regular file.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error))
        if (entry.symlink_status(error).type() == fs::file_type::regular
            && BatchStamp(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> TelemetryQueue::Read(const fs::path& file) const
{
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> content;
    struct stat info{};
    // The size is checked before that much memory is allocated.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && static_cast<std::uintmax_t>(info.st_size) <= limits_.maxBytes) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank during the reading gives none, while an empty file gives an empty
        // string.
        if (got == bytes.size())
            content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

void TelemetryQueue::Remove(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

// Works in three steps: old temporary files, then batches past the age limit, then the oldest of
// the rest until one more file of the incoming size fits.
void TelemetryQueue::MakeRoom(std::uintmax_t incoming)
{
    const std::int64_t now = Microseconds(std::chrono::system_clock::now());
    const std::int64_t maxAge = std::chrono::duration_cast<std::chrono::microseconds>(limits_.maxAge).count();
    std::error_code error;
    // A temporary file is left only by an interrupted write; it goes once it
    // is as old as the oldest batch may be.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsTemporary(name) || entry.symlink_status(error).type() != fs::file_type::regular)
            continue;
        auto written = fs::last_write_time(entry.path(), error);
        if (!error && fs::file_time_type::clock::now() - written > limits_.maxAge)
            Remove(entry.path());
    }

    std::vector<std::pair<fs::path, std::uintmax_t>> kept;
    std::uintmax_t total = 0;
    for (const fs::path& file : Files()) {
        if (now - *BatchStamp(file.filename().string()) > maxAge) {
            Remove(file);
            continue;
        }
        std::uintmax_t size = fs::file_size(file, error);
        // A size that cannot be read counts as 0 bytes, but the file still counts towards
        // maxFiles.
        kept.emplace_back(file, error ? 0 : size);
        total += kept.back().second;
    }
    std::size_t oldest = 0;
    // The + 1 is the batch about to be written: with 100 files kept and maxFiles at 100, 101 > 100
    // removes one and leaves 99.
    while (oldest < kept.size() && (kept.size() - oldest + 1 > limits_.maxFiles || total + incoming > limits_.maxBytes)) {
        Remove(kept[oldest].first);
        total -= kept[oldest].second;
        ++oldest;
    }
}

bool TelemetryQueue::Add(const std::string& batch)
{
    // Refused before MakeRoom runs, since a batch that can never fit would otherwise empty the
    // queue for nothing.
    if (batch.size() > limits_.maxBytes || limits_.maxFiles == 0)
        return false;
    MakeRoom(batch.size());
    // The random half of the name keeps apart batches stamped with the same microsecond; rename
    // would replace a file of equal name.
    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string name = fmt::format("{:016}-{:08x}.json", Microseconds(std::chrono::system_clock::now()),
                                         static_cast<std::uint32_t>(random()));
    return WriteFile(folder_ / name, batch);
}

bool TelemetryQueue::Replace(const fs::path& file, const std::string& batch)
{
    return WriteFile(file, batch);
}

bool TelemetryQueue::WriteFile(const fs::path& file, const std::string& batch)
{
    // The temporary file lies in the same folder, so the rename stays within one file system. Its
    // leading dot and suffix are what IsTemporary looks for.
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + TemporarySuffix);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The umask can narrow the mode given to open, so fchmod sets it exactly. fsync comes before
    // the rename so that the final name does not appear ahead of the data.
    bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, batch) && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Plinthos
