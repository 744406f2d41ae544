/*
 * Decides whether a data file can be taken and whether its text must be read again. Process first
 * judges the path without opening the file, then compares its last-write time with the remembered
 * one and reads only on a difference. The owner may drop the text after use and ask for it back;
 * released_ tells a dropped text from one that was never obtained.
 */
#include "data/DataFileReader.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/FileMethods.h"

namespace Dovrakel::Objects::Data {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// Ticks from 0001-01-01 to 1970-01-01 (719162 days).
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

// The last-write time of the file, or none when it cannot be had.
std::optional<FileTime> LastWriteTimeOf(const std::filesystem::path& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(time);
    // Rounding down to whole 100 ns ticks gives the same number for the same file time, so
    // equality is enough to detect an unchanged file.
    return UnixEpochTicks + std::chrono::floor<Ticks>(system.time_since_epoch()).count();
}

// What keeps the file from being read, judged before it is opened.
DataFileReader::Refusal RefusalOf(const std::filesystem::path& path)
{
    using Refusal = DataFileReader::Refusal;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return Refusal::Missing;
    if (std::filesystem::is_directory(status)) return Refusal::Folder;
    if (!std::filesystem::is_regular_file(status)) return Refusal::NotRegularFile;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Refusal::Missing;
    // The limit itself is accepted: a file of exactly 2^31 bytes passes, one byte more is refused.
    return size > DataFileReader::MaximumFileBytes ? Refusal::TooLarge : Refusal::None;
}

}  // namespace

void DataFileReader::SetPathFile(std::string path)
{
    if (path == PathFile) return;
    // Another file: its last-write time says nothing against the former one's,
    // which the next Process would otherwise take as that file unchanged.
    PathFile = std::move(path);
    PreviousWriteTime = 0;
    // This zero makes the next Process read, since it becomes PreviousWriteTime there and differs
    // from a real file's time.
    LastWriteTime = 0;
}

std::optional<std::string> DataFileReader::Process()
{
    const std::filesystem::path path(PathFile);
    const std::string quoted = "The file \"" + (WrittenName.empty() ? path.filename().string() : WrittenName) + "\"";
    LastRefusal = RefusalOf(path);
    if (LastRefusal == Refusal::Folder) return quoted + " is a folder";
    if (LastRefusal == Refusal::NotRegularFile) return quoted + " is not a regular file";
    if (LastRefusal == Refusal::TooLarge) return quoted + " is larger than 2 GB";
    const std::optional<FileTime> time = LastRefusal == Refusal::None ? LastWriteTimeOf(path) : std::nullopt;
    if (!time) {
        // Also reached when the checks passed but the time could not be had, so LastRefusal must
        // be set here again.
        LastRefusal = Refusal::Missing;
        return quoted + " din't find in the path";
    }

    PreviousWriteTime = LastWriteTime;
    LastWriteTime = *time;
    // With times 0 then T the text is read; on the next call T equals T and Text stays as it is,
    // even if released.
    if (PreviousWriteTime != LastWriteTime) {
        Text = Plinthos::FileMethods::Services().Text()->ReadTXT(PathFile);
        released_ = false;
    }
    return std::nullopt;
}

void DataFileReader::ReleaseText()
{
    // Without a text released_ keeps its value, so a failed read is not marked as released and
    // ReadTextAgain will not retry it.
    if (!Text) return;
    Text.reset();
    released_ = true;
}

void DataFileReader::ReadTextAgain()
{
    if (!released_) return;
    Text = Plinthos::FileMethods::Services().Text()->ReadTXT(PathFile);
    released_ = false;
}

}  // namespace Dovrakel::Objects::Data
