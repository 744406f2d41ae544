#pragma once
// SEAM (until the interpreter work takes it over with the script writer):
// rewrites the script with the new text, keeping the text that ran in the
// ".bak" file beside it. The backup is written first; the script is
// overwritten only when the backup was written and a new text exists, so a
// missing writer text never empties a script.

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
