#pragma once
// Where the program runs from: its folder and its four-part version.

#include <string>

namespace Plinthos {

// The folder of the running executable (from /proc/self/exe), ending in "/";
// empty when it cannot be found.
std::string ProgramFolder();

// major.minor.build.revision, missing parts written as 0.
std::string ProgramVersion();

} // namespace Plinthos
