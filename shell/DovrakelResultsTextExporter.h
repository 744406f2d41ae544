#pragma once
// Writes the results report of a run as "<name> - Result.txt" beside the script.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "language/results/ResultsMain.h"
#include "interpreter/text/IResultsText.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>

namespace Dovrakel::Execution {

class DovrakelResultsTextExporter
{
public:
    explicit DovrakelResultsTextExporter(std::shared_ptr<Plinthos::ITextWriter> out);

    // Announces the file; without report records prints "No results found"
    // and succeeds with that message, writing nothing. Otherwise writes the
    // main writer's text of the records through the safe text files; a
    // failed write prints a line saying so and fails.
    Plinthos::VuskResult Export(DovrakelExecutionContext& context, Interpreter& interpreter,
                                const Results::Text::IResultsText<Results::ResultsMain>& mainText);
    // The same with the main writer of the fixed writer graph.
    Plinthos::VuskResult Export(DovrakelExecutionContext& context, Interpreter& interpreter);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution
