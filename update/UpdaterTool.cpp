/*
 * Replaces the files of a program folder with a newer package, running as a separate tool once the
 * program has ended. Run parses the arguments and turns a returned failure text or an exception
 * into a log record, a console line and exit code 1. Install checks that the tool belongs to the
 * folder, waits for the process, marks the folder as updating and clears leftovers; InstallMarked
 * then fetches the manifest, downloads, verifies and replaces. The flag, the repository folder and
 * the download are scope objects, so they are cleaned up on each way out, in reverse order of
 * creation.
 */
#include "update/UpdaterTool.h"

#include "foundation/Blanks.h"
#include "foundation/ConsoleWriter.h"
#include "foundation/ExceptionText.h"
#include "foundation/PathParts.h"
#include "foundation/ProgramFolder.h"
#include "update/AutoUpdater.h"
#include "update/BuildSettings.h"
#include "update/HttpClientDownloadWithProgress.h"
#include "update/PrintableText.h"
#include "update/ReleaseRecord.h"
#include "update/Services.h"
#include "update/UpdaterLog.h"
#include "update/Verifier.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AutoUpdaterHelp {

namespace fs = std::filesystem;
using AutoUpdaterModel::Printable;
using AutoUpdaterModel::UpdaterLog;
using AutoUpdaterModel::Version;
using Plinthos::IsBlank;

namespace {

// The program package with everything beside the executable.
constexpr Plinthos::HttpLimits PackageLimits{std::chrono::minutes(15), std::int64_t{256} << 20};

// Accepts plain decimal digits only, since from_chars alone would also take a minus sign.
// "2147483647" passes, "2147483648" has ten digits too but fails as out of range for int. Zero is
// refused because kill would take it to mean the caller's process group.
std::optional<int> ProcessIdText(const std::string& text)
{
    int value = 0;
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// Resolves links in the part of the path that exists, so that two spellings of one folder compare
// equal. On an error it falls back to tidying the text alone.
fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// The "updating" flag, created only when no live updater tool holds the
// folder, with the tool's process id; removed when the tool is done,
// whatever happened.
class UpdatingFlag
{
public:
    UpdatingFlag(const std::string& folder, AutoUpdaterModel::IFileOperations& files)
        : path_((fs::path(folder) / UpdaterTool::UpdatingFlagName).string()), files_(files)
    {
        // At most two attempts: if the first finds a flag, its holder is checked and a stale flag
        // removed, and the second tries again. A flag found at the second attempt ends in an
        // exception.
        for (int attempt = 0;; ++attempt) {
            files_.Step("mark the folder");
            // O_EXCL makes the creation itself the lock: of two tools starting together, only one
            // can succeed.
            int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const std::string id = std::to_string(::getpid());
                // A short write counts as a failure, because a truncated number could name another
                // process.
                bool written = ::write(fd, id.data(), id.size()) == static_cast<ssize_t>(id.size());
                ::close(fd);
                // The destructor does not run when the constructor throws, so the file has to be
                // removed here.
                if (!written) {
                    ::unlink(path_.c_str());
                    throw std::runtime_error("Could not write " + path_);
                }
                return;
            }
            if (errno != EEXIST || attempt > 0)
                throw std::system_error(errno, std::generic_category(), "Could not create " + path_);
            // Passing true also deletes a flag whose holder is gone, which clears the way for the
            // second attempt.
            if (std::optional<int> holder = UpdaterTool::UpdatingProcess(folder, true))
                throw std::runtime_error("Another update holds the program folder (process " + std::to_string(*holder) +
                                         ")");
        }
    }
    ~UpdatingFlag()
    {
        // An exception leaving a destructor would end the process, so one thrown by Step is
        // swallowed and the unlink still runs.
        try {
            files_.Step("unmark the folder");
        } catch (...) {
            // The flag goes all the same.
        }
        ::unlink(path_.c_str());
    }
    // A copy would remove the flag at its own end, while the original still relies on it.
    UpdatingFlag(const UpdatingFlag&) = delete;
    UpdatingFlag& operator=(const UpdatingFlag&) = delete;

private:
    std::string path_;
    AutoUpdaterModel::IFileOperations& files_;
};

// The package repository, made when missing; a repository made here goes
// again when it is empty at the end.
class RepositoryFolder {
public:
    explicit RepositoryFolder(fs::path path) : path_(std::move(path))
    {
        std::error_code error;
        // symlink_status does not follow links, so a dangling link counts as present and is not
        // removed at the end.
        created_ = !fs::exists(fs::symlink_status(path_, error));
        // This overload throws on failure; the exception travels up to Run, which reports it.
        fs::create_directories(path_);
    }
    ~RepositoryFolder()
    {
        std::error_code ignored;
        // remove deletes a directory only when it is empty, so a repository with files in it
        // stays.
        if (created_)
            fs::remove(path_, ignored); // only when empty
    }
    RepositoryFolder(const RepositoryFolder&) = delete;
    RepositoryFolder& operator=(const RepositoryFolder&) = delete;

private:
    fs::path path_;
    bool created_ = false;
};

// The package the tool downloads, under a name of its own; it goes when
// the tool is done.
class Download {
public:
    explicit Download(const fs::path& repository) : held_(AutoUpdaterModel::Services::NewDownload(repository)) {}
    ~Download()
    {
        std::error_code ignored;
        // A file that was never written, or is already gone, is no error here.
        fs::remove(held_.Path(), ignored);
    }
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    std::string Path() const { return held_.Path().string(); }

private:
    AutoUpdaterModel::HeldPath held_;
};

// Reads at most 64 bytes, enough for a process id or a process name. regular tells the caller
// whether a plain file was found, which an empty result alone cannot show.
std::string ReadSmallFile(const std::string& path, bool& regular)
{
    regular = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO at this path; O_NOFOLLOW refuses a link.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "";
    struct stat info {};
    char buffer[64];
    ssize_t got = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        regular = true;
        got = ::read(fd, buffer, sizeof buffer);
    }
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

// Cuts the end first, then the start: " 42\n" becomes " 42" and then "42". Text made only of
// blanks is erased whole and gives an empty string.
std::string Trimmed(std::string text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    std::size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? "" : text.substr(start);
}

} // namespace

// Checks the arguments in order and stops at the first one refused, with the reason in refusal.
// The order is fixed: running version, new version, manifest address, program folder, install
// folder, program name, process id and a final "0".
std::optional<UpdaterToolArguments> UpdaterToolArguments::Parse(const std::vector<std::string>& arguments,
                                                                const Plinthos::HttpPolicy& policy,
                                                                std::string& refusal)
{
    // Sets the reason and yields the empty result in one step, so each check below can simply
    // return it.
    auto refuse = [&refusal](const std::string& why) -> std::optional<UpdaterToolArguments> {
        refusal = why;
        return std::nullopt;
    };
    if (arguments.size() != 8)
        return refuse("Expected 8 arguments, got " + std::to_string(arguments.size()));
    UpdaterToolArguments parsed;
    std::optional<Version> running = Version::TryParse(arguments[0]);
    std::optional<Version> next = Version::TryParse(arguments[1]);
    if (!running)
        return refuse("The running version is not a version: '" + arguments[0] + "'");
    if (!next)
        return refuse("The version to install is not a version: '" + arguments[1] + "'");
    parsed.runningVersion = *running;
    parsed.newVersion = *next;

    parsed.manifestUrl = arguments[2];
    if (IsBlank(parsed.manifestUrl))
        return refuse("The manifest address is empty");
    if (std::optional<std::string> refused = Plinthos::RefuseAddress(parsed.manifestUrl, policy))
        return refuse("The manifest address is refused: " + *refused);

    const std::string& folder = arguments[3];
    std::error_code error;
    if (folder.empty() || folder.front() != '/')
        return refuse("The program folder is not an absolute path: '" + folder + "'");
    if (!fs::is_directory(folder, error))
        return refuse("The program folder does not exist: '" + folder + "'");
    // "/opt/app/." normalizes to "/opt/app/", and the loop then cuts the slash to give "/opt/app".
    // Later code appends names and a slash to this form and compares its parent folder. The size
    // test keeps "/" itself from becoming empty.
    parsed.programFolder = fs::path(folder).lexically_normal().string();
    while (parsed.programFolder.size() > 1 && parsed.programFolder.back() == '/')
        parsed.programFolder.pop_back();

    if (!arguments[4].empty())
        return refuse("Only the program folder can be updated: the install folder must be empty");
    if (arguments[5] != UpdaterTool::ProgramName)
        return refuse("This tool updates " + std::string(UpdaterTool::ProgramName) + ", not '" + arguments[5] + "'");
    std::optional<int> id = ProcessIdText(arguments[6]);
    if (!id)
        return refuse("The process id is not a number: '" + arguments[6] + "'");
    parsed.processId = *id;
    if (arguments[7] != "0")
        return refuse("The last argument must be 0, not '" + arguments[7] + "'");
    return parsed;
}

UpdaterToolSite UpdaterToolSite::ForThisTool()
{
    UpdaterToolSite site;
    site.toolFolder = Plinthos::ProgramFolder();
    site.policy = Dovrakel::Update::BuildSettings::TransportPolicy();
    site.out = Plinthos::ConsoleOut();
    return site;
}

// The names given to ReplaceFiles as those to keep. The updater folder holds this running tool and
// the package repository, and the updating flag is present for the whole install, so both have to
// be listed.
const std::vector<std::string>& UpdaterTool::KeptNames()
{
    static const std::vector<std::string> names = {AutoUpdater::FolderName, UpdatingFlagName, AutoUpdater::StampName,
                                                   "needtoUpdate.txt"};
    return names;
}

UpdaterTool::UpdaterTool(UpdaterToolSite site) : site_(std::move(site))
{
    // Makes sure there is an output to write to, as the methods below use site_.out without
    // checking it.
    if (!site_.out)
        site_.out = Plinthos::ConsoleOut();
}

// Answers yes when in doubt: a process whose state cannot be read counts as running, so the
// install waits rather than replacing files under it.
bool UpdaterTool::IsProcessRunning(int processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means that it exists
    // but may not be signalled by this user.
    if (::kill(processId, 0) != 0 && errno != EPERM)
        return false;
    // An ended child stays listed until its parent collects it.
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The process name stands in parentheses and may itself contain one, so the last is the end of
    // it. In "42 (a) b) S 1" the state is two characters after that last parenthesis: S.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return true;
    char state = line[close + 2];
    // Z is a zombie and X a dead process; neither runs code any more.
    return state != 'Z' && state != 'X';
}

// Tells whether the process is this tool working on the given folder. A live process id is not
// enough, because the system reuses ids and an old flag may name an unrelated program.
bool UpdaterTool::IsUpdaterToolOf(int processId, const std::string& programFolder)
{
    const std::string toolName = AutoUpdater::ExecutableBaseNames().front();
    const std::string proc = "/proc/" + std::to_string(processId);
    std::error_code error;
    std::string exe = fs::read_symlink(proc + "/exe", error).string();
    if (error) {
        // Another user's process: its name is all there is to see.
        bool regular = false;
        // Linux cuts the name in comm to 15 characters, so the tool's name is cut alike before
        // comparing.
        return Trimmed(ReadSmallFile(proc + "/comm", regular)) == toolName.substr(0, 15);
    }
    // Linux adds this suffix to the link once the executable has been unlinked, which can happen
    // while the tool still runs.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.erase(exe.size() - deleted.size());
    const fs::path tool(exe);
    // The executable must lie at <root>/<updater folder>/<tool name>; root is then compared with
    // the program folder.
    if (tool.filename() != toolName || tool.parent_path().filename() != AutoUpdater::FolderName)
        return false;
    const fs::path root = tool.parent_path().parent_path();
    // The exe link already shows a resolved path, so the program folder has to be resolved too.
    const fs::path program = Canonical(programFolder);
    if (root == program)
        return true;
    // A tool running from a staging folder also counts: a sibling of the program folder whose name
    // begins with the staging prefix. rfind with position 0 tests just the beginning.
    return root.parent_path() == program.parent_path() &&
           root.filename().string().rfind(AutoUpdaterModel::Services::StagingPrefix(program), 0) == 0;
}

// Gives the id of the live tool that holds the folder, or none when there is no flag or it is
// stale. With removeStale a stale flag is deleted as well; without it the call changes nothing on
// disk.
std::optional<int> UpdaterTool::UpdatingProcess(const std::string& programFolder, bool removeStale)
{
    const std::string path = (fs::path(programFolder) / UpdatingFlagName).string();
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return std::nullopt;
    bool regular = false;
    std::optional<int> id = ProcessIdText(Trimmed(ReadSmallFile(path, regular)));
    // All three must hold: a plain file with a valid id, a running process, and that process being
    // the updater of this folder.
    if (regular && id && IsProcessRunning(*id) && IsUpdaterToolOf(*id, programFolder))
        return id;
    struct stat now {};
    // Another tool may have put a new flag there during the checks. If the inode or device differs
    // from the first look, the path names another file and it is left alone.
    if (removeStale && ::lstat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_dev == before.st_dev)
        ::unlink(path.c_str());
    return std::nullopt;
}

int UpdaterTool::Run(const std::vector<std::string>& arguments) const
{
    // Comes before any record, since the log drops what is written while it has no path.
    UpdaterLog::Init(std::string(ProgramName));
    std::string refusal;
    std::optional<UpdaterToolArguments> parsed = UpdaterToolArguments::Parse(arguments, site_.policy, refusal);
    if (!parsed) {
        UpdaterLog::Error("RazaDavaverOdodevu: wrong arguments: " + refusal);
        // The refusal may quote raw arguments, so it is made printable for the console; the log
        // does this for its own records.
        site_.out->WriteLine("RazaDavaverOdodevu: " + Printable(refusal));
        return 1;
    }
    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: updating " + std::string(ProgramName) + " "
                                  + parsed->runningVersion.ToString() + " -> " + parsed->newVersion.ToString()
                                  + " in " + parsed->programFolder);
    // Both kinds of failure end up here: a text returned by Install, or the message of an
    // exception thrown on the way.
    std::optional<std::string> failed;
    try {
        failed = Install(*parsed);
    } catch (...) {
        failed = Plinthos::ExceptionMessage(std::current_exception());
    }
    if (failed) {
        UpdaterLog::Error("RazaDavaverOdodevu: update failed: " + *failed);
        site_.out->WriteLine("Update failed: " + Printable(*failed));
        return 1;
    }
    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: " + std::string(ProgramName) + " updated to "
                                  + parsed->newVersion.ToString());
    return 0;
}

// Uses the file operations given with the site, or the system's own when there are none.
AutoUpdaterModel::IFileOperations& UpdaterTool::Files() const
{
    return site_.files ? *site_.files : AutoUpdaterModel::SystemFileOperations();
}

std::optional<std::string> UpdaterTool::Install(const UpdaterToolArguments& arguments) const
{
    // The tool replaces only the folder it belongs to: a mistaken folder
    // would otherwise lose everything at its top level.
    const fs::path updaterFolder = fs::path(arguments.programFolder) / AutoUpdater::FolderName;
    if (Canonical(site_.toolFolder) != Canonical(updaterFolder))
        return "The updater tool does not belong to the program folder " + arguments.programFolder;

    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: waiting for process " + std::to_string(arguments.processId)
                                  + " to end");
    // The steady clock is not moved by changes to the system time, so the wait keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + site_.processWait;
    // The process is looked at before the deadline, so one that has already ended passes even with
    // a wait of zero.
    while (IsProcessRunning(arguments.processId)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "Process " + std::to_string(arguments.processId) + " did not end within "
                   + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(site_.processWait).count())
                   + " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Taken only after the process has ended, and held until this method returns or throws, so
    // that recovery and install both run under it.
    UpdatingFlag flag(arguments.programFolder, Files());
    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: process ended; the program folder is marked as updating");
    // What a killed install left beside the folder goes first.
    AutoUpdaterModel::Services::RecoverInterruptedInstall(arguments.programFolder, Files());
    return InstallMarked(arguments);
}

std::optional<std::string> UpdaterTool::InstallMarked(const UpdaterToolArguments& arguments) const
{
    const fs::path repository = fs::path(arguments.programFolder) / AutoUpdater::FolderName / AutoUpdater::RepositoryName;
    // Declared before the download, hence destroyed after it: the package is deleted first, and a
    // repository created here can then be empty and go too.
    RepositoryFolder made(repository);
    AutoUpdaterModel::Services::RemoveStaleDownloads(repository, Files());

    AutoUpdaterSite site;
    site.programFolder = arguments.programFolder + "/";
    site.currentVersion = arguments.runningVersion;
    site.policy = site_.policy;
    site.out = site_.out;
    VersionManifest manifest;
    try {
        manifest = AutoUpdater(site).DownloadManifest(arguments.manifestUrl, repository.string());
    } catch (...) {
        return "Could not get the manifest " + arguments.manifestUrl + ": "
               + Plinthos::ExceptionMessage(std::current_exception());
    }
    const std::string versionText = manifest.Version.value_or("");
    // Text that is not a version parses to none, which never equals the announced version, so it
    // is refused here as well.
    if (Version::TryParse(versionText) != arguments.newVersion)
        return "The manifest names version '" + AutoUpdaterModel::NetworkText(versionText) + "', not the announced " +
               arguments.newVersion.ToString();
    // Operating system and architecture joined by a dash; the manifest lists its packages under
    // such keys, and the release record is checked against the same one.
    const std::string key = OsKey::CurrentOs() + "-" + OsKey::CurrentArch();
    auto artifact = manifest.Artifacts->find(key);
    if (artifact == manifest.Artifacts->end())
        return "The manifest has no package for '" + key + "'";
    const std::string url = artifact->second.Url.value_or("");
    if (IsBlank(url))
        return "The manifest's package for '" + key + "' has no address";
    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: manifest read; downloading " + AutoUpdaterModel::NetworkText(url));

    Files().Step("download");
    Download download(repository);
    const std::string package = download.Path();
    {
        // The inner block ends the downloader's life before the package is handed to Verify.
        // Dispose is called on the failing path as well as on the good one.
        Plinthos::HttpClientDownloadWithProgress downloader(url, package, site_.policy, PackageLimits);
        try {
            downloader.StartDownload();
        } catch (...) {
            downloader.Dispose();
            return "Could not download the package: " + Plinthos::ExceptionMessage(std::current_exception());
        }
        downloader.Dispose();
    }

    // The signature covers the package's release record, the manifest does
    // not: only the record says what the package is.
    std::string bytes;
    // The string given to Verify goes on to RefuseRelease and ReplaceFiles, so all three steps
    // share one copy of the content.
    std::optional<std::string> refused = AutoUpdaterModel::Verifier::Verify(
        package, artifact->second.Sha256.value_or(""), artifact->second.Signature.value_or(""), &bytes);
    // Runs only when Verify had no objection, so the record is not consulted for a package already
    // refused.
    if (!refused)
        refused = AutoUpdaterModel::RefuseRelease(bytes, AutoUpdaterModel::ReleaseRecord::ProgramProduct,
                                                  arguments.newVersion, arguments.runningVersion, key);
    if (refused)
        return "Package verification failed: " + *refused;
    UpdaterLog::Write("INFO", "RazaDavaverOdodevu: package verification passed");

    AutoUpdaterModel::InstallOptions options;
    options.platform = AutoUpdaterModel::Services::CheckOS();
    options.keptNames = KeptNames();
    options.executableName = ProgramExecutable;
    // The release record describes the package and is not part of the program, so it is named as
    // not to be installed.
    options.notInstalled = {AutoUpdaterModel::ReleaseRecord::FileName};
    if (std::optional<std::string> failed = AutoUpdaterModel::Services::ReplaceFiles(
            arguments.programFolder, package, bytes, repository.string(), options, *site_.out, Files()))
        return "Install failed: " + *failed;
    return std::nullopt;
}

} // namespace AutoUpdaterHelp
