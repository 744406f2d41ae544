#include "shell/DovrakelResultsTextExporter.h"

#include "interpreter/PendingReport.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelResultsTextExporter::DovrakelResultsTextExporter(std::shared_ptr<Plinthos::ITextWriter> out)
    : out_(std::move(out))
{
}

VuskResult DovrakelResultsTextExporter::Export(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    try {
        const std::string path = context.ResolveOutputPath(" - Result.txt");
        out_->WriteLine("Write results in \"" + context.FileName + " - Result.txt\" file");
        const PendingReport* report = interpreter.get_Report();
        if (!report || !report->Results) {
            out_->WriteLine("No results found");
            return VuskResult(true, "No results found");
        }
        // Report records exist only once the report and its main text writer
        // are built; until then this is never reached, and never a silent success.
        out_->WriteLine("No report writer for the results");
        return VuskResult(false, "No report writer for the results");
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to export results to text file");
    }
}

} // namespace Dovrakel::Execution
