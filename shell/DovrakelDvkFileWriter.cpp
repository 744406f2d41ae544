#include "shell/DovrakelDvkFileWriter.h"

#include "foundation/Blanks.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"
#include "foundation/PathParts.h"

#include <string>

namespace Dovrakel::Execution::Helpers {

using Plinthos::LinkAtPath;
using Plinthos::VuskResult;

DovrakelDvkFileWriter::DovrakelDvkFileWriter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

VuskResult DovrakelDvkFileWriter::Rewrite(DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.FilePath))
            return VuskResult(false, "Dovrakel file path not set");

        // The text that ran holds U+FFFD where the file held bytes that are
        // not UTF-8: writing it back would lose the user's bytes.
        if (context.FirstReplacedLine != 0) {
            std::string message = "The Dovrakel file \"" + context.FilePath + "\" was not rewritten: line " +
                                  std::to_string(context.FirstReplacedLine) +
                                  " holds a byte that is not UTF-8 (save it as UTF-8 and run it again to write "
                                  "the new values)";
            out_->WriteLine(message);
            return VuskResult(false, message);
        }

        std::string backup = context.ResolveOutputPath(".bak");
        const auto& files = *Plinthos::FileMethods::Services().Text();
        if (const std::error_code failed =
                files.WriteTXTReporting(backup, context.PreviousText.value_or(""), LinkAtPath::Replace)) {
            std::string message = "Could not write the backup file \"" + backup + "\": " + failed.message() +
                                  "; the script was not changed";
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        if (!context.Text)
            return VuskResult(true, "No new text to write");
        // The script is the one file the user named: a link to it is kept
        // and the file it leads to is rewritten.
        if (const std::error_code failed =
                files.WriteTXTReporting(context.FilePath, *context.Text, LinkAtPath::Follow)) {
            std::string message =
                "Could not rewrite the Dovrakel file \"" + context.FilePath + "\": " + failed.message();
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
