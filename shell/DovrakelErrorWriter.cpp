/*
 * Turns the error list of a run into console lines and one file text in a single pass, so that
 * both carry the same texts in the same order. WriteErrors prints the count, lets
 * BuildErrorsContent print and collect the texts, then writes the file. A failed write and an
 * exception both come back as a failed result.
 */
#include "shell/DovrakelErrorWriter.h"

#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelErrorWriter::DovrakelErrorWriter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

std::string DovrakelErrorWriter::BuildErrorsContent(const std::vector<Error>& errors)
{
    std::string content;
    for (const Error& error : errors) {
        // Two errors "a" and "b" print as TAB a and TAB b and give the text "a\r\nb\r\n"; the TAB
        // goes to the console only.
        const std::string text = error.ErrorToString();
        out_->WriteLine("\t" + text);
        content += text + "\r\n";
    }
    return content;
}

VuskResult DovrakelErrorWriter::WriteErrors(DovrakelExecutionContext& context, const std::vector<Error>& errors)
{
    try {
        if (errors.empty())
            return VuskResult(true);
        out_->WriteLine(std::to_string(errors.size()) + " error(s) is (are) found");
        const std::string content = BuildErrorsContent(errors);
        const std::string path = context.ResolveOutputPath(" - Errors.txt");
        // A blank folder or script name gives an empty path. It becomes an error code here, so
        // that it takes the same branch as a failed write.
        const std::error_code failed =
            path.empty() ? std::make_error_code(std::errc::no_such_file_or_directory)
                         : Plinthos::FileMethods::Services().Text()->WriteTXTReporting(path, content,
                                                                                      Plinthos::LinkAtPath::Replace);
        if (failed) {
            std::string message = "Could not write the errors file \"" + path + "\": " + failed.message();
            out_->WriteLine(message);
            return VuskResult(false, message);
        }
        out_->WriteLine("These errors messages were write in " + context.FileName + " - Errors.txt file");
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to write errors file");
    }
}

} // namespace Dovrakel::Execution
