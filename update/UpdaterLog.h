#pragma once
// The update client's diary: timestamped, levelled records appended to
// "updater.log" in the user's data folder, for people to read. Logging never
// disturbs its caller: every failure is swallowed, and a log that cannot be
// written is simply not written.
//
// Record: <UTC time, 7 fractional digits, Z> " [" level "] " message CR LF,
// or, with an error: ... message " | " type ", " module ": " what CR LF
// stack CR LF (C++ exceptions carry no stack, so that line is empty).
// Control characters in the message and the error's text are written out
// (PrintableText.h), so nothing a server sends can forge a record.

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace AutoUpdaterModel {

// A UTC time in the ISO 8601 round-trip form: seven fractional digits and "Z".
std::string RoundTripTime(std::chrono::system_clock::time_point time);

// One log with its own state; UpdaterLog is the process-wide one.
class UpdaterLogFile
{
public:
    static constexpr const char* DefaultFolderName = "AutoUpdater";
    static constexpr const char* FileName = "updater.log";
    static constexpr const char* RotatedSuffix = ".old";
    static constexpr long long RotationThreshold = 1'000'000;

    // Chooses "<data folder>/<program name>/updater.log", makes its folder
    // (0700; an existing one must be the user's own and is made 0700),
    // rotates an oversized file and turns logging on; any failure turns
    // logging off. Records go only into a regular file. The data folder is an absolute $XDG_DATA_HOME, else
    // $HOME/.local/share; without either there is no log.
    void Init(const std::optional<std::string>& programName);

    void Write(const std::string& level, const std::string& message, const std::exception_ptr& error = nullptr);
    void Error(const std::string& message, const std::exception_ptr& error = nullptr);

    // Moves a file longer than the threshold to the path followed by ".old".
    static void RotateIfLarge(const std::string& path);

    // The current log file; empty while logging is off.
    std::string Path() const;

private:
    mutable std::mutex pathLock_;
    std::string path_;
    std::mutex logLock_;
};

class UpdaterLog
{
public:
    static void Init(const std::optional<std::string>& programName);
    static void Write(const std::string& level, const std::string& message, const std::exception_ptr& error = nullptr);
    static void Error(const std::string& message, const std::exception_ptr& error = nullptr);
    static void RotateIfLarge(const std::string& path);

private:
    static UpdaterLogFile& Log();
};

} // namespace AutoUpdaterModel
