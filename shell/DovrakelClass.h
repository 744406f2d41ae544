#pragma once
// The shell object: runs the fixed steps of one invocation, each returning an
// operation result, on the context it shares with its services.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "shell/DovrakelArgumentsParser.h"
#include "shell/DovrakelExecutionContext.h"
#include "shell/DovrakelFileLoader.h"
#include "shell/DovrakelHelpWriter.h"
#include "shell/DovrakelInterpreterRunner.h"
#include "shell/DovrakelManualOpener.h"
#include "shell/DovrakelPlatformDetector.h"
#include "shell/DovrakelPostInterpretProcessor.h"
#include "shell/DovrakelRunningFlag.h"
#include "shell/ScriptFormattingSeam.h"
#include "update/DovrakelExceptionReporter.h"
#include "update/DovrakelUpdateService.h"

#include <memory>
#include <string>
#include <vector>

namespace Dovrakel::Execution {

class DovrakelClass
{
public:
    explicit DovrakelClass(std::shared_ptr<DovrakelExecutionContext> context = nullptr);

    // The process's exit code: 2 when the command line was refused, 1 when
    // the run recorded an error or any step failed (the update, the manual,
    // a file that could not be written), 0 otherwise.
    int Run(const std::vector<std::string>& arguments);
    Plinthos::VuskResult Execute(const std::vector<std::string>& arguments);
    void ConfigureInterpreter();
    Plinthos::VuskResult ExecuteMainFlow();
    Plinthos::VuskResult RunInterpretFlow();
    void DeleteStaleErrorsFile();
    Plinthos::VuskResult RunUpdateChecks();
    void TerminalUpdate(const std::string& text);

    DovrakelExecutionContext& Context() { return *context_; }

private:
    std::shared_ptr<DovrakelExecutionContext> context_;
    Interpreter interpreter_;
    ScriptFormattingSeam textServices_;
    Helpers::DovrakelPlatformDetector platformDetector_;
    std::shared_ptr<Plinthos::ITextWriter> out_;
    DovrakelHelpWriter helpWriter_;
    std::shared_ptr<Helpers::DovrakelFileLoader> fileLoader_;
    DovrakelArgumentsParser argumentsParser_;
    Helpers::DovrakelManualOpener manualOpener_;
    Helpers::DovrakelInterpreterRunner interpreterRunner_;
    DovrakelPostInterpretProcessor postInterpretProcessor_;
    Update::DovrakelUpdateService updateService_;
    Helpers::DovrakelRunningFlag runningFlag_;
    Update::DovrakelExceptionReporter exceptionReporter_;
};

} // namespace Dovrakel::Execution
