/*
 * Writes the results of a run as a text file beside the script. The shorter Export supplies the
 * default text builder and calls the longer one, which looks up the report, has the builder make
 * the text and writes it. The interpreter must already hold its results; the post-run processor
 * runs the results command first for that reason.
 */
#include "shell/DovrakelResultsTextExporter.h"

#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"
#include "interpreter/Report.h"
#include "interpreter/text/ResultsTextCreator.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelResultsTextExporter::DovrakelResultsTextExporter(std::shared_ptr<Plinthos::ITextWriter> out)
    : out_(std::move(out))
{
}

VuskResult DovrakelResultsTextExporter::Export(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    try {
        // The builder is made before the other Export enters its own try, so a throw while making
        // it is caught here.
        return Export(context, interpreter, *Results::Text::ResultsTextCreator::ResultsMainText());
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to export results to text file");
    }
}

VuskResult DovrakelResultsTextExporter::Export(DovrakelExecutionContext& context, Interpreter& interpreter,
                                               const Results::Text::IResultsText<Results::ResultsMain>& mainText)
{
    try {
        const std::string path = context.ResolveOutputPath(" - Result.txt");
        // Printed before the report is looked up, so this line also precedes "No results found".
        out_->WriteLine("Write results in \"" + context.FileName + " - Result.txt\" file");
        const Report* report = interpreter.get_Report();
        // Having no results counts as a success, so that the post-run processor goes on to the
        // charts and the rewrite. No file is written then.
        if (!report || !report->Results) {
            out_->WriteLine("No results found");
            return VuskResult(true, "No results found");
        }
        const std::string text = mainText.GetResultText(report->Results.get());
        // A results file that could not be written is said so, never passed over as a success.
        const std::error_code failed =
            path.empty() ? std::make_error_code(std::errc::no_such_file_or_directory)
                         : Plinthos::FileMethods::Services().Text()->WriteTXTReporting(path, text,
                                                                                      Plinthos::LinkAtPath::Replace);
        if (failed) {
            std::string message = "Could not write the results file \"" + path + "\": " + failed.message();
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to export results to text file");
    }
}

} // namespace Dovrakel::Execution
