#pragma once
// The install engine of the update client. A verified zip package is
// extracted into a staging folder beside its target (".<target>.staging-"
// and a random name), checked, given the entries of the target that stay,
// its modes and a flush to disk, and then swapped with the target in one
// rename: at every instant the target holds either the whole old or the
// whole new tree. The old tree, now under the staging name, is deleted
// last. A live install holds a lock on its staging folder; whatever an
// install that was broken off left beside the target is removed by the
// next one (or by the program's start). Beside it: the platform number, the
// start description of a program and execute permission.
//
// Failures are message texts (absent on success). Progress goes to the
// given writer, coloured only on a terminal.

#include "foundation/ITextWriter.h"
#include "update/FileOperations.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace AutoUpdaterModel {

// What starts a program: never a shell command line. The argument text is
// only for the log.
struct AppStartInfo
{
    std::string program;
    std::vector<std::string> arguments;
    std::string argumentText;
};

struct ExtractLimits
{
    std::size_t maxEntries = 10'000;
    std::uint64_t maxExpandedBytes = 512ull << 20;
};

// One install's settings beyond the package and its target.
struct InstallOptions
{
    int platform = 1;
    std::vector<std::string> keptNames;  // top-level entries of the target that stay as they are
    std::string executableName;          // the installed program that must end executable; empty: none
    std::vector<std::string> notInstalled; // top-level files of the package that stay out of the target
    ExtractLimits limits;
};

class HeldPath;

class Services
{
public:
    static constexpr const char* BackupSuffix = ".update.bak";
    static const std::vector<std::string>& ReservedNames();

    // Installs the package (its verified bytes; its path is only named in
    // messages and deleted at the end) into the install folder.
    static std::optional<std::string> ReplaceFiles(const std::string& installFolder, const std::string& packagePath,
                                                   const std::string& packageBytes,
                                                   const std::string& repositoryFolder, const InstallOptions& options,
                                                   Plinthos::ITextWriter& out,
                                                   IFileOperations& files = SystemFileOperations());

    static std::optional<std::string> AtomicReplace(const std::string& packagePath, const std::string& packageBytes,
                                                    const std::filesystem::path& target,
                                                    const std::filesystem::path& repository,
                                                    const InstallOptions& options, Plinthos::ITextWriter& out,
                                                    IFileOperations& files = SystemFileOperations());

    // Entries named in notInstalled (top-level files) are read and checked
    // like the others but not written.
    static std::optional<std::string> SafeExtract(const std::string& packagePath, const std::string& packageBytes,
                                                  const std::filesystem::path& destination,
                                                  const ExtractLimits& limits = {},
                                                  const std::vector<std::string>& notInstalled = {});

    static std::optional<std::string> ValidateStaging(const std::filesystem::path& staging);

    // Removes what an install into the target that was broken off left
    // behind: staging folders beside it that no live install holds, and the
    // ".update.bak" entries of the former, entry by entry, install (a backup
    // whose original is missing is put back). Never fails.
    static void RecoverInterruptedInstall(const std::filesystem::path& target,
                                          IFileOperations& files = SystemFileOperations());

    // Only the staging folders beside the target that no live install holds
    // (what the program's start clears). Never fails.
    static void RemoveStaleStaging(const std::filesystem::path& target,
                                   IFileOperations& files = SystemFileOperations());

    // A backup whose original is missing is the only copy: it is put back.
    // The others are deleted, so that this install can use their names.
    static void CleanLeftoverBackups(const std::filesystem::path& folder, IFileOperations& files);

    // The name prefix of the staging folders of an install into the target.
    static std::string StagingPrefix(const std::filesystem::path& target);

    // A new, empty download file in the repository folder (made when
    // missing), "download-" with a random name and ".zip", created with no
    // link followed and locked while the result lives, so that no other
    // install uses or removes it.
    static HeldPath NewDownload(const std::filesystem::path& repository);

    // Removes the downloads and staging folders in the repository that no
    // live install holds (those of a killed install). Never fails.
    static void RemoveStaleDownloads(const std::filesystem::path& repository,
                                     IFileOperations& files = SystemFileOperations());

    static void TryDeleteFile(const std::filesystem::path& path, IFileOperations& files);
    static void TryDeleteDirectory(const std::filesystem::path& path, IFileOperations& files);

    // 0 Windows, 1 Linux, 2 macOS, -1 any other system.
    static int CheckOS();

    static std::string AppDllPath(const std::string& folder, const std::string& applicationName);

    static AppStartInfo BuildAppStartInfo(const std::string& folder, const std::string& applicationName,
                                          int platform, const std::vector<std::string>& arguments);

    static std::optional<std::string> Permission(const std::string& path);

    // Sets the program's mode to owner read, write and execute only.
    static bool RunChmod700(const std::string& path);

    // "staging-" and 32 random lower-case hexadecimal digits.
    static std::string NewStagingName();
};

// A file or folder this process made, locked (flock) while the object
// lives; the path is not removed by the object.
class HeldPath {
public:
    HeldPath() = default;
    HeldPath(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~HeldPath();
    HeldPath(HeldPath&& other) noexcept;
    HeldPath& operator=(HeldPath&& other) noexcept;
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Whether another open of the path holds its lock. Anything that
    // cannot be opened counts as held.
    static bool IsHeld(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace AutoUpdaterModel
