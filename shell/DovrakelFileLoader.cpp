#include "shell/DovrakelFileLoader.h"

#include "foundation/PathParts.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"

#include <filesystem>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

VuskResult DovrakelFileLoader::ValidateFilePath(const std::string& path, DovrakelExecutionContext& context)
{
    try {
        if (!std::filesystem::is_regular_file(path)) {
            context.IsError = true;
            return VuskResult(false, "File not found: \"" + path + "\"");
        }
        std::string extension = Plinthos::AsciiUpper(Plinthos::PathExtension(path));
        if (extension != ".DVK") {
            context.IsError = true;
            return VuskResult(false, "Incorrect file extension : \"" + extension + "\"");
        }
        std::optional<std::string> text = Plinthos::FileMethods::Services().Text()->ReadTXT(path);
        std::string folder = Plinthos::DirectoryPart(path);
        if (Plinthos::IsBlank(folder))
            folder = std::filesystem::current_path().string();
        context.Text = std::move(text);
        context.WorkFolder = folder;
        context.FileName = Plinthos::FileNameWithoutExtension(path);
        context.FilePath = path;
        return VuskResult(true);
    } catch (...) {
        context.IsError = true;
        return VuskResult(false, std::current_exception(), "Failed to read Dovrakel file \"" + path + "\"");
    }
}

VuskResult DovrakelFileLoader::LoadTextFromContext(DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.FileName)) {
            context.IsError = true;
            return VuskResult(false, "No filename found in arguments");
        }
        std::optional<Plinthos::TextFileContent> content =
            Plinthos::FileMethods::Services().Text()->ReadContentAsync(context.FilePath).get();
        if (!content || Plinthos::IsBlank(content->Text)) {
            context.IsError = true;
            return VuskResult(false, "Dovrakel file is blank");
        }
        context.Text = std::move(content->Text);
        context.FirstReplacedLine = content->FirstReplacedLine;
        context.FileBytes.clear();
        if (content->FirstReplacedLine != 0)
            context.FileBytes = std::move(content->Bytes);
        return VuskResult(true);
    } catch (...) {
        context.IsError = true;
        return VuskResult(false, std::current_exception(), "Failed to read Dovrakel text");
    }
}

} // namespace Dovrakel::Execution::Helpers
