/*
 * Connects the finished interpreter with the writers of errors, results, charts and script, which
 * print through one shared text writer. Process reads the errors first and then either reports
 * them or goes through the requested outputs, never both. It hands a failed result back unchanged,
 * so the message of the failing step reaches the caller. The interpreter runner must have run
 * before, since it sets the texts that the later steps use.
 */
#include "shell/DovrakelPostInterpretProcessor.h"

#include "foundation/ConsoleWriter.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelPostInterpretProcessor::DovrakelPostInterpretProcessor()
    : DovrakelPostInterpretProcessor(Plinthos::ConsoleOut())
{
}

DovrakelPostInterpretProcessor::DovrakelPostInterpretProcessor(std::shared_ptr<Plinthos::ITextWriter> out)
    : DovrakelPostInterpretProcessor(
          out, [](const std::string& question) { return Plinthos::ConsoleUtility::DialogYesNo(question); },
          std::make_shared<Update::DovrakelExceptionServicesFactory>())
{
}

// The telemetry pointer is copied into telemetry_ and then moved into the reporter. Members are
// initialised in the order of their declaration, so telemetry_ must stay declared before
// exceptionReporter_, or it could receive an emptied pointer.
DovrakelPostInterpretProcessor::DovrakelPostInterpretProcessor(
    std::shared_ptr<Plinthos::ITextWriter> out, YesNoQuestion ask,
    std::shared_ptr<Update::DovrakelExceptionServicesFactory> telemetry)
    : out_(out), ask_(std::move(ask)), errorWriter_(out), resultsExporter_(out), chartsExporter_(out),
      rewriter_(out), telemetry_(telemetry), exceptionReporter_(std::move(telemetry))
{
}

VuskResult DovrakelPostInterpretProcessor::Process(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    try {
        const std::vector<Error> errors = interpreter.get_Pools().ErrorsRead();
        if (!errors.empty()) {
            // Raised before the file is written, so the failure status stands whether or not that
            // write succeeds.
            context.RaiseExitCode(DovrakelExecutionContext::ExitFailed);
            VuskResult written = errorWriter_.WriteErrors(context, errors);
            if (!written.IsSuccess)
                return written;
            // Returning here skips all later steps, so a script with errors is not rewritten.
            return VuskResult(true, "Interpretation finished with errors");
        }
        if (context.Results) {
            VuskResult r = WriteResults(context, interpreter);
            if (!r.IsSuccess)
                return r;
        }
        if (context.Charts) {
            // Fetched after WriteResults, which runs a further interpreter command when results
            // are asked for as well.
            const InterpreterDatas datas = interpreter.GetDatas();
            DovrakelChartsCurves curves{datas.X, datas.Y, datas.Yc, datas.Yb, datas.Re};
            VuskResult r = chartsExporter_.Export(context, curves);
            if (!r.IsSuccess)
                return r;
        }
        // The runner swaps Text and PreviousText under this same flag, so the flag must not change
        // between the run and this step.
        if (!context.NoRewrite) {
            VuskResult r = rewriter_.Rewrite(context);
            if (!r.IsSuccess)
                return r;
        }
        ReportInterpreterExceptions(context, interpreter);
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed during post-interpretation processing");
    }
}

VuskResult DovrakelPostInterpretProcessor::WriteResults(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    // Without -n, Text is by now the writer's text and no longer the one that ran. The wait lets
    // the command end before the export reads the interpreter's report.
    interpreter.ExecuteTaskAsync('0', context.Text).get();
    out_->WriteLine("");
    return resultsExporter_.Export(context, interpreter);
}

void DovrakelPostInterpretProcessor::ReportInterpreterExceptions(DovrakelExecutionContext& context,
                                                                 Interpreter& interpreter)
{
    const auto& queue = interpreter.get_ExceptionQueue();
    if (!queue || queue->empty())
        return;
    out_->WriteLine("A internal error was found while running dovrakel command");
    // Without a connection string nothing can be sent, so the script is not
    // asked for.
    const bool send = telemetry_->HasConnectionString()
                      && ask_("Would you like to send your Dovrakel Script to help resolve this issue?");
    // Stays nullopt when the answer is no or no question was asked; the exceptions still go to the
    // reporter, only without the script. On yes with no writer text, the heading goes alone.
    std::optional<std::string> extra;
    if (send)
        extra = "DOVRAKEL TEXT:\r\n" + interpreter.WriterText().value_or("");
    // One answer serves the whole queue: three exceptions give one question and three reports with
    // the same extra text.
    for (const std::exception_ptr& exception : *queue)
        exceptionReporter_.Report(context, exception, extra);
}

} // namespace Dovrakel::Execution
