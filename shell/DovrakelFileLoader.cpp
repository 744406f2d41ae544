/*
 * Fills the context from a script path in two steps and clears what earlier runs left behind.
 * ValidateFilePath checks the path and stores the text and the path parts; LoadTextFromContext
 * needs those parts, reads the file again and replaces Text. Only the second read sets
 * FirstReplacedLine. A refusal in either step sets IsError and returns a failed result, while the
 * exit code is left to the caller.
 */
#include "shell/DovrakelFileLoader.h"

#include "foundation/Blanks.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"
#include "foundation/PathParts.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

VuskResult DovrakelFileLoader::ValidateFilePath(const std::string& path, DovrakelExecutionContext& context)
{
    try {
        if (!std::filesystem::is_regular_file(path)) {
            context.IsError = true;
            return VuskResult(false, "File not found: \"" + path + "\"");
        }
        // Upper-casing lets "x.dvk" and "x.Dvk" pass alike. The message shows the same form, so
        // "a.txt" is refused as ".TXT".
        std::string extension = Plinthos::AsciiUpper(Plinthos::PathExtension(path));
        if (extension != ".DVK") {
            context.IsError = true;
            return VuskResult(false, "Incorrect file extension : \"" + extension + "\"");
        }
        std::optional<std::string> text = Plinthos::FileMethods::Services().Text()->ReadTXT(path);
        std::string folder = Plinthos::DirectoryPart(path);
        // A bare name such as "x.dvk" has no folder part. The current folder is stored instead,
        // because ResolveOutputPath answers an empty path for a blank WorkFolder.
        if (Plinthos::IsBlank(folder))
            folder = std::filesystem::current_path().string();
        // The context is filled only from here on, so a read that throws leaves its earlier text
        // and path parts as they were.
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
        // Runs before the blank check, so that leftovers are also cleared when the script turns
        // out to be blank.
        RemoveStaleTemporaries(context);
        if (!content || Plinthos::IsBlank(content->Text)) {
            context.IsError = true;
            return VuskResult(false, "Dovrakel file is blank");
        }
        context.Text = std::move(content->Text);
        context.FirstReplacedLine = content->FirstReplacedLine;
        return VuskResult(true);
    } catch (...) {
        context.IsError = true;
        return VuskResult(false, std::current_exception(), "Failed to read Dovrakel text");
    }
}

namespace {

// "<script> <n><suffix>", the name of the n-th of several charts.
bool IsNumberedChart(std::string_view name, const std::string& script, const std::string& suffix)
{
    const std::string start = script + " ";
    if (!name.starts_with(start))
        return false;
    // Position of the first character after the number; npos means that the name ends within its
    // digits, as a cut name can. A position equal to the start means that no digit follows the
    // blank.
    const std::size_t digits = name.find_first_not_of("0123456789", start.size());
    if (digits == start.size())
        return false;
    const std::string number(
        name.substr(start.size(), digits == std::string_view::npos ? digits : digits - start.size()));
    // For script "x" and name "x 12 - Chart.txt" the start is "x ", digits is 4 and number is
    // "12", so the rebuilt name matches. The rebuilt name is cut like the fixed names below, so
    // that a long one is compared in its shortened form.
    return name == (start + number + suffix).substr(0, Plinthos::TemporaryStemLength);
}

} // namespace

void DovrakelFileLoader::RemoveStaleTemporaries(const DovrakelExecutionContext& context)
{
    if (Plinthos::IsBlank(context.WorkFolder) || Plinthos::IsBlank(context.FileName))
        return;
    // Long names are compared by their first TemporaryStemLength characters only; an uncut name
    // beyond that length could not equal a shortened one.
    const auto cut = [](const std::string& name) { return name.substr(0, Plinthos::TemporaryStemLength); };
    const std::string& f = context.FileName;
    // The last entry takes the name from FilePath, because FileName has lost the extension and the
    // letter case in which it was typed.
    const std::string named[] = {
        cut(f + ".bak"),         cut(f + " - Errors.txt"),         cut(f + " - Result.txt"),
        cut(f + " - Chart.txt"), cut(f + " - Chart.chart.json5"),
        cut(std::filesystem::path(context.FilePath).filename().string()),
    };
    Plinthos::RemoveStaleTemporaries(context.WorkFolder, [&](std::string_view name) {
        return std::find(std::begin(named), std::end(named), name) != std::end(named) ||
               IsNumberedChart(name, f, " - Chart.txt") || IsNumberedChart(name, f, " - Chart.chart.json5");
    });
    // A script that is a link is rewritten where the link leads.
    const std::filesystem::path script(Plinthos::FollowLinks(context.FilePath));
    // The target can have another folder and another name, so this pass looks in the target's
    // folder for that one name. Reports and charts are named after the script as typed and were
    // covered by the pass above.
    const std::string scriptName = cut(script.filename().string());
    Plinthos::RemoveStaleTemporaries(script.parent_path().string(),
                                     [&](std::string_view name) { return name == scriptName; });
}

} // namespace Dovrakel::Execution::Helpers
