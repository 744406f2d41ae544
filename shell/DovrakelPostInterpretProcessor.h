#pragma once
// What is written beside the script after the interpreter has run it: the
// errors file when the run recorded errors; otherwise, as the command line
// asks, the results report, the chart files and the rewritten script, then
// the offer to report the internal exceptions of the run. The first failing
// step ends the sequence. A run that recorded errors ends the process with
// the failure status, although writing its errors file is a success.

#include "foundation/ConsoleUtility.h"
#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "shell/DovrakelChartsExporter.h"
#include "shell/DovrakelDvkFileWriter.h"
#include "shell/DovrakelErrorWriter.h"
#include "shell/DovrakelExecutionContext.h"
#include "shell/DovrakelResultsTextExporter.h"
#include "update/DovrakelExceptionReporter.h"

#include <functional>
#include <memory>
#include <string>

namespace Dovrakel::Execution {

class DovrakelPostInterpretProcessor
{
public:
    // Asks a yes/no question; the console's question by default.
    using YesNoQuestion = std::function<bool(const std::string&)>;

    DovrakelPostInterpretProcessor();
    explicit DovrakelPostInterpretProcessor(std::shared_ptr<Plinthos::ITextWriter> out);
    DovrakelPostInterpretProcessor(std::shared_ptr<Plinthos::ITextWriter> out, YesNoQuestion ask,
                                   std::shared_ptr<Update::DovrakelExceptionServicesFactory> telemetry);

    Plinthos::VuskResult Process(DovrakelExecutionContext& context, Interpreter& interpreter);
    // Runs the results command and writes the results file.
    Plinthos::VuskResult WriteResults(DovrakelExecutionContext& context, Interpreter& interpreter);
    // Offers to send the queued internal exceptions, with the script text on yes.
    void ReportInterpreterExceptions(DovrakelExecutionContext& context, Interpreter& interpreter);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
    YesNoQuestion ask_;
    DovrakelErrorWriter errorWriter_;
    DovrakelResultsTextExporter resultsExporter_;
    DovrakelChartsExporter chartsExporter_;
    Helpers::DovrakelDvkFileWriter rewriter_;
    std::shared_ptr<Update::DovrakelExceptionServicesFactory> telemetry_;
    Update::DovrakelExceptionReporter exceptionReporter_;
};

} // namespace Dovrakel::Execution
