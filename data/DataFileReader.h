#pragma once
// One data file of a data object: its path, its text as last read and the
// last-write times that decide whether the file must be read again.

#include <cstdint>
#include <optional>
#include <string>

namespace Dovrakel::Objects::Data {

// A file's last-write time in ticks of 100 ns since 0001-01-01 00:00:00 UTC;
// 0, that very instant, is the zero time that no file has.
using FileTime = std::int64_t;

class DataFileReader {
public:
    // Larger files are refused unread: 2 GiB is more than any powder pattern.
    static constexpr std::uintmax_t MaximumFileBytes = std::uintmax_t{1} << 31;

    // Why the latest Process call did not take the file.
    enum class Refusal { None, Missing, NotRegularFile, TooLarge, Folder };

    // The file's text as last read; none before the first read and after a
    // failed read.
    std::optional<std::string> Text;
    // The path as the owner gives it: opened as it stands (a relative path
    // against the process's current folder).
    std::string PathFile;
    // The name as the script writes it, which the messages give; when empty they give the file
    // name of PathFile without its folder.
    std::string WrittenName;
    // The last-write time seen by the Process call before the latest one.
    FileTime PreviousWriteTime = 0;
    // The last-write time seen by the latest Process call.
    FileTime LastWriteTime = 0;
    // Set by every Process call.
    Refusal LastRefusal = Refusal::None;

    // Stores the path. The remembered times are kept for the same path and
    // forgotten for another one, so that the next Process reads the new file.
    void SetPathFile(std::string path);

    // None when the file exists (whether or not it was read again), else the
    // message "The file \"<name>\" din't find in the path" with the written
    // name (or the name without its folder); a missing file changes nothing.
    // A folder is refused with "The file \"<name>\" is a folder" (Folder). The file is read
    // through the safe text reader only when its last-write time differs from
    // the one seen by the previous call, so the first call always reads.
    // What is not a regular file (a device, a pipe; links are followed), or
    // is larger than MaximumFileBytes, is refused unread, with a message
    // naming the file and LastRefusal telling which; it changes nothing either.
    std::optional<std::string> Process();

    // The text dropped once its points are taken: a large pattern does not
    // keep its file twice. ReadTextAgain reads it back (the file has not
    // changed since, or Process would have read it) when the owner must parse
    // it again; a read that failed stays failed.
    void ReleaseText();
    void ReadTextAgain();

private:
    bool released_ = false;
};

}  // namespace Dovrakel::Objects::Data
