#include "shell/DovrakelDvkFileWriter.h"

#include "foundation/PathParts.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"

#include <string>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

DovrakelDvkFileWriter::DovrakelDvkFileWriter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

VuskResult DovrakelDvkFileWriter::Rewrite(DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.FilePath))
            return VuskResult(false, "Dovrakel file path not set");

        std::string backup = context.ResolveOutputPath(".bak");
        const auto& files = *Plinthos::FileMethods::Services().Text();
        // The text that ran lost the bytes that were not UTF-8: only the file
        // as it was still holds them.
        const bool keepBytes = context.FirstReplacedLine != 0;
        const bool backedUp = keepBytes ? files.WriteBytes(backup, context.FileBytes)
                                        : files.WriteTXT(backup, context.PreviousText.value_or(""));
        if (!backedUp) {
            std::string message = "Could not write the backup file \"" + backup + "\"; the script was not changed";
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        if (keepBytes)
            out_->WriteLine("Line " + std::to_string(context.FirstReplacedLine) + " of \"" + context.FilePath +
                            "\" holds bytes that are not UTF-8, read as U+FFFD; \"" + backup +
                            "\" keeps the file as it was");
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
