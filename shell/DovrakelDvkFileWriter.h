#pragma once
// Rewrites the script with the script writer's new text, keeping the text
// that ran in the ".bak" file beside it. A script whose bytes were not all
// UTF-8 is left as it is, and a line names the line of the first such byte.
// The backup is written first; the script is overwritten only when the
// backup was written and a new text exists, so a missing writer text never
// empties a script. The line saying that the script was rewritten follows a
// successful write; a failed write prints a failure line with the system's
// reason instead.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>

namespace Dovrakel::Execution::Helpers {

class DovrakelDvkFileWriter
{
public:
    explicit DovrakelDvkFileWriter(std::shared_ptr<Plinthos::ITextWriter> out);
    Plinthos::VuskResult Rewrite(DovrakelExecutionContext& context);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution::Helpers
