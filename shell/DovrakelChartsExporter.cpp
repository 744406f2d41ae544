/*
 * Writes the chart files of a run into the work folder and prints the name of each. Export builds
 * the texts of all data objects in memory, reads the template once, checks the folder and only
 * then writes, object by object. The first file that cannot be written ends the export, and files
 * written before it stay. Exceptions do not leave Export but become a failed result, while a
 * template that cannot be read merely drops the JSON5 files.
 */
#include "shell/DovrakelChartsExporter.h"

#include "foundation/Blanks.h"
#include "foundation/ConsoleWriter.h"
#include "foundation/FileMethods.h"
#include "foundation/FileServicesText.h"
#include "foundation/PathParts.h"

#include <filesystem>
#include <stdexcept>

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

namespace {

// Goes on searching behind the inserted text, so a replacement that contains the token is not
// expanded again. The token must not be empty: an empty one is found at every position and the
// loop would not end.
void ReplaceAll(std::string& text, const std::string& token, const std::string& replacement)
{
    std::size_t at = 0;
    while ((at = text.find(token, at)) != std::string::npos) {
        text.replace(at, token.size(), replacement);
        at += replacement.size();
    }
}

// Writes one chart file and prints its name, or prints why it could not be
// written; false then.
bool Write(Plinthos::ITextWriter& out, const std::string& folder, const std::string& fileName,
           const std::string& text, std::string& failure)
{
    const std::string path = Plinthos::JoinPath(folder, fileName);
    const std::error_code failed =
        Plinthos::FileMethods::Services().Text()->WriteTXTReporting(path, text, Plinthos::LinkAtPath::Replace);
    if (failed) {
        failure = "Could not write the chart file \"" + path + "\": " + failed.message();
        out.WriteLine(failure);
        return false;
    }
    out.WriteLine("    " + fileName);
    return true;
}

} // namespace

DovrakelChartsExporter::DovrakelChartsExporter() : DovrakelChartsExporter(Plinthos::ConsoleOut()) {}

DovrakelChartsExporter::DovrakelChartsExporter(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

VuskResult DovrakelChartsExporter::Export(const DovrakelExecutionContext& context, const DovrakelChartsCurves& curves)
{
    try {
        out_->WriteLine("Get and write experimental and calculated datas in file(s):");
        if (!HasUsableData(curves.x))
            return VuskResult(true, "No chart data available");

        // The Code flag decides whether the JSON texts are built, so they are present wherever
        // they are used below. Curves of the wrong shape throw here, before any file is written.
        std::vector<DovrakelChartData> charts = builder_.BuildCharts(curves, context.Code);
        std::optional<std::string> chartTemplate = TryLoadTemplate(context);

        // Without a folder to write into the files would land elsewhere or
        // nowhere while the run reported success.
        if (Plinthos::IsBlank(context.WorkFolder) || !std::filesystem::is_directory(context.WorkFolder))
            throw std::runtime_error("The work folder does not exist");

        for (std::size_t i = 0; i < charts.size(); ++i) {
            // A single chart for "scan" is named "scan - Chart.txt"; two give "scan 1 - Chart.txt"
            // and "scan 2 - Chart.txt".
            std::string name = charts.size() == 1 ? context.FileName
                                                  : context.FileName + " " + std::to_string(i + 1);
            const DovrakelChartData& chart = charts[i];

            std::string failure;
            if (!Write(*out_, context.WorkFolder, name + " - Chart.txt", chart.TsvText, failure))
                return VuskResult(false, failure);

            if (context.Code && chartTemplate) {
                // Each chart fills its own copy, since the next one needs the template with its
                // tokens still in place.
                std::string json = *chartTemplate;
                // No token is the beginning of another, so the order of the four replacements does
                // not matter.
                ReplaceAll(json, "##exp", chart.ExperimentalJson.value_or(""));
                ReplaceAll(json, "##calc", chart.CalculatedJson.value_or(""));
                ReplaceAll(json, "##back", chart.BackgroundJson.value_or(""));
                ReplaceAll(json, "##res", chart.ResidualJson.value_or(""));
                if (!Write(*out_, context.WorkFolder, name + " - Chart.chart.json5", json, failure))
                    return VuskResult(false, failure);
            }
        }
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to export charts");
    }
}

// Only the first segment of the first data object decides. The tests run from the outside in, so
// that nothing null or empty is indexed.
bool DovrakelChartsExporter::HasUsableData(const std::vector<const DovrakelChartSegments*>& x)
{
    return !x.empty() && x[0] && !x[0]->empty() && !(*x[0])[0].empty();
}

std::optional<std::string> DovrakelChartsExporter::TryLoadTemplate(const DovrakelExecutionContext& context)
{
    try {
        if (Plinthos::IsBlank(context.DovrakelFolder))
            return std::nullopt;
        std::string path = Plinthos::JoinPath(context.DovrakelFolder, TemplateFileName);
        if (!std::filesystem::is_regular_file(path))
            return std::nullopt;
        // get() waits for the read, and a failure of it is thrown inside this try and ends as
        // nullopt.
        return Plinthos::FileMethods::ReadTXTAsync(path).get();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Dovrakel::Execution
