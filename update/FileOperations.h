#pragma once
// The moves and deletions of an install, behind one seam so that a test can
// make any one of them fail. Errors are thrown as std::filesystem_error.

#include <filesystem>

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
};

// The real file system.
IFileOperations& SystemFileOperations();

} // namespace AutoUpdaterModel
