#pragma once
// The program folder and version, now in the foundation library, by the
// names the shell gave them.

#include "foundation/ProgramFolder.h"

namespace Dovrakel::Execution {

using Plinthos::ProgramFolder;
using Plinthos::ProgramVersion;

} // namespace Dovrakel::Execution
