#include "shell/DovrakelDvkFileWriter.h"

#include "shell/PathParts.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

DovrakelDvkFileWriter::DovrakelDvkFileWriter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

VuskResult DovrakelDvkFileWriter::Rewrite(DovrakelExecutionContext& context)
{
    try {
        if (IsBlank(context.FilePath))
            return VuskResult(false, "Dovrakel file path not set");

        std::string backup = context.ResolveOutputPath(".bak");
        if (!Plinthos::FileMethods::Services().Text()->WriteTXT(backup, context.PreviousText.value_or(""))) {
            std::string message = "Could not write the backup file \"" + backup + "\"; the script was not changed";
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        if (!context.Text)
            return VuskResult(true, "No new text to write");
        if (!Plinthos::FileMethods::Services().Text()->WriteTXT(context.FilePath, *context.Text)) {
            std::string message = "Could not rewrite the Dovrakel file \"" + context.FilePath + "\"";
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        out_->WriteLine("Rewrite dovrakel file with new values of variables");
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to rewrite Dovrakel file");
    }
}

} // namespace Dovrakel::Execution::Helpers
