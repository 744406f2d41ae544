#pragma once
// The file-system changes of an install, behind one seam so that a test can
// make any one of them fail, or stop the process at any one of them. Errors
// are thrown as std::filesystem_error.

#include <filesystem>

#include <sys/types.h>

namespace AutoUpdaterModel {

class IFileOperations
{
public:
    virtual ~IFileOperations() = default;
    // Moves a file or folder; fails when the destination exists (a plain
    // rename would replace a file or an empty folder silently).
    virtual void MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void RemoveFile(const std::filesystem::path& path) = 0;
    virtual void RemoveTree(const std::filesystem::path& path) = 0;
    // Swaps two folders of one parent in a single rename: each name then
    // holds what the other held. Fails where the file system cannot.
    virtual void Exchange(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
    // Makes a new folder (never an existing one) with exactly this mode.
    virtual void MakeFolder(const std::filesystem::path& path, mode_t mode) = 0;
    // Gives the new path the entry of the old one: a hard link for a file
    // (a copy where no link can be made), a new folder with the same mode
    // and its entries likewise for a folder, the same target for a link.
    virtual void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Sets the mode of a file, never through a symbolic link.
    virtual void SetMode(const std::filesystem::path& path, mode_t mode) = 0;
    // Writes every file and folder below the path (and the path) to disk.
    virtual void FlushTree(const std::filesystem::path& path) = 0;
    // A change made outside this seam (a flag, a download, an extraction)
    // is about to happen.
    virtual void Step(const char* what) { (void)what; }
};

// The real file system.
IFileOperations& SystemFileOperations();

// Passes every operation on to another; counts the changes (every call
// here, Step included) so that a test can act at any one of them.
class CountedFileOperations : public IFileOperations {
public:
    explicit CountedFileOperations(IFileOperations& inner = SystemFileOperations()) : inner_(inner) {}

    void MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void RemoveFile(const std::filesystem::path& path) override;
    void RemoveTree(const std::filesystem::path& path) override;
    void Exchange(const std::filesystem::path& a, const std::filesystem::path& b) override;
    void MakeFolder(const std::filesystem::path& path, mode_t mode) override;
    void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void SetMode(const std::filesystem::path& path, mode_t mode) override;
    void FlushTree(const std::filesystem::path& path) override;
    void Step(const char* what) override;

    int Count() const { return count_; }

protected:
    // Called before the n-th change (from 1) is made.
    virtual void BeforeChange(int n, const char* what) { (void)n, (void)what; }

private:
    void Next(const char* what);

    IFileOperations& inner_;
    int count_ = 0;
};

} // namespace AutoUpdaterModel
