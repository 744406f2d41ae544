/*
 * Installs a package held in memory by building a complete new tree beside the installed folder
 * and swapping the two in one step. ReplaceFiles leads into AtomicReplace, which clears up after
 * interrupted runs, extracts, validates, copies the kept entries in, flushes and then exchanges;
 * up to the exchange, a failure is answered by deleting the new tree. Staging folders and
 * downloads have random names and a lock held by a HeldPath, and the stale clean-up passes over
 * paths that IsHeld reports as locked. Refusals come back as text, with an absent value meaning
 * success.
 */
#include "update/Services.h"

#include "update/PrintableText.h"
#include "update/ZipReading.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AutoUpdaterModel {

namespace fs = std::filesystem;

namespace {

const char* const Yellow = "\x1b[33m";
const char* const Green = "\x1b[32m";
const char* const Red = "\x1b[31m";
const char* const Reset = "\x1b[0m";

void WriteColouredLine(Plinthos::ITextWriter& out, const char* colour, const std::string& line)
{
    // Colour codes are left out when the output is not interactive, so redirected text holds no
    // escape sequences from here.
    out.WriteLine(out.IsInteractive() ? colour + line + Reset : line);
}

bool EndsWithBackupSuffix(const std::string& name)
{
    std::string suffix = Services::BackupSuffix;
    if (name.size() < suffix.size())
        return false;
    // Only the name's characters are lowered, not those of the suffix, so BackupSuffix has to be
    // lower case itself to match.
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool IsFolder(const fs::path& path)
{
    std::error_code ignored;
    // symlink_status does not follow links, so a link to a folder is no folder here.
    // TryDeleteDirectory relies on this to leave such links alone. A failed lookup also gives
    // false.
    return fs::symlink_status(path, ignored).type() == fs::file_type::directory;
}

bool Exists(const fs::path& path)
{
    std::error_code ignored;
    fs::file_type type = fs::symlink_status(path, ignored).type();
    // A link counts as existing even when its target is missing, because the link itself occupies
    // the name.
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

// The top-level entries of a folder by name, files (anything not a folder)
// first, then folders, each in name order.
std::pair<std::vector<std::string>, std::vector<std::string>> TopLevel(const fs::path& folder)
{
    std::vector<std::string> files, folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        (entry.symlink_status().type() == fs::file_type::directory ? folders : files)
            .push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    return {files, folders};
}

fs::path Normalised(const fs::path& path)
{
    fs::path normal = fs::absolute(path).lexically_normal();
    // A trailing separator leaves an empty last component. Dropping it makes "/opt/app/" equal to
    // "/opt/app" and gives StagingPrefix a folder name to work with.
    return normal.has_filename() ? normal : normal.parent_path();
}

// A stored name may only name something below the destination: relative,
// with "/" as its only separator, no drive letter, and no empty, "." or ".."
// part (a trailing "/" marks a folder).
bool IsContainedName(const std::string& name, const fs::path& destination)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    // One trailing "/" is taken off, so "bin/" is checked as "bin". "bin//" still leaves "bin/",
    // whose empty last part is refused below.
    std::string parts = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    for (std::size_t start = 0;;) {
        std::size_t end = parts.find('/', start);
        std::string part = parts.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Containment by whole components, case-sensitively, as a second check.
    fs::path base = Normalised(destination);
    fs::path target = (base / parts).lexically_normal();
    auto b = base.begin(), t = target.begin();
    // Comparing components rather than characters keeps "/opt/app2/x" from passing as part of
    // "/opt/app". The final return also asks for at least one component beyond the base, so the
    // destination itself is no valid target.
    for (; b != base.end(); ++b, ++t)
        if (t == target.end() || *b != *t)
            return false;
    return t != target.end();
}

std::string PermissionRefused(const std::string& path)
{
    return "An error was returned while trying to grant execute permission. Try to do it manually before continuing "
           "the upgrade. Path file: " +
           path;
}

// 32 lower-case hexadecimal digits, as NewStagingName draws them.
bool IsRandomName(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A folder (not a link to one) of the user who runs the install.
bool IsOwnFolder(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Writes the entries of a folder (a rename in it) to disk.
void FlushFolderEntry(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The staging folder of an install into the folder, beside it (so that one
// rename can swap the two), with the folder's mode, locked.
HeldPath MakeStaging(const fs::path& folder, IFileOperations& files)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "Could not read " + folder.string());
    const std::string name = Services::NewStagingName();
    // The random digits after the "-" are reused behind the folder's own prefix: "/opt/app" gets
    // "/opt/.app.staging-" and 32 digits, the form RemoveStaleStaging looks for.
    const fs::path staging = folder.parent_path() / (Services::StagingPrefix(folder) + name.substr(name.find('-') + 1));
    files.MakeFolder(staging, info.st_mode & 07777);
    int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close and the deletion may overwrite it before the
        // exception is built.
        int error = errno;
        if (fd >= 0)
            ::close(fd);
        Services::TryDeleteDirectory(staging, files);
        throw std::system_error(error, std::generic_category(), "Could not lock " + staging.string());
    }
    // The HeldPath takes over the descriptor, and the lock lasts as long as it stays open.
    return HeldPath(staging, fd);
}

// The entries of the target that stay, and the repository at its top level,
// go into the new tree as they are.
void CarryKeptEntries(const fs::path& target, const fs::path& staging, const std::vector<std::string>& keptNames,
                      const fs::path& repository, IFileOperations& files)
{
    const fs::path repositoryFolder = Normalised(repository);
    auto [topFiles, topFolders] = TopLevel(target);
    for (const std::vector<std::string>* names : {&topFiles, &topFolders}) {
        for (const std::string& name : *names) {
            // The address of the list tells files from folders. The repository is matched by its
            // full path and only among the folders, so a file is kept by its name alone.
            bool kept = std::find(keptNames.begin(), keptNames.end(), name) != keptNames.end() ||
                        (names == &topFolders && Normalised(target / name) == repositoryFolder);
            if (!kept)
                continue;
            // A clash stops the install instead of letting one side overwrite the other; the
            // exception reaches the catch in AtomicReplace, which deletes the new tree.
            if (Exists(staging / name))
                throw std::runtime_error("The package holds '" + Printable(name) +
                                         "', which the install keeps from the installed folder");
            // Copied, not moved, so that the installed folder stays complete until the exchange.
            files.CopyTree(target / name, staging / name);
        }
    }
}

// Lets a unique_ptr free the writer on every early return of SafeExtract, through the same
// function table that made it.
struct WriteArchiveCloser
{
    void operator()(archive* a) const { Plinthos::Archive().write_free(a); }
};
struct EntryDeleter
{
    void operator()(archive_entry* e) const { Plinthos::Archive().entry_free(e); }
};

} // namespace

const std::vector<std::string>& Services::ReservedNames()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {"AutoUpdater", "Repository"};
    return names;
}

std::optional<std::string> Services::ReplaceFiles(const std::string& installFolder, const std::string& packagePath,
                                                  const std::string& packageBytes, const std::string& repositoryFolder,
                                                  const InstallOptions& options, Plinthos::ITextWriter& out,
                                                  IFileOperations& files)
{
    // True for an empty text as well as for one of blanks, so neither reaches the file system as a
    // path.
    if (installFolder.find_first_not_of(" \t\r\n") == std::string::npos)
        return "No install folder specified";
    return AtomicReplace(packagePath, packageBytes, installFolder, repositoryFolder, options, out, files);
}

std::optional<std::string> Services::AtomicReplace(const std::string& packagePath, const std::string& packageBytes,
                                                   const fs::path& target, const fs::path& repository,
                                                   const InstallOptions& options, Plinthos::ITextWriter& out,
                                                   IFileOperations& files)
{
    // Declared outside the try block so that the catch can see whether a staging folder was made.
    // It also keeps the lock until the function returns, through the deletion of the old tree.
    HeldPath staging;
    try {
        // A missing target is made as an empty folder, so a first install goes through the same
        // exchange as an update.
        if (!IsFolder(target))
            fs::create_directories(target);
        // The swap works on the folder itself, never on a link to it.
        const fs::path folder = fs::canonical(target);
        // This has to come before the kept entries are read: a backup whose original is missing is
        // moved back to its own name here and can then be found and carried over under it.
        RecoverInterruptedInstall(folder, files);

        out.Write("Unzipping the newest program files... ");
        staging = MakeStaging(folder, files);
        files.Step("extract");
        if (std::optional<std::string> refused =
                SafeExtract(packagePath, packageBytes, staging.Path(), options.limits, options.notInstalled)) {
            out.WriteLine("");
            // These returns bypass the catch, and a HeldPath closes its descriptor without
            // deleting anything, so the folder has to be removed explicitly.
            TryDeleteDirectory(staging.Path(), files);
            return refused;
        }
        out.WriteLine("done");
        // Checked before the kept entries are copied in. Afterwards a reserved folder carried over
        // from the installation would look like part of the package, and an empty package would no
        // longer look empty.
        if (std::optional<std::string> refused = ValidateStaging(staging.Path())) {
            TryDeleteDirectory(staging.Path(), files);
            return refused;
        }

        out.Write("Backing up old program files... ");
        CarryKeptEntries(folder, staging.Path(), options.keptNames, repository, files);
        out.WriteLine("done");

        out.Write("Installing new files... ");
        // SafeExtract asks for 0644 on files, so the program gets its execute bit here; on Windows
        // (0) there is none to set. When this fails, platform 1 throws on to the outer catch and
        // rolls back, while the others go on with a warning.
        if (options.platform != 0 && !options.executableName.empty()) {
            try {
                files.SetMode(staging.Path() / options.executableName, 0700);
            } catch (const std::exception&) {
                // The message names the path in the installed folder, because the staging path
                // will not be where the user finds the program.
                const std::string refused = PermissionRefused((folder / options.executableName).string());
                // A program that cannot start is no finished update on Linux.
                if (options.platform == 1)
                    throw std::runtime_error(refused);
                WriteColouredLine(out, Yellow, "WARNING: " + refused);
            }
        }
        // The flush comes before the exchange so that the new tree is written out before it takes
        // the place of the working one.
        files.FlushTree(staging.Path());
        files.Exchange(staging.Path(), folder);
    } catch (const std::exception& e) {
        std::string message = e.what();
        out.WriteLine("");
        WriteColouredLine(out, Red, "Error during install \xE2\x80\x94 rolling back: " + Printable(message));
        // Nothing in the target has changed: the new tree goes.
        if (staging)
            TryDeleteDirectory(staging.Path(), files);
        return "Install failed and was rolled back: " + message;
    }
    // The switch is made; from here on nothing can undo it, and what fails
    // is left for the next install's clean-up.
    FlushFolderEntry(staging.Path().parent_path());
    out.WriteLine("done");
    // After the exchange the staging path names the old tree, so this removes the former
    // installation. Its kept entries live on as the copies made earlier.
    TryDeleteDirectory(staging.Path(), files);
    // The package file goes only after a finished install; the refusals and the rollback above
    // return without touching it.
    TryDeleteFile(packagePath, files);
    WriteColouredLine(out, Green, "Update is complete");
    return std::nullopt;
}

std::optional<std::string> Services::SafeExtract(const std::string& packagePath, const std::string& packageBytes,
                                                 const fs::path& destination, const ExtractLimits& limits,
                                                 const std::vector<std::string>& notInstalled)
{
    const std::string problem = "Problem trying to unzip file. Try to do it manually. Path file: " + packagePath + "\n";
    std::string error;
    // The archive is read from the bytes in memory; packagePath serves only for the messages, so a
    // change to the file on disk does not alter what is extracted. On a refusal the entries
    // already written stay in the destination, and the caller has to delete them.
    ReadArchive reader = OpenZip(packageBytes, error);
    if (!reader)
        return problem + error;
    const Plinthos::ArchiveFunctions& zip = Plinthos::Archive();
    std::unique_ptr<archive, WriteArchiveCloser> writer(zip.write_disk_new());
    if (!writer)
        return problem + "out of memory";
    // The library's own guards against symbolic links and ".." stay on
    // behind the checks made here (its guard against absolute names cannot:
    // the entries are written to the absolute staging path). No owner, time
    // or mode is taken from the package.
    zip.write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    const fs::path base = Normalised(destination);

    std::size_t entries = 0;
    std::uint64_t expanded = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int read = zip.read_next_header(reader.get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN)
            return problem + ArchiveError(reader.get());
        // Folders and entries skipped by notInstalled count as well. With a limit of 100, the
        // 101st header is refused.
        if (++entries > limits.maxEntries)
            return "Package exceeds the size limit";
        const char* stored = zip.entry_pathname(entry);
        // A missing name becomes an empty one, which IsContainedName refuses; name.back() below
        // therefore always has a character to read.
        std::string name = stored ? stored : "";
        if (!IsContainedName(name, destination))
            return "Zip entry escapes destination folder (Zip Slip): '" + Printable(name) + "'";
        bool folder = zip.entry_filetype(entry) == AE_IFDIR || name.back() == '/';
        if ((!folder && zip.entry_filetype(entry) != AE_IFREG) || zip.entry_hardlink(entry)
            || zip.entry_symlink(entry))
            return "Zip entry is not a regular file or folder: '" + Printable(name) + "'";
        // An early refusal by the stated size, before anything of the entry is written. With a
        // limit of 1000 and 900 already expanded, a stated 100 passes and 101 does not. The
        // subtraction cannot wrap, since the loop below returns as soon as expanded passes the
        // limit.
        if (zip.entry_size_is_set(entry)
            && static_cast<std::uint64_t>(zip.entry_size(entry)) > limits.maxExpandedBytes - expanded)
            return "Package exceeds the size limit";
        // The whole stored name must match, so "x.json" in the list does not skip "lib/x.json".
        if (!folder && std::find(notInstalled.begin(), notInstalled.end(), name) != notInstalled.end()) {
            if (zip.read_data_skip(reader.get()) != ARCHIVE_OK)
                return problem + ArchiveError(reader.get());
            continue;
        }

        // A fresh entry is filled with just a path, a type and a fixed mode, so no other attribute
        // of the package's entry reaches the disk writer.
        std::unique_ptr<archive_entry, EntryDeleter> written(zip.entry_new());
        zip.entry_set_pathname(written.get(), (base / name).c_str());
        zip.entry_set_filetype(written.get(), folder ? AE_IFDIR : AE_IFREG);
        zip.entry_set_perm(written.get(), folder ? 0755 : 0644);
        if (zip.write_header(writer.get(), written.get()) != ARCHIVE_OK)
            return problem + ArchiveError(writer.get());
        for (;;) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            int data = zip.read_data_block(reader.get(), &block, &size, &offset);
            if (data == ARCHIVE_EOF)
                break;
            if (data != ARCHIVE_OK && data != ARCHIVE_WARN)
                return problem + ArchiveError(reader.get());
            // The bytes really produced are counted, whatever size the header stated, and the
            // limit is tested before the block is written.
            expanded += size;
            if (expanded > limits.maxExpandedBytes)
                return "Package exceeds the size limit";
            // Data stored under a folder entry is counted and then dropped, as a folder has no
            // content to write.
            if (folder)
                continue;
            // The offset is passed on because blocks may leave gaps between them; each has to land
            // at its own position in the file.
            if (zip.write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return problem + ArchiveError(writer.get());
        }
        if (zip.write_finish_entry(writer.get()) != ARCHIVE_OK)
            return problem + ArchiveError(writer.get());
    }
    // Closing completes work the library puts off until the end, so an error here still means a
    // failed extraction.
    if (zip.write_close(writer.get()) != ARCHIVE_OK)
        return problem + ArchiveError(writer.get());
    return std::nullopt;
}

std::optional<std::string> Services::ValidateStaging(const fs::path& staging)
{
    // Also true when every file of the package was left out through notInstalled and no folder was
    // made.
    if (fs::is_empty(staging))
        return "Extracted package is empty";
    // Just the top level is looked at, with exact case: "lib/Repository" passes, "Repository" does
    // not, be it a file or a folder.
    for (const std::string& name : ReservedNames())
        if (Exists(staging / name))
            return "Refusing to install: package contains a top-level '" + name
                   + "' entry, which is reserved by the updater";
    return std::nullopt;
}

void Services::RecoverInterruptedInstall(const fs::path& target, IFileOperations& files)
{
    // Stale staging folders lie beside the target and are cleared even when the target is missing;
    // backups lie inside it and need the folder. Errors of either step are swallowed, so a failed
    // clean-up does not stop the install.
    RemoveStaleStaging(target, files);
    try {
        if (IsFolder(target))
            CleanLeftoverBackups(target, files);
    } catch (...) {
        // Left for the next install.
    }
}

void Services::RemoveStaleStaging(const fs::path& target, IFileOperations& files)
{
    try {
        const std::string prefix = StagingPrefix(target);
        std::error_code error;
        // With the error code, a parent that cannot be opened gives an empty loop instead of an
        // exception.
        for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), error)) {
            std::string name = entry.path().filename().string();
            // The tests guard a recursive deletion: the prefix ties the folder to this target, the
            // 32 digits pass over names such as ".app.staging-old", the owner must be the current
            // user, and a locked folder belongs to an install still running.
            if (name.rfind(prefix, 0) == 0 && IsRandomName(name.substr(prefix.size())) && IsOwnFolder(entry.path()) &&
                !HeldPath::IsHeld(entry.path()))
                TryDeleteDirectory(entry.path(), files);
        }
    } catch (...) {
        // Left for the next start.
    }
}

std::string Services::StagingPrefix(const fs::path& target)
{
    fs::path normal = Normalised(target);
    // "/opt/app" gives ".app.staging-". The folder's name is part of it so that programs installed
    // side by side do not clear each other's staging folders.
    return "." + normal.filename().string() + ".staging-";
}

HeldPath Services::NewDownload(const fs::path& repository)
{
    fs::create_directories(repository);
    for (int attempt = 0;; ++attempt) {
        std::string name = NewStagingName();
        fs::path path = repository / ("download-" + name.substr(name.find('-') + 1) + ".zip");
        // O_EXCL makes the call fail if the name is already there, so the file is one created here
        // and not an existing file or link.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A name already taken leads to a new draw. Attempts 0 to 7 may repeat and attempt 8
            // throws, so there are nine tries at most; other errors throw at once.
            if (errno == EEXIST && attempt < 8)
                continue;
            throw std::system_error(errno, std::generic_category(),
                                    "Could not create a download file in " + repository.string());
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "Could not lock " + path.string());
        }
        // The one descriptor is both the handle for writing the download and its lock.
        return HeldPath(path, fd);
    }
}

void Services::RemoveStaleDownloads(const fs::path& repository, IFileOperations& files)
{
    try {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(repository, error)) {
            const std::string name = entry.path().filename().string();
            // "download-" has 9 characters and ".zip" has 4, so 13 surround the random part and a
            // full name has 45. The length test comes first because the subtractions after it
            // would wrap on a shorter name.
            const bool download = name.size() > 13 && name.rfind("download-", 0) == 0 &&
                                  name.compare(name.size() - 4, 4, ".zip") == 0 &&
                                  IsRandomName(name.substr(9, name.size() - 13));
            const bool staging = name.rfind("staging-", 0) == 0 && IsRandomName(name.substr(8));
            if (!download && !staging)
                continue;
            // A locked entry is still in use by another run, or could not be opened to find out,
            // and stays.
            if (HeldPath::IsHeld(entry.path()))
                continue;
            if (download)
                TryDeleteFile(entry.path(), files);
            else if (IsOwnFolder(entry.path()))
                TryDeleteDirectory(entry.path(), files);
        }
    } catch (...) {
        // Left for the next install.
    }
}

void Services::CleanLeftoverBackups(const fs::path& folder, IFileOperations& files)
{
    // The names are collected before anything is moved or deleted, so the changes do not disturb a
    // running directory iteration.
    auto [topFiles, topFolders] = TopLevel(folder);
    const std::size_t suffix = std::string(BackupSuffix).size();
    for (const std::vector<std::string>* names : {&topFiles, &topFolders}) {
        for (const std::string& name : *names) {
            if (!EndsWithBackupSuffix(name))
                continue;
            fs::path original = folder / name.substr(0, name.size() - suffix);
            // Without its original the backup is the one copy left and goes back to the original
            // name. When both exist, the original stays and the backup is deleted. A failed move
            // throws and ends the pass; RecoverInterruptedInstall catches it.
            if (!Exists(original))
                files.MoveNoReplace(folder / name, original);
            else if (names == &topFiles)
                TryDeleteFile(folder / name, files);
            else
                TryDeleteDirectory(folder / name, files);
        }
    }
}

void Services::TryDeleteFile(const fs::path& path, IFileOperations& files)
{
    try {
        // A link to a folder passes this test, as IsFolder does not follow it, and is handled as a
        // file.
        if (Exists(path) && !IsFolder(path))
            files.RemoveFile(path);
    } catch (...) {
        // Left for the next install's clean-up.
    }
}

void Services::TryDeleteDirectory(const fs::path& path, IFileOperations& files)
{
    // Swallowing the error matters on the rollback path too, where an exception from here would
    // replace the message of the real failure.
    try {
        if (IsFolder(path))
            files.RemoveTree(path);
    } catch (...) {
        // Left for the next install's clean-up.
    }
}

int Services::CheckOS()
{
#if defined(_WIN32)
    // The numbers are a contract with AtomicReplace and BuildAppStartInfo: 0 takes the ".exe" name
    // and needs no execute bit, 1 makes a missing execute bit fatal, and 2 starts the program
    // through dotnet.
    return 0;
#elif defined(__linux__)
    return 1;
#elif defined(__APPLE__)
    return 2;
#else
    return -1;
#endif
}

std::string Services::AppDllPath(const std::string& folder, const std::string& applicationName)
{
    return (fs::path(folder) / (applicationName + ".dll")).string();
}

AppStartInfo Services::BuildAppStartInfo(const std::string& folder, const std::string& applicationName, int platform,
                                         const std::vector<std::string>& arguments)
{
    auto shown = [](const std::string& argument) {
        // The quotes are for argumentText alone: -u, a b and an empty argument become -u "a b" "",
        // while info.arguments keeps them as given. Quotes inside an argument are not escaped.
        return argument.empty() || argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument;
    };
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + shown(argument);

    // Made absolute so that the start does not depend on the working directory of the moment.
    const std::string absolute = fs::absolute(folder).lexically_normal().string();
    AppStartInfo info;
    if (platform == 2) {
        std::string dll = AppDllPath(absolute, applicationName);
        info.program = "dotnet";
        // The library comes first because dotnet takes the program to run before that program's
        // own arguments.
        info.arguments.push_back(dll);
        info.arguments.insert(info.arguments.end(), arguments.begin(), arguments.end());
        info.argumentText = "\"" + dll + "\"" + (text.empty() ? "" : " " + text);
        return info;
    }
    info.program = (fs::path(absolute) / (applicationName + (platform == 0 ? ".exe" : ""))).string();
    info.arguments = arguments;
    info.argumentText = text;
    return info;
}

std::optional<std::string> Services::Permission(const std::string& path)
{
    if (RunChmod700(path))
        return std::nullopt;
    return PermissionRefused(path);
}

bool Services::RunChmod700(const std::string& path)
{
    struct stat info{};
    // lstat and the file test come first because chmod follows links: a link at this path is
    // refused instead of having the mode of its target changed.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::chmod(path.c_str(), 0700) == 0;
}

std::string Services::NewStagingName()
{
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on until all 16 are there.
    // They become 32 digits, the length IsRandomName expects; the byte 0xA3 gives "a3".
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0)
            throw std::runtime_error("Could not draw a random staging name");
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = "staging-";
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 0x0F];
    }
    return name;
}

HeldPath::~HeldPath()
{
    // Closing the descriptor gives up the lock; the path stays on disk. A moved-from object holds
    // -1 and closes nothing.
    if (fd_ >= 0)
        ::close(fd_);
}

// The source is set to -1, or both objects would close the same number, which might by then belong
// to another open file.
HeldPath::HeldPath(HeldPath&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

HeldPath& HeldPath::operator=(HeldPath&& other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool HeldPath::IsHeld(const fs::path& path)
{
    // A path that cannot be opened counts as held, so the clean-up leaves alone what it cannot
    // judge. O_NONBLOCK keeps the open from waiting when the name turns out to be a pipe.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    // The lock belongs to the opened file, not to the process, so the probe also notices a
    // HeldPath of this same process. A lock won here ends with the close.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace AutoUpdaterModel
