#pragma once
// The update client: the daily question whether a newer release exists,
// and the separate updater tool, kept current from its own signed package
// and started to replace the program's files.
//
// Everything runs on the calling thread; network waits block it. Failures
// are message texts (or a result's Message), except where noted.

#include "foundation/ITextWriter.h"
#include "update/AutoUpdaterModel.h"
#include "update/HttpClient.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AutoUpdaterHelp {

using AutoUpdaterModel::UpdateCheckResult;
using AutoUpdaterModel::Version;
using AutoUpdaterModel::VersionManifest;

struct Connectivity
{
    // Whether the address answers a HEAD (or, when HEAD is refused with 405,
    // a GET of byte 0) with a status from 200 to 399 within the time-out.
    // Every error is a no, but a server certificate that could not be
    // verified, which is thrown (Plinthos::HttpRequestError).
    static bool IsEndpointReachable(const std::string& address, std::chrono::milliseconds timeout,
                                    const Plinthos::HttpPolicy& policy);
};

struct OsKey
{
    static std::string CurrentOs();   // "windows", "linux", "macos" or empty
    static std::string CurrentArch(); // "x64", "arm64" or empty
};

// Where the client works and what it says of the running program.
struct AutoUpdaterSite
{
    std::string programFolder;             // ends with "/"
    std::optional<Version> currentVersion; // of the running program
    std::string moduleName = "Dovrakel";
    int processId = 0;
    Plinthos::HttpPolicy policy;
    std::chrono::milliseconds probeTimeout{5000};
    std::shared_ptr<Plinthos::ITextWriter> out; // the install's console lines
    // The key packages must be signed with; absent: the build's release key.
    std::optional<std::vector<std::uint8_t>> releaseKey;

    // The running program, on the console, under the build's transport policy.
    static AutoUpdaterSite ForThisProgram();
};

// Replaces a file with the given bytes (no byte-order mark) through a
// temporary file in its folder; throws std::system_error on failure.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

class AutoUpdater
{
public:
    using Progress = std::function<void(int percent)>;

    static constexpr const char* FolderName = "AutoUpdater";
    static constexpr const char* RepositoryName = "Repository";
    static constexpr const char* PackageName = "autoupdater.zip";
    static constexpr const char* StampName = "LastVerificationVersion";
    static constexpr const char* ManifestFileName = "OnlineVersion.json";
    // The version and the file digests of a verified install.
    static constexpr const char* InstallRecordName = "installed-version.json";
    static const std::vector<std::string>& ExecutableBaseNames();

    explicit AutoUpdater(AutoUpdaterSite site);

    // Never throws for network, file or format failures: they are Message.
    UpdateCheckResult HasNewVersion(const std::string& manifestUrl, std::chrono::system_clock::duration interval) const;

    // The stamp's time in UTC; its last-write time when the text is no time.
    static std::chrono::system_clock::time_point ReadLastVerification(const std::string& stampPath);

    // Downloads into a temporary file of the folder (removed again) and
    // reads it; throws std::runtime_error with the reason.
    VersionManifest DownloadManifest(const std::string& manifestUrl, const std::string& folder) const;

    // Makes the updater tool at least as new as its manifest says; absent
    // when it is ready. The package's signed release record must name the
    // updater tool, the manifest's version and this platform, and the
    // install record takes the version from it. A failed package download is
    // a message (and what arrived of the package is removed); file-system
    // errors in the updater folder are thrown.
    std::optional<std::string> VerifyUpdateOfAutoUpdater(const std::string& manifestUrl,
                                                         const Progress& progress) const;

    static std::optional<std::string> GetAutoUpdaterExec(const std::string& folder, int platform);

    // Starts the updater tool (without waiting); absent when it started.
    // Without the flag a last argument "0" is added.
    std::optional<std::string> Update(const Version& newVersion, const std::string& manifestUrl,
                                      const std::optional<std::string>& installFolder, bool flag) const;

    // The version the install record names, when every file it lists still
    // has its recorded digest and the executable is one of them.
    static std::optional<Version> InstalledVersion(const std::string& updaterFolder, const std::string& executable);

    // The eight values the tool is started with (seven with the flag).
    std::vector<std::string> CommandArguments(const Version& newVersion, const std::string& manifestUrl,
                                              const std::optional<std::string>& installFolder, bool flag) const;

    std::string UpdaterFolder() const;

private:
    std::optional<std::string> InstallPackage(const AutoUpdaterModel::ArtifactInfo& artifact,
                                              const Version& version, const std::optional<Version>& installed,
                                              const std::string& updaterFolder, int platform,
                                              const Progress& progress) const;

    AutoUpdaterSite site_;
};

} // namespace AutoUpdaterHelp
