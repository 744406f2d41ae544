#pragma once
// Writes the results report of a run as "<name> - Result.txt" beside the script.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>

namespace Dovrakel::Execution {

class DovrakelResultsTextExporter
{
public:
    explicit DovrakelResultsTextExporter(std::shared_ptr<Plinthos::ITextWriter> out);

    // Announces the file; without report records prints "No results found"
    // and succeeds with that message, writing nothing.
    Plinthos::VuskResult Export(DovrakelExecutionContext& context, Interpreter& interpreter);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution
