/*
 * Asks a manifest whether a newer version exists, keeps a separate updater tool current in a
 * folder below the program, and starts that tool to carry out an update. HasNewVersion,
 * VerifyUpdateOfAutoUpdater and Update are its three operations; they read one shared site_ and
 * report foreseen failures as text. A manifest or package goes to a uniquely named temporary file,
 * is read or verified from there, and is then deleted. InstallPackage ends by writing a record of
 * file hashes, which InstalledVersion later recomputes to decide whether the installed tool still
 * has a known version. Update needs the tool already in place, so a successful
 * VerifyUpdateOfAutoUpdater has to come before it on a fresh program folder.
 */
#include "update/AutoUpdater.h"

#include "foundation/Blanks.h"
#include "foundation/ConsoleWriter.h"
#include "foundation/ExceptionText.h"
#include "foundation/PathParts.h"
#include "foundation/ProgramFolder.h"
#include "foundation/ScopeExit.h"
#include "update/BuildSettings.h"
#include "update/HttpClientDownloadWithProgress.h"
#include "update/PrintableText.h"
#include "update/ReleaseRecord.h"
#include "update/Services.h"
#include "update/UpdaterLog.h"
#include "update/Verifier.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Update hands it to posix_spawn so that the started
// tool gets this process's environment.
extern char** environ;

namespace AutoUpdaterHelp {

namespace fs = std::filesystem;
using AutoUpdaterModel::NetworkText;
using AutoUpdaterModel::UpdaterLog;
using Plinthos::IsBlank;
using Plinthos::JoinPath;
using Clock = std::chrono::system_clock;

namespace {

const char* const UnreachableManifest = "The manifest endpoint is not reachable. Check internet connection or firewall.";
const char* const MissingFields = "Manifest is missing required fields ('version', 'artifacts')";

// The manifest is a few hundred bytes; anything far larger is not one.
constexpr Plinthos::HttpLimits ManifestLimits{std::chrono::seconds(30), 1 << 20};
// 256 << 20 is 268,435,456 bytes. The 64-bit operand lets the limit be raised past 2 GiB without
// the shift overflowing an int.
constexpr Plinthos::HttpLimits PackageLimits{std::chrono::minutes(15), std::int64_t{256} << 20};

// A file that cannot be opened throws, so callers that can live without it must catch:
// ReadLastVerification then uses the file's time, and InstalledVersion reports no version.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "Could not open " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), "Could not read " + path);
    return bytes;
}

// A date, optionally with a time ("T" or a blank between), fractional
// seconds and a zone ("Z" or an offset); without a zone it is local time.
std::optional<Clock::time_point> ParseTime(std::string text)
{
    // Trailing white space goes first, so that the cursor reaching text.size() later means that
    // nothing is left to parse.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos)
        return std::nullopt;
    // Reads exactly the given count of digits at the cursor and moves past them only on success. A
    // shorter run, such as "5-" where two digits are due, gives nothing.
    auto number = [&](std::size_t digits) -> std::optional<int> {
        if (at + digits > text.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            char c = text[at + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        at += digits;
        return value;
    };
    // Consumes the character only if it is there, so a call can test an alternative or skip an
    // optional separator without losing the place.
    auto literal = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    std::tm parts{};
    std::optional<int> year = number(4), month, day, hour, minute, second;
    // The short circuits keep the reading order: each part is read only after the one before it
    // and its dash have matched.
    if (!year || !literal('-') || !(month = number(2)) || !literal('-') || !(day = number(2)))
        return std::nullopt;
    long long nanos = 0;
    int h = 0, m = 0, s = 0;
    // The time is optional; without it the hour, minute and second stay 0, which is midnight.
    if (literal('T') || literal(' ')) {
        if (!(hour = number(2)) || !literal(':') || !(minute = number(2)))
            return std::nullopt;
        h = *hour;
        m = *minute;
        if (literal(':')) {
            if (!(second = number(2)))
                return std::nullopt;
            s = *second;
            if (literal('.')) {
                // The first fractional digit is worth 100,000,000 ns and each later one a tenth of
                // that: ".25" gives 200,000,000 + 50,000,000. After nine digits the scale is 0, so
                // further digits are consumed but add nothing.
                long long scale = 100'000'000;
                std::size_t digits = 0;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    nanos += (text[at++] - '0') * scale;
                    scale /= 10;
                    ++digits;
                }
                if (digits == 0)
                    return std::nullopt;
            }
        }
    }
    // Checked here because mktime and timegm do not refuse values out of range but carry them
    // over: hour 25 would become 1 o'clock on the next day.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so 2024-05 is stored as 124 and 4.
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = h;
    parts.tm_min = m;
    parts.tm_sec = s;

    std::time_t whole;
    if (at == text.size()) {
        // -1 lets mktime find out whether daylight saving time applied on that date; the 0 left by
        // the initialiser would claim standard time.
        parts.tm_isdst = -1;
        whole = std::mktime(&parts);
    } else {
        long offset = 0;
        if (!literal('Z')) {
            bool ahead = literal('+');
            if (!ahead && !literal('-'))
                return std::nullopt;
            // The colon between offset hours and minutes may be absent, so "+02:00" and "+0200"
            // read the same.
            std::optional<int> offsetHours = number(2), offsetMinutes;
            literal(':');
            if (!offsetHours || !(offsetMinutes = number(2)))
                return std::nullopt;
            // Seconds ahead of UTC: "+02:00" gives 7200 and "-05:30" gives -19800.
            offset = (*offsetHours * 60L + *offsetMinutes) * 60L * (ahead ? 1 : -1);
        }
        if (at != text.size())
            return std::nullopt;
        // timegm reads the parts as UTC, so the offset is subtracted: 12:00 at +02:00 is 10:00
        // UTC.
        whole = ::timegm(&parts) - offset;
    }
    // The clock's own tick may be coarser than a nanosecond, and such a conversion needs the
    // explicit cast; it drops what does not fit.
    return Clock::from_time_t(whole) + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

std::string Sha256OfFile(const fs::path& file)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and calling it for every file is fine.
    if (sodium_init() < 0)
        throw std::runtime_error("The cryptography library could not be initialised");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "Could not open " + file.string());
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    char buffer[65536];
    // The last, short read sets the stream's fail state although it delivered bytes; the gcount
    // test keeps that tail. A file of 100,000 bytes is hashed as 65,536 and then 34,464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer),
                                  static_cast<unsigned long long>(in.gcount()));
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), "Could not read " + file.string());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // sodium_bin2hex writes two lower-case digits per byte and a closing NUL: 65 characters for a
    // 32-byte digest. The NUL is popped afterwards, as it would make comparisons with recorded
    // hashes fail.
    std::string hex(sizeof digest * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
    hex.pop_back();
    return hex;
}

// Every file of an installed tool, by its path below the updater folder;
// the package repository and the record itself are not part of the tool.
std::vector<std::string> ToolFiles(const fs::path& updaterFolder)
{
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(updaterFolder); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().lexically_relative(updaterFolder).string();
        // Only the repository directly below the updater folder is left out; a folder of that name
        // deeper down belongs to the tool. Disabling the pending recursion must happen before the
        // iterator advances, or it would already have entered the folder.
        if (it.depth() == 0 && it->is_directory() && relative == AutoUpdater::RepositoryName) {
            it.disable_recursion_pending();
            continue;
        }
        // The record cannot hold its own hash, since writing the hash would change the file.
        // Comparing the relative path still lets a file of the same name in a subfolder through.
        if (it->is_regular_file() && relative != AutoUpdater::InstallRecordName)
            files.push_back(relative);
    }
    return files;
}

// Hashes whatever is on disk at the moment of the call, so it must run after the new files are in
// place. The result has the form {"version": "1.2.0", "files": {"path": "hash"}}, which
// InstalledVersion expects.
void WriteInstallRecord(const fs::path& updaterFolder, const Version& version)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.String(version.ToString().c_str());
    writer.Key("files");
    writer.StartObject();
    for (const std::string& file : ToolFiles(updaterFolder)) {
        writer.Key(file.c_str(), static_cast<rapidjson::SizeType>(file.size()));
        writer.String(Sha256OfFile(updaterFolder / file).c_str());
    }
    writer.EndObject();
    writer.EndObject();
    WriteFileReplacing((updaterFolder / AutoUpdater::InstallRecordName).string(), buffer.GetString());
}

// The refusals every operation starts with: no address, or a system that
// has no updates. Gives the platform number otherwise.
std::optional<std::string> RefuseToStart(const std::string& address, const char* missingAddress, int& platform)
{
    if (IsBlank(address))
        return missingAddress;
    // Set only once the address has passed. The numbers are those of OsKey::CurrentOs: 0 windows,
    // 1 linux, 2 macos, and a negative one for none of them.
    platform = AutoUpdaterModel::Services::CheckOS();
    if (platform < 0)
        return "Unsupported operating system";
    return std::nullopt;
}

// Takes the error_code form because it runs from scope guards and catch blocks, where a second
// exception would end the program or hide the first. A file already gone counts as no error.
void RemoveQuietly(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Runs the downloader to the end and releases it, also when it fails.
void Download(const std::string& url, const std::string& path, const Plinthos::HttpPolicy& policy,
              Plinthos::HttpLimits limits, const Plinthos::HttpClientDownloadWithProgress::ProgressChangedHandler& onProgress)
{
    Plinthos::HttpClientDownloadWithProgress downloader(url, path, policy, limits);
    if (onProgress)
        downloader.add_ProgressChanged(onProgress);
    try {
        downloader.StartDownload();
    } catch (...) {
        // Disposed before the rethrow, and the bare throw passes on the original exception, so
        // callers get the download's own message.
        downloader.Dispose();
        throw;
    }
    downloader.Dispose();
}

} // namespace

// Writes a new file beside the target and renames it over the target, so a reader of the path
// finds either the old content or the new, and a failed write leaves the old file as it was.
void WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    // The temporary file has to share the target's folder, because rename works only within one
    // file system.
    std::string temporary = path + ".tmp-XXXXXX";
    // mkstemp fills in the X's inside the string and creates the file readable and writable by its
    // owner only; the rename carries that mode over to the target.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Could not create a file beside " + path);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    // write may take only part of the data, so the loop advances by what was written. An
    // interruption by a signal (EINTR) changes nothing and the same piece is tried again.
    while (left > 0 && error == 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the new name
    // pointing at incomplete content.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed on failure too, but a close error never replaces an earlier one,
    // which is nearer to the cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        // Uses the saved error rather than errno, which the unlink before it may have changed.
        throw std::system_error(error, std::generic_category(), "Could not write " + path);
    }
}

bool Connectivity::IsEndpointReachable(const std::string& address, std::chrono::milliseconds timeout,
                                       const Plinthos::HttpPolicy& policy)
{
    if (IsBlank(address))
        return false;
    try {
        Plinthos::HttpClient client(policy, Plinthos::HttpLimits{timeout, 0});
        long status = client.Head(address);
        // Status 405 means the server does not allow HEAD, not that it is down, so the question is
        // put again as a GET for the range 0-0, a single byte.
        if (status == 405)
            status = client.GetHeaders(address, "0-0");
        // Redirects count as reachable, as does 206, the usual answer to a range request.
        return status >= 200 && status <= 399;
    } catch (const Plinthos::HttpRequestError& e) {
        // A server that cannot prove who it is is no network that is down.
        if (e.CertificateRefused()) throw;
        return false;
    } catch (...) {
        return false;
    }
}

// The first half of the artifact key, which joins it to CurrentArch with a dash, as in
// "linux-x64". The spelling must match the manifest's keys exactly.
std::string OsKey::CurrentOs()
{
    switch (AutoUpdaterModel::Services::CheckOS()) {
    case 0:
        return "windows";
    case 1:
        return "linux";
    case 2:
        return "macos";
    default:
        return "";
    }
}

std::string OsKey::CurrentArch()
{
#if defined(__x86_64__) || defined(_M_X64)
    // Chosen when compiling, so it names the architecture this program was built for: an x64 build
    // run under emulation still asks for the x64 artifact.
    return "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#else
    return "";
#endif
}

AutoUpdaterSite AutoUpdaterSite::ForThisProgram()
{
    AutoUpdaterSite site;
    site.programFolder = Plinthos::ProgramFolder();
    // Stays empty when the program's version text does not parse; later uses therefore test it
    // before calling ToString.
    site.currentVersion = Version::TryParse(Plinthos::ProgramVersion());
    site.processId = static_cast<int>(::getpid());
    site.policy = Dovrakel::Update::BuildSettings::TransportPolicy();
    site.out = Plinthos::ConsoleOut();
    return site;
}

const std::vector<std::string>& AutoUpdater::ExecutableBaseNames()
{
    // Built once and kept until the program ends, so the reference to front() that Update holds
    // stays valid. The first name is the one installed and launched, while GetAutoUpdaterExec
    // accepts any in the list.
    static const std::vector<std::string> names = {"RazaDavaverOdodevu"};
    return names;
}

AutoUpdater::AutoUpdater(AutoUpdaterSite site) : site_(std::move(site))
{
    // InstallPackage dereferences out without a test, so a site built by hand without one gets the
    // console here.
    if (!site_.out)
        site_.out = Plinthos::ConsoleOut();
}

std::string AutoUpdater::UpdaterFolder() const
{
    return JoinPath(site_.programFolder, FolderName);
}

// A set Message means that the check could not be completed. With neither Message nor NewVersion,
// the program is up to date or the last check is younger than the interval.
UpdateCheckResult AutoUpdater::HasNewVersion(const std::string& manifestUrl, Clock::duration interval) const
{
    UpdateCheckResult result;
    int platform = -1;
    // The assignment is the test: Message is filled exactly when the start is refused, and stays
    // empty otherwise.
    if ((result.Message = RefuseToStart(manifestUrl, "manifestUrl is required", platform)))
        return result;
    try {
        UpdaterLog::Init(site_.moduleName);
        result.CurrentVersion = site_.currentVersion;
        if (!Connectivity::IsEndpointReachable(manifestUrl, site_.probeTimeout, site_.policy)) {
            UpdaterLog::Write("WARN", "HasNewVersion: manifest endpoint unreachable: " + manifestUrl);
            result.Message = UnreachableManifest;
            return result;
        }
        const std::string& folder = site_.programFolder;
        std::error_code error;
        if (IsBlank(folder) || !fs::is_directory(folder, error)) {
            result.Message = "The folder of program was not found: " + folder;
            return result;
        }

        const std::string stamp = JoinPath(folder, StampName);
        const Clock::time_point now = Clock::now();
        // With an interval of 24 hours and a stamp 3 hours old, the call ends here without
        // fetching the manifest. The endpoint has been probed by then, so an unreachable one is
        // reported even inside the interval.
        if (fs::exists(stamp, error) && now - ReadLastVerification(stamp) < interval)
            return result;
        try {
            // Written before the download, so the interval runs from this attempt whether or not
            // the manifest arrives. If the stamp cannot be written, the check still goes on.
            WriteFileReplacing(stamp, AutoUpdaterModel::RoundTripTime(now));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Could not write last-verification timestamp: %s\n", e.what());
        }

        VersionManifest manifest;
        try {
            manifest = DownloadManifest(manifestUrl, folder);
        } catch (...) {
            UpdaterLog::Error("HasNewVersion: failed to download/parse manifest", std::current_exception());
            result.Message = Plinthos::ExceptionMessage(std::current_exception());
            return result;
        }

        const std::string online = manifest.Version.value_or("");
        std::optional<Version> onlineVersion = Version::TryParse(online);
        if (!onlineVersion) {
            // Text taken from the manifest passes through NetworkText before it enters a message
            // or the log.
            result.Message = "Manifest version is not in a valid format: '" + NetworkText(online) + "'";
            return result;
        }
        const std::string minimum = manifest.MinimumVersion.value_or("");
        if (!IsBlank(minimum)) {
            // The minimum version is only handed to the caller; it plays no part in the comparison
            // below. An invalid one is logged and dropped, so it does not block the update.
            result.MinimumVersion = Version::TryParse(minimum);
            if (!result.MinimumVersion)
                UpdaterLog::Write("WARN",
                                  "HasNewVersion: ignoring invalid minimumVersion '" + NetworkText(minimum) + "'");
        }
        const bool newer = AutoUpdaterModel::IsOlder(site_.currentVersion, *onlineVersion);
        UpdaterLog::Write("INFO", "HasNewVersion: current=" + (site_.currentVersion ? site_.currentVersion->ToString() : "")
                                      + " online=" + onlineVersion->ToString() + " minimum="
                                      + (result.MinimumVersion ? result.MinimumVersion->ToString() : "none")
                                      + " hasNew=" + (newer ? "True" : "False"));
        if (newer)
            result.NewVersion = onlineVersion;
        return result;
    } catch (...) {
        // Also receives the certificate error that IsEndpointReachable rethrows, so a refused
        // certificate reaches the caller with its own text and not as an unreachable endpoint.
        result.Message = Plinthos::ExceptionMessage(std::current_exception());
        return result;
    }
}

Clock::time_point AutoUpdater::ReadLastVerification(const std::string& stampPath)
{
    try {
        if (std::optional<Clock::time_point> written = ParseTime(ReadWholeFile(stampPath)))
            return *written;
    } catch (...) {
        // An unreadable stamp falls back to its file's time.
    }
    struct stat info{};
    // With neither a readable time nor a file time, the result is the clock's epoch. That lies
    // decades back, so the interval counts as passed and the check runs.
    if (::stat(stampPath.c_str(), &info) != 0)
        return Clock::time_point{};
    return Clock::from_time_t(info.st_mtim.tv_sec)
           + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

VersionManifest AutoUpdater::DownloadManifest(const std::string& manifestUrl, const std::string& folder) const
{
    // A file of its own for every download: two processes checking at once
    // never read each other's half-written manifest.
    std::string path = JoinPath(folder, std::string(ManifestFileName) + ".XXXXXX");
    int fd = ::mkstemp(path.data());
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Could not create the manifest file in " + folder);
    ::close(fd);
    // Set up as soon as the file exists, so it is removed when the download or the parsing throws
    // as well as after success. The guard refers to path, which therefore has to be declared
    // before it.
    const Plinthos::ScopeExit removeOnExit([&path] { RemoveQuietly(path); });

    Download(manifestUrl, path, site_.policy, ManifestLimits, nullptr);
    std::error_code error;
    if (!fs::exists(path, error))
        throw std::runtime_error("No manifest file was downloaded");
    VersionManifest manifest = VersionManifest::Parse(ReadWholeFile(path));
    // VerifyUpdateOfAutoUpdater dereferences Artifacts without a test and relies on this check.
    // HasNewVersion needs only the version, but a manifest without artifacts is refused for it
    // too.
    if (IsBlank(manifest.Version.value_or("")) || !manifest.Artifacts)
        throw std::runtime_error(MissingFields);
    return manifest;
}

// Returns nothing both when the installed tool is current and when a new one was installed; text
// means that the tool was not brought up to date.
std::optional<std::string> AutoUpdater::VerifyUpdateOfAutoUpdater(const std::string& manifestUrl,
                                                                  const Progress& progress) const
{
    int platform = -1;
    if (std::optional<std::string> refused = RefuseToStart(manifestUrl, "manifestUrlAutoUpdater is required", platform))
        return refused;
    UpdaterLog::Init(site_.moduleName);
    if (!Connectivity::IsEndpointReachable(manifestUrl, site_.probeTimeout, site_.policy)) {
        UpdaterLog::Write("WARN", "VerifyUpdateOfAutoUpdater: manifest endpoint unreachable: " + manifestUrl);
        return "The AutoUpdater manifest endpoint is not reachable. Check internet connection or firewall.";
    }
    const std::string updaterFolder = UpdaterFolder();

    VersionManifest manifest;
    try {
        // Goes to the program folder, because the updater folder may not exist before the first
        // install.
        manifest = DownloadManifest(manifestUrl, site_.programFolder);
    } catch (...) {
        return "Could not get AutoUpdater manifest online: " + Plinthos::ExceptionMessage(std::current_exception());
    }
    const std::string versionText = manifest.Version.value_or("");
    std::optional<Version> version = Version::TryParse(versionText);
    if (!version) return "AutoUpdater manifest version is not in a valid format: '" + NetworkText(versionText) + "'";
    const std::string key = OsKey::CurrentOs() + "-" + OsKey::CurrentArch();
    auto artifact = manifest.Artifacts->find(key);
    if (artifact == manifest.Artifacts->end())
        return "AutoUpdater manifest has no artifact for '" + key + "'";

    // An installed tool is replaced only by a verified package: the install
    // swaps the whole folder in one step, so an outdated tool is kept until
    // its successor is in place.
    std::optional<Version> installed;
    if (fs::is_directory(updaterFolder)) {
        // Without an executable, installed stays empty and the package is installed as if for the
        // first time, whatever else the folder holds.
        if (std::optional<std::string> executable = GetAutoUpdaterExec(updaterFolder, platform)) {
            installed = InstalledVersion(updaterFolder, *executable);
            // A tool at the manifest's version or above it ends here, before anything is
            // downloaded.
            if (!AutoUpdaterModel::IsOlder(installed, *version))
                return std::nullopt;
        }
    }
    return InstallPackage(artifact->second, *version, installed, updaterFolder, platform, progress);
}

std::optional<std::string> AutoUpdater::InstallPackage(const AutoUpdaterModel::ArtifactInfo& artifact,
                                                       const Version& version, const std::optional<Version>& installed,
                                                       const std::string& updaterFolder, int platform,
                                                       const Progress& progress) const
{
    const std::string url = artifact.Url.value_or("");
    if (IsBlank(url))
        return "no url to download AutoUpdater";
    const std::string repository = JoinPath(updaterFolder, RepositoryName);
    // A killed install's downloads go; this one gets a name of its own, so
    // that two updates at once never write into one file.
    AutoUpdaterModel::Services::RemoveStaleDownloads(repository);
    AutoUpdaterModel::HeldPath download = AutoUpdaterModel::Services::NewDownload(repository);
    const std::string package = download.Path().string();
    // Covers every way out, success included: once the files are installed, the package is not
    // kept.
    const Plinthos::ScopeExit removeOnExit([&package] { RemoveQuietly(package); });

    try {
        Download(url, package, site_.policy, PackageLimits,
                 [&progress](std::optional<std::int64_t>, std::int64_t, std::optional<double> percentage) {
                     if (!progress) return;
                     // The fraction is cut off, so 42.9 is reported as 42. An absent percentage or
                     // NaN becomes 0, since converting NaN to int is undefined.
                     progress(percentage && !std::isnan(*percentage) ? static_cast<int>(std::trunc(*percentage)) : 0);
                 });
    } catch (...) {
        // What arrived is of no use: the next try downloads it all again.
        RemoveQuietly(package);
        UpdaterLog::Error("AutoUpdater package download failed", std::current_exception());
        return "The AutoUpdater package could not be downloaded: " +
               Plinthos::ExceptionMessage(std::current_exception());
    }

    // Handed to the verifier, then used for the release check and for reading the packaged
    // version, so these look at the same bytes that were verified instead of opening the file
    // again.
    std::string bytes;
    const std::string sha256 = artifact.Sha256.value_or(""), signature = artifact.Signature.value_or("");
    std::optional<std::string> refused =
        site_.releaseKey
            ? AutoUpdaterModel::Verifier::VerifyWithKey(package, sha256, signature, *site_.releaseKey, &bytes)
            : AutoUpdaterModel::Verifier::Verify(package, sha256, signature, &bytes);
    // The manifest is not signed: what the package is, its signed release
    // record says, and that must be what the manifest announced.
    if (!refused)
        refused = AutoUpdaterModel::RefuseRelease(bytes, AutoUpdaterModel::ReleaseRecord::ToolProduct, version,
                                                  installed, OsKey::CurrentOs() + "-" + OsKey::CurrentArch());
    if (refused) {
        UpdaterLog::Write("ERROR", "AutoUpdater package verification failed: " + *refused);
        RemoveQuietly(package);
        return "AutoUpdater package verification failed: " + *refused;
    }
    UpdaterLog::Write("INFO", "AutoUpdater package verification passed");

    AutoUpdaterModel::InstallOptions options;
    options.platform = platform;
    options.executableName = ExecutableBaseNames().front() + (platform == 0 ? ".exe" : "");
    // The release record describes the package and is not part of the tool, so it is kept out of
    // the installed files.
    options.notInstalled = {AutoUpdaterModel::ReleaseRecord::FileName};
    if (std::optional<std::string> failed =
            AutoUpdaterModel::Services::ReplaceFiles(updaterFolder, package, bytes, repository, options, *site_.out)) {
        UpdaterLog::Write("ERROR", "AutoUpdater install failed: " + *failed);
        return failed;
    }
    // The version of the verified package, which the check above made the
    // manifest's: a manifest's claim alone is never recorded.
    const Version packaged = AutoUpdaterModel::ReleaseRecord::FromPackage(bytes).version;
    // Runs only after ReplaceFiles has succeeded, because it hashes the files now in the folder;
    // any earlier, it would tie the new version to the old files.
    WriteInstallRecord(updaterFolder, packaged);
    UpdaterLog::Write("INFO", "AutoUpdater updated to " + packaged.ToString());
    return std::nullopt;
}

// Gives the first listed name that exists as a regular file. A lookup error counts as absent, so
// callers get an empty result and no exception.
std::optional<std::string> AutoUpdater::GetAutoUpdaterExec(const std::string& folder, int platform)
{
    for (const std::string& name : ExecutableBaseNames()) {
        std::string candidate = JoinPath(folder, name + (platform == 0 ? ".exe" : ""));
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

// Believes the recorded version only while every file in the record still has its recorded hash. A
// changed or deleted file gives no version, and VerifyUpdateOfAutoUpdater passes that on to its
// comparison in place of a number.
std::optional<Version> AutoUpdater::InstalledVersion(const std::string& updaterFolder, const std::string& executable)
{
    try {
        const fs::path folder(updaterFolder);
        rapidjson::Document record;
        std::string text = ReadWholeFile((folder / InstallRecordName).string());
        record.Parse(text.data(), text.size());
        // The order matters: rapidjson's operator[] asserts that the member exists, so HasMember
        // has to come first, and IsObject before that.
        if (record.HasParseError() || !record.IsObject() || !record.HasMember("version")
            || !record["version"].IsString() || !record.HasMember("files") || !record["files"].IsObject())
            return std::nullopt;
        const std::string named = fs::path(executable).lexically_relative(folder).string();
        bool executableListed = false;
        for (const auto& file : record["files"].GetObject()) {
            if (!file.value.IsString())
                return std::nullopt;
            std::string name(file.name.GetString(), file.name.GetStringLength());
            // A listed file that is gone makes Sha256OfFile throw, which the catch below turns
            // into the same answer as a wrong hash.
            if (Sha256OfFile(folder / name) != file.value.GetString())
                return std::nullopt;
            executableListed = executableListed || name == named;
        }
        // Without this, a record with an empty file list would pass with nothing hashed, or one
        // could vouch for a version without covering the program to be started.
        if (!executableListed)
            return std::nullopt;
        return Version::TryParse(record["version"].GetString());
    } catch (...) {
        // A missing, unreadable or damaged record: no readable version.
        return std::nullopt;
    }
}

std::vector<std::string> AutoUpdater::CommandArguments(const Version& newVersion, const std::string& manifestUrl,
                                                       const std::optional<std::string>& installFolder,
                                                       bool flag) const
{
    // The tool reads these by position, so a missing version or install folder is passed as an
    // empty string and not left out, which would shift those after it.
    std::vector<std::string> arguments = {site_.currentVersion ? site_.currentVersion->ToString() : "",
                                          newVersion.ToString(),
                                          manifestUrl,
                                          site_.programFolder,
                                          installFolder.value_or(""),
                                          site_.moduleName,
                                          std::to_string(site_.processId)};
    // Sent only when flag is false: the tool then gets eight arguments instead of seven.
    if (!flag)
        arguments.push_back("0");
    return arguments;
}

// An empty result means that the tool was started, not that the update is done; this call does not
// wait for it.
std::optional<std::string> AutoUpdater::Update(const Version& newVersion, const std::string& manifestUrl,
                                               const std::optional<std::string>& installFolder, bool flag) const
{
    int platform = -1;
    if (std::optional<std::string> refused = RefuseToStart(manifestUrl, "manifestUrl is required", platform))
        return refused;
    UpdaterLog::Init(site_.moduleName);
    const std::string updaterFolder = UpdaterFolder();
    const std::string& name = ExecutableBaseNames().front();
    // On macOS the tool is looked for as an assembly at AppDllPath, elsewhere as an executable
    // file.
    if (platform == 2) {
        std::error_code error;
        if (!fs::exists(AutoUpdaterModel::Services::AppDllPath(updaterFolder, name), error))
            return "AutoUpdater assembly not found at: " + updaterFolder;
    } else if (!GetAutoUpdaterExec(updaterFolder, platform)) {
        return "AutoUpdater executable not found at: " + updaterFolder;
    }

    AutoUpdaterModel::AppStartInfo start = AutoUpdaterModel::Services::BuildAppStartInfo(
        updaterFolder, name, platform, CommandArguments(newVersion, manifestUrl, installFolder, flag));
    try {
        // The program itself, with its arguments as they are: no shell, no
        // search of PATH.
        std::vector<char*> argv;
        // argv holds pointers into the strings of start, so start must stay alive and unchanged
        // until the spawn. By convention the first entry is the program itself.
        argv.push_back(start.program.data());
        for (std::string& argument : start.arguments)
            argv.push_back(argument.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself and 0 on success, so the exception is built
        // from the result and not from errno.
        if (int failed = ::posix_spawn(&pid, start.program.c_str(), nullptr, nullptr, argv.data(), environ))
            throw std::system_error(failed, std::generic_category());
        UpdaterLog::Write("INFO", "Update: launched " + name + " for " + site_.moduleName + " "
                                      + (site_.currentVersion ? site_.currentVersion->ToString() : "") + " -> "
                                      + newVersion.ToString());
        return std::nullopt;
    } catch (...) {
        UpdaterLog::Error("Failed to start AutoUpdater process", std::current_exception());
        return "Failed to start AutoUpdater process: " + Plinthos::ExceptionMessage(std::current_exception());
    }
}

} // namespace AutoUpdaterHelp
