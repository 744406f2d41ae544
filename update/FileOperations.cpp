#include "update/FileOperations.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AutoUpdaterModel {

namespace {

[[noreturn]] void Fail(const char* what, const std::filesystem::path& from, const std::filesystem::path& to, int error)
{
    throw std::filesystem::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

class SystemOperations final : public IFileOperations
{
public:
    void MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        int error = errno;
        if (error != EINVAL && error != ENOSYS)
            Fail("Could not move", from, to, error);
        // A file system without the no-replace rename: a file can still be
        // moved safely, as a new link (which fails on an existing name)
        // followed by the removal of the old one.
        struct stat info{};
        if (::lstat(from.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            Fail("Could not move", from, to, error);
        if (::link(from.c_str(), to.c_str()) != 0)
            Fail("Could not move", from, to, errno);
        if (::unlink(from.c_str()) != 0)
            Fail("Could not move", from, to, errno);
    }

    void RemoveFile(const std::filesystem::path& path) override { std::filesystem::remove(path); }

    void RemoveTree(const std::filesystem::path& path) override { std::filesystem::remove_all(path); }
};

} // namespace

IFileOperations& SystemFileOperations()
{
    static SystemOperations operations;
    return operations;
}

} // namespace AutoUpdaterModel
