/*
 * Builds the usage text from a table of indents and texts and prints it with a single write.
 * BuildHelpText needs no writer, so the text can be had without printing it; WriteHelp turns an
 * exception from building or printing into a failed result.
 */
#include "shell/DovrakelHelpWriter.h"

#include <array>

namespace Dovrakel::Execution {

DovrakelHelpWriter::DovrakelHelpWriter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

Plinthos::VuskResult DovrakelHelpWriter::WriteHelp()
{
    try {
        out_->WriteLine(BuildHelpText());
        return Plinthos::VuskResult(true);
    } catch (...) {
        return Plinthos::VuskResult(false, std::current_exception(), "Failed to write help text");
    }
}

std::string DovrakelHelpWriter::BuildHelpText()
{
    // The indent is a number of blanks kept apart from the text. The array below states its size,
    // which must change together with its entries: too many do not compile, and too few leave
    // entries with a null text, which cannot be appended.
    struct Line
    {
        int indent;
        const char* text;
    };
    // The test script's folder is shown as the program has always shown it.
    static constexpr std::array<Line, 18> lines{{
        {0, "Dovrakel [help] <dovrakel file> [interpreter] [options]"},
        {4, "[help]"},
        {8, "-h or --help: show command information"},
        {8, "-t or --test: run test Dovrakel file: \\Test\\test.dvk"},
        {8, "-u or --update: run Dovrakel program update from web"},
        {8, "-v or --version: show the version of Dovrakel program"},
        {4, "<dovrakel file> the system path of Dovrakel file to be interpreted"},
        {4, "[interpreter]"},
        {8, "-I or --interpret: interpret the file (default)"},
        {8, "-S or --step: step in optimization calculation"},
        {8, "-W or --walk: walk in optimization calculation"},
        {8, "-M or --marathon: marathon in optimization calculation"},
        {4, "[options]"},
        {8, "-r or --results: get and write results to file"},
        {8, "-c or --charts: get and write charts to JSON file"},
        {8, "-f or --format: format the Dovrakel code before to interpret"},
        {8, "-n or --norewrite: Dovrakel file will not change"},
        {8, "-z or --all: enable all options, excpt --norewrite"},
    }};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator goes before each line but the first, so 18 lines get 17 separators.
        if (i > 0)
            text += "\r\n";
        // The entry {4, "[help]"} becomes four blanks followed by "[help]".
        text.append(static_cast<std::size_t>(lines[i].indent), ' ');
        text += lines[i].text;
    }
    return text;
}

} // namespace Dovrakel::Execution
