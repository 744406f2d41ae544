/*
 * Carries out changes to files and folders through Linux calls and the standard library, and
 * reports failures as filesystem_error. SystemOperations does the work; CountedFileOperations
 * numbers each request, announces it through BeforeChange and passes it to the operations it
 * wraps. The recursion of CopyTree and FlushTree stays inside SystemOperations, so a whole tree
 * counts as one change in the wrapper.
 */
#include "update/FileOperations.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AutoUpdaterModel {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument so that the caller can save errno before another call
// overwrites it.
[[noreturn]] void Fail(const char* what, const fs::path& from, const fs::path& to, int error)
{
    throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

[[noreturn]] void Fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An open descriptor of a file or folder that is neither reached through
// a symbolic link nor waited for (a FIFO).
class Descriptor {
public:
    // O_NOFOLLOW refuses a link only as the last part of the path; links among the parent folders
    // are still followed. O_CLOEXEC keeps the descriptor out of programs started later.
    explicit Descriptor(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
        // Throwing here means the destructor does not run, so it never closes an invalid
        // descriptor.
        if (fd_ < 0)
            Fail("Could not open", path, errno);
    }
    ~Descriptor() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class SystemOperations final : public IFileOperations
{
public:
    void MoveNoReplace(const fs::path& from, const fs::path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        int error = errno;
        // Only these two errors lead to the fallback. An existing target gives EEXIST and fails
        // right here.
        if (error != EINVAL && error != ENOSYS)
            Fail("Could not move", from, to, error);
        // A file system without the no-replace rename: a file can still be
        // moved safely, as a new link (which fails on an existing name)
        // followed by the removal of the old one.
        struct stat info{};
        // Folders cannot be hard linked, so for them the first error is the one reported.
        if (::lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            Fail("Could not move", from, to, error);
        if (::link(from.c_str(), to.c_str()) != 0)
            Fail("Could not move", from, to, errno);
        // If this fails, both names remain and refer to the same file; nothing is lost.
        if (::unlink(from.c_str()) != 0)
            Fail("Could not move", from, to, errno);
    }

    void RemoveFile(const fs::path& path) override { fs::remove(path); }

    void RemoveTree(const fs::path& path) override { fs::remove_all(path); }

    void Exchange(const fs::path& a, const fs::path& b) override
    {
        // Both paths must exist and trade places in one step, so neither name is missing in
        // between. There is no fallback, as separate renames could not promise that.
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
            Fail("Could not switch the folders", a, b, errno);
    }

    void MakeFolder(const fs::path& path, mode_t mode) override
    {
        // Starts private to the owner. The final mode is set afterwards because mkdir applies the
        // umask: 0775 under a umask of 022 would become 0755.
        if (::mkdir(path.c_str(), 0700) != 0)
            Fail("Could not create the folder", path, errno);
        SetMode(path, mode);
    }

    void CopyTree(const fs::path& from, const fs::path& to) override
    {
        struct stat info {};
        if (::lstat(from.c_str(), &info) != 0)
            Fail("Could not read", from, errno);
        if (S_ISDIR(info.st_mode)) {
            // The mask drops the file type and keeps the permission and special bits: 040755
            // becomes 0755.
            MakeFolder(to, info.st_mode & 07777);
            for (const fs::directory_entry& entry : fs::directory_iterator(from))
                CopyTree(entry.path(), to / entry.path().filename());
        } else if (S_ISLNK(info.st_mode)) {
            fs::create_symlink(fs::read_symlink(from), to);
        } else if (S_ISREG(info.st_mode)) {
            // A linked file shares its data and mode with the source, so rewriting it in place or
            // changing its mode affects both trees; replace such a file instead.
            if (::link(from.c_str(), to.c_str()) == 0)
                return;
            int error = errno;
            // Another file system, one without hard links, or too many links call for a real copy.
            // Other errors, such as an existing target, are final.
            if (error != EXDEV && error != EPERM && error != EMLINK)
                Fail("Could not link", from, to, error);
            fs::copy_file(from, to);
        }
        // Anything else (a FIFO, a socket) is no file to keep.
    }

    void SetMode(const fs::path& path, mode_t mode) override
    {
        Descriptor file(path);
        if (::fchmod(file.get(), mode) != 0)
            Fail("Could not set the mode of", path, errno);
    }

    void FlushTree(const fs::path& path) override
    {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            Fail("Could not read", path, errno);
        // Links and special files are passed over; Descriptor would refuse a link anyway.
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            return;
        // The contents go first and the folder last, since its own fsync is what secures the names
        // in it.
        if (S_ISDIR(info.st_mode))
            for (const fs::directory_entry& entry : fs::directory_iterator(path))
                FlushTree(entry.path());
        Descriptor file(path);
        if (::fsync(file.get()) != 0)
            Fail("Could not write to disk", path, errno);
    }
};

} // namespace

IFileOperations& SystemFileOperations()
{
    // Created on first use and shared by all callers, who must not delete it.
    static SystemOperations operations;
    return operations;
}

// The count rises before the announcement, so the first change is number 1. If BeforeChange
// throws, the wrapped operation is not carried out.
void CountedFileOperations::Next(const char* what) { BeforeChange(++count_, what); }

void CountedFileOperations::MoveNoReplace(const fs::path& from, const fs::path& to)
{
    Next("move");
    inner_.MoveNoReplace(from, to);
}

void CountedFileOperations::RemoveFile(const fs::path& path)
{
    Next("remove file");
    inner_.RemoveFile(path);
}

void CountedFileOperations::RemoveTree(const fs::path& path)
{
    Next("remove folder");
    inner_.RemoveTree(path);
}

void CountedFileOperations::Exchange(const fs::path& a, const fs::path& b)
{
    Next("switch");
    inner_.Exchange(a, b);
}

void CountedFileOperations::MakeFolder(const fs::path& path, mode_t mode)
{
    Next("make folder");
    inner_.MakeFolder(path, mode);
}

void CountedFileOperations::CopyTree(const fs::path& from, const fs::path& to)
{
    Next("copy");
    inner_.CopyTree(from, to);
}

void CountedFileOperations::SetMode(const fs::path& path, mode_t mode)
{
    Next("set mode");
    inner_.SetMode(path, mode);
}

void CountedFileOperations::FlushTree(const fs::path& path)
{
    Next("flush");
    inner_.FlushTree(path);
}

// Counts like a change, so a named step takes its own number in the sequence.
void CountedFileOperations::Step(const char* what)
{
    Next(what);
    inner_.Step(what);
}

} // namespace AutoUpdaterModel
