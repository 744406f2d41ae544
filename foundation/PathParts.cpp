/*
 * Takes paths apart and puts them together as plain text, without touching the disk. The extension
 * and the bare name come from a search for the last slash and then the last dot after it, while
 * directory and joining follow std::filesystem's rules.
 */
#include "foundation/PathParts.h"

#include <filesystem>

namespace Plinthos {

namespace {

std::string_view FileNamePart(std::string_view path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string PathExtension(std::string_view path)
{
    std::string_view name = FileNamePart(path);
    std::size_t dot = name.find_last_of('.');
    // "a/x." has no extension, yet FileNameWithoutExtension still drops that dot and gives "x".
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return {};
    return std::string(name.substr(dot));
}

std::string FileNameWithoutExtension(std::string_view path)
{
    std::string_view name = FileNamePart(path);
    std::size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string DirectoryPart(std::string_view path)
{
    return std::filesystem::path(path).parent_path().string();
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    // An absolute name replaces the folder: "a" with "/b" gives "/b".
    return (std::filesystem::path(folder) / std::filesystem::path(name)).string();
}

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace Plinthos
