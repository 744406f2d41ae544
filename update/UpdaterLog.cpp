#include "update/UpdaterLog.h"

#include "foundation/Blanks.h"
#include "foundation/ExceptionText.h"
#include "foundation/TypeName.h"
#include "update/LocalDataFolder.h"
#include "update/PrintableText.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <typeinfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AutoUpdaterModel {

namespace {

using Plinthos::IsBlank;
} // namespace

std::string RoundTripTime(std::chrono::system_clock::time_point when)
{
    auto sinceEpoch = when.time_since_epoch();
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count() / 100;
    std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, ticks);
}

namespace {

std::string Timestamp()
{
    return RoundTripTime(std::chrono::system_clock::now());
}

// The file of the loaded module (library or program) that defines the type.
// Its name text is asked for rather than the type_info object, which the
// linker may have copied into the program.
std::string ModuleOf(const std::type_info& type)
{
    Dl_info info{};
    if (::dladdr(type.name(), &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
        return info.dli_fname;
    // The program itself is named as it was started; its full path is kept here.
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// "type, module: message" of the error.
std::string ErrorText(const std::exception_ptr& error)
{
    const std::type_info* type = Plinthos::ExceptionType(error);
    std::string name = type ? Plinthos::DependencyInjection::DemangledTypeName(*type) : "unknown";
    std::string module = type ? ModuleOf(*type) : "";
    return name + ", " + module + ": " + Plinthos::ExceptionMessage(error);
}

void Append(const std::string& path, const std::string& record)
{
    // Never waits for a reader (a FIFO planted there would hold every run)
    // and writes only into a plain file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    const char* data = record.data();
    std::size_t left = record.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
}

} // namespace

void UpdaterLogFile::Init(const std::optional<std::string>& programName)
{
    std::string path;
    try {
        if (std::optional<std::filesystem::path> data = Plinthos::LocalApplicationData()) {
            std::filesystem::path folder =
                *data / (programName && !IsBlank(*programName) ? *programName : DefaultFolderName);
            if (Plinthos::MakeOwnPrivateFolder(folder)) {
                path = (folder / FileName).string();
                RotateIfLarge(path);
            }
        }
    } catch (...) {
        path.clear();
    }
    std::lock_guard<std::mutex> guard(pathLock_);
    path_ = path;
}

void UpdaterLogFile::RotateIfLarge(const std::string& path)
{
    try {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= RotationThreshold)
            return;
        std::string rotated = path + RotatedSuffix;
        std::error_code ignored;
        std::filesystem::remove(rotated, ignored);
        std::filesystem::rename(path, rotated, ignored);
    } catch (...) {
        // The log then goes on growing until the next check.
    }
}

void UpdaterLogFile::Write(const std::string& level, const std::string& message, const std::exception_ptr& error)
{
    std::string path = Path();
    if (path.empty())
        return;
    try {
        // A message may carry text of a server: one record stays one line
        // (two with an error), whatever that text holds.
        std::string record = Timestamp() + " [" + level + "] " + Printable(message);
        if (error)
            record += " | " + Printable(ErrorText(error)) + "\r\n";
        record += "\r\n";
        std::lock_guard<std::mutex> guard(logLock_);
        Append(path, record);
    } catch (...) {
        // One record is missing; the update goes on.
    }
}

void UpdaterLogFile::Error(const std::string& message, const std::exception_ptr& error)
{
    Write("ERROR", message, error);
}

std::string UpdaterLogFile::Path() const
{
    std::lock_guard<std::mutex> guard(pathLock_);
    return path_;
}

UpdaterLogFile& UpdaterLog::Log()
{
    static UpdaterLogFile log;
    return log;
}

void UpdaterLog::Init(const std::optional<std::string>& programName)
{
    Log().Init(programName);
}

void UpdaterLog::Write(const std::string& level, const std::string& message, const std::exception_ptr& error)
{
    Log().Write(level, message, error);
}

void UpdaterLog::Error(const std::string& message, const std::exception_ptr& error)
{
    Log().Error(message, error);
}

void UpdaterLog::RotateIfLarge(const std::string& path)
{
    UpdaterLogFile::RotateIfLarge(path);
}

} // namespace AutoUpdaterModel
