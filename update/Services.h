#pragma once
// The install engine of the update client. A verified zip package is
// extracted into a staging folder, checked, and moved into its target as one
// unit: the target's old top-level entries are renamed aside as
// "<name>.update.bak" and come back on any failure, and are deleted only
// once every new entry is in place. Beside it: the platform number, the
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

class Services
{
public:
    static constexpr const char* BackupSuffix = ".update.bak";
    static const std::vector<std::string>& ReservedNames();

    using Pairs = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;
    using Paths = std::vector<std::filesystem::path>;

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

    static void BackupExistingTopLevel(const std::filesystem::path& target, const std::vector<std::string>& keptNames,
                                       const std::filesystem::path& repository, Pairs& fileBackups,
                                       Pairs& directoryBackups, IFileOperations& files);

    static void MoveStagingIntoFolder(const std::filesystem::path& staging, const std::filesystem::path& target,
                                      Paths& installedFiles, Paths& installedDirectories, IFileOperations& files);

    static void Rollback(const Paths& installedFiles, const Paths& installedDirectories, const Pairs& fileBackups,
                         const Pairs& directoryBackups, const std::filesystem::path& staging, IFileOperations& files);

    // A backup whose original is missing is the only copy: it is put back.
    // The others are deleted, so that this install can use their names.
    static void CleanLeftoverBackups(const std::filesystem::path& folder, IFileOperations& files);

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

} // namespace AutoUpdaterModel
