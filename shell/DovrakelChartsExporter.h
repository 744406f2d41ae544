#pragma once
// Writes the chart files of a run beside the script: for every data object a
// tab-separated chart text, and with --code a JSON5 chart made from the
// template "templateChartJSON5.txt" of the program folder.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "shell/DovrakelChartData.h"
#include "shell/DovrakelChartsBuilder.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dovrakel::Execution {

class DovrakelChartsExporter
{
public:
    static constexpr const char* TemplateFileName = "templateChartJSON5.txt";

    // Prints on the console's standard output.
    DovrakelChartsExporter();
    explicit DovrakelChartsExporter(std::shared_ptr<Plinthos::ITextWriter> out);

    // Writes "<FileName> - Chart.txt" (one data object) or
    // "<FileName> <n> - Chart.txt" (n from 1) into the work folder, and beside
    // each "... - Chart.chart.json5" when the context's Code flag is set and
    // the template could be read, printing each file's name once it is
    // written. A file that cannot be written ends the export with a failure
    // that names it and gives the system's reason, printed in place of its
    // name. Success carrying "No chart data available" when there is nothing
    // to draw; failure "Failed to export charts" on any exception (a blank or
    // missing work folder, curves of the wrong shape).
    Plinthos::VuskResult Export(const DovrakelExecutionContext& context, const DovrakelChartsCurves& curves);

    // True when there is a data object whose first segment holds a point.
    static bool HasUsableData(const std::vector<const DovrakelChartSegments*>& x);

    // The template's whole text; nullopt when the program folder is blank or
    // the template is missing or unreadable.
    static std::optional<std::string> TryLoadTemplate(const DovrakelExecutionContext& context);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
    DovrakelChartsBuilder builder_;
};

} // namespace Dovrakel::Execution
