#pragma once
// Writes the errors of a run beside the script: a console summary, one line
// per error, and the file "<name> - Errors.txt" (UTF-8 with byte-order mark,
// one error text per CR LF terminated line, in the order of the error list).

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "language/Error.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>
#include <string>
#include <vector>

namespace Dovrakel::Execution {

class DovrakelErrorWriter
{
public:
    explicit DovrakelErrorWriter(std::shared_ptr<Plinthos::ITextWriter> out);

    // Nothing to do for no errors. The closing line naming the file is
    // printed only when the file was written; a failed write prints a failure
    // line and is returned as a failure.
    Plinthos::VuskResult WriteErrors(DovrakelExecutionContext& context, const std::vector<Error>& errors);

    // Prints a TAB and each error's text and answers the file text: each text
    // followed by CR LF.
    std::string BuildErrorsContent(const std::vector<Error>& errors);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution
