#pragma once
// The parts of a path as the program names them: extension with its dot,
// file name without extension, directory part, and joining.

#include <string>
#include <string_view>

namespace Plinthos {

// ".dvk" for "a/x.dvk"; empty when the file name has no dot or ends in one.
std::string PathExtension(std::string_view path);

// "x" for "a/x.dvk" (everything before the last dot of the file name).
std::string FileNameWithoutExtension(std::string_view path);

// "a" for "a/x.dvk", "/" for "/x.dvk", empty for "x.dvk".
std::string DirectoryPart(std::string_view path);

// folder joined with name by the platform's separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// ASCII upper-casing (invariant rules for the extension texts compared here).
std::string AsciiUpper(std::string_view text);

} // namespace Plinthos
