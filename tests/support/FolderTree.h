#pragma once
// A folder's whole content as data, to compare before and after.

#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <sys/stat.h>

namespace TestSupport {

// Every entry below the root: its kind, mode and content.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat info{};
        ::lstat(entry.path().c_str(), &info);
        std::string mode = std::to_string(info.st_mode & 07777);
        std::string rel = entry.path().lexically_relative(root).string();
        std::string content = entry.is_directory() ? "" : TestSupport::ReadBytes(entry.path());
        if (content.size() > 40) // packages: their size and a checksum
            content = std::to_string(content.size()) + " bytes, sum "
                      + std::to_string(std::hash<std::string>()(content));
        tree[rel] = entry.is_directory() ? "folder " + mode : "file " + mode + " " + content;
    }
    return tree;
}

} // namespace TestSupport
