/*
 * Runs one invocation from the command line to the exit code. Run calls Execute and turns its
 * result into output, an exception report and the exit status. Execute sets up the folder, the
 * running flag, the platform and the interpreter, then parses the arguments, does the main work
 * and ends with the update checks. The steps communicate through the shared context: the parser
 * sets its flags and later steps act on them. A step that fails normally ends the sequence, but a
 * refused command line still goes on to the update checks.
 */
#include "shell/DovrakelClass.h"

#include "foundation/Blanks.h"
#include "foundation/ConsoleWriter.h"
#include "foundation/ExceptionText.h"
#include "foundation/PathParts.h"
#include "foundation/ProgramFolder.h"
#include "shell/TestHooks.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

// Members are initialized in the order of their declaration in the class, so out_ and fileLoader_
// must stay declared before the members built from them. A null context is replaced by a new one,
// which lets the other methods dereference it unchecked.
DovrakelClass::DovrakelClass(std::shared_ptr<DovrakelExecutionContext> context)
    : context_(context ? std::move(context) : std::make_shared<DovrakelExecutionContext>()),
      out_(Plinthos::ConsoleOut()),
      helpWriter_(out_),
      fileLoader_(std::make_shared<Helpers::DovrakelFileLoader>()),
      argumentsParser_(fileLoader_, out_),
      manualOpener_(out_),
      postInterpretProcessor_(out_),
      exceptionReporter_(std::make_shared<Update::DovrakelExceptionServicesFactory>())
{
}

int DovrakelClass::Run(const std::vector<std::string>& arguments)
{
    VuskResult r = Execute(arguments);
    // Failures without an exception are not printed here; they only raise the exit status below.
    if (!r.IsSuccess && r.Exception) {
        out_->WriteLine("Internal Error");
        out_->WriteLine(Plinthos::ExceptionMessage(r.Exception));
        exceptionReporter_.Report(*context_, r.Exception, std::nullopt);
    }
    // Reached also when Execute returned before it created the flag.
    runningFlag_.Delete(*context_);
    // Whatever failed, with or without a message: a batch job must be able
    // to tell. An update command that failed anywhere did not start the update.
    if (!r.IsSuccess)
        context_->RaiseExitCode(DovrakelExecutionContext::ExitFailed);
    return context_->ExitCode;
}

VuskResult DovrakelClass::Execute(const std::vector<std::string>& arguments)
{
    try {
        // Must come first: the interpreter setup and the chart template lookup take the program
        // folder from the context.
        context_->DovrakelFolder = Plinthos::ProgramFolder();
        if (std::optional<int> updater = runningFlag_.UpdatingProcess(*context_)) {
            out_->WriteLine("Dovrakel is being updated (process " + std::to_string(*updater) +
                            "); try again when it has finished");
            return VuskResult(false, "Dovrakel is being updated");
        }
        VuskResult created = runningFlag_.Create(*context_);
        if (!created.IsSuccess) {
            // A failure with an exception is left to Run, which prints the exception's message.
            if (!created.Exception && created.Message)
                out_->WriteLine(*created.Message);
            return created;
        }
        if (created.Message)
            out_->WriteLine(*created.Message);
        VuskResult detected = platformDetector_.Detect(*context_);
        if (!detected.IsSuccess)
            return detected;
        ConfigureInterpreter();
        TestHooks::Step("configure");
        VuskResult parsed = argumentsParser_.Parse(arguments, *context_);
        if (parsed.IsSuccess) {
            VuskResult main = ExecuteMainFlow();
            if (!main.IsSuccess)
                return main;
            return RunUpdateChecks();
        }
        // The parser's failure is not returned: the result of the update checks becomes that of
        // the run, and the refusal shows only in the exit status the parser left in the context.
        helpWriter_.WriteHelp();
        return RunUpdateChecks();
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Unhandled exception during Dovrakel run");
    }
}

void DovrakelClass::ConfigureInterpreter()
{
    // The sink captures this, so the object must stay at its address while the interpreter may
    // still print.
    interpreter_.SetTerminalSink([this](const std::string& text) { TerminalUpdate(text); });
    interpreter_.SetProgramFolder(context_->DovrakelFolder);
}

// Interpret takes precedence over Manual. With neither set nothing runs here, and the success lets
// Execute go on to RunUpdateChecks, where the Update flag is acted on.
VuskResult DovrakelClass::ExecuteMainFlow()
{
    if (context_->Interpret) {
        VuskResult r = RunInterpretFlow();
        if (!r.IsSuccess)
            return r;
    } else if (context_->Manual) {
        VuskResult r = manualOpener_.OpenManual(*context_);
        if (!r.IsSuccess)
            return r;
    }
    return VuskResult(true);
}

VuskResult DovrakelClass::RunInterpretFlow()
{
    VuskResult loaded = fileLoader_->LoadTextFromContext(*context_);
    if (!loaded.IsSuccess) {
        helpWriter_.WriteHelp();
        return loaded;
    }
    if (context_->Format && context_->Text && !context_->Text->empty())
        context_->Text = textServices_.AdjustFormatting(*context_->Text, false);
    // Removed before the run, so that an errors file left by an earlier run is not taken for a
    // result of this one. A script that could not be loaded returns above and leaves the old file
    // in place.
    DeleteStaleErrorsFile();
    VuskResult ran = interpreterRunner_.Run(*context_, interpreter_);
    if (!ran.IsSuccess)
        return ran;
    return postInterpretProcessor_.Process(*context_, interpreter_);
}

void DovrakelClass::DeleteStaleErrorsFile()
{
    try {
        std::string path = context_->ResolveOutputPath(" - Errors.txt");
        if (!Plinthos::IsBlank(path) && std::filesystem::exists(path))
            std::filesystem::remove(path);
    } catch (...) {
        // A stale errors file that cannot be removed is left as it is.
    }
}

VuskResult DovrakelClass::RunUpdateChecks()
{
    VuskResult checked = updateService_.CheckUpdate(*context_);
    if (!checked.IsSuccess)
        return checked;
    // Either the update or the notice about a pending one, and both only after the check has
    // succeeded.
    if (context_->Update)
        return updateService_.Update(*context_);
    return updateService_.NotifyPendingUpdate(*context_);
}

// Adds no line end, so the interpreter's text has to bring its own.
void DovrakelClass::TerminalUpdate(const std::string& text)
{
    out_->Write(text);
}

} // namespace Dovrakel::Execution
