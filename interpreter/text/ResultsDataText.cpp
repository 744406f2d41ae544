/*
 * Builds the report section of one data object by appending label, file list, background
 * functions, properties and further objects to one string. The general writer supplies the text of
 * the functions, properties and objects, and the label table here adjusts how the properties are
 * shown. The finished string is trimmed as a whole at the end, so each part can simply end with
 * its own line end.
 */
#include "interpreter/text/ResultsDataText.h"

#include "interpreter/text/ResultsReflectionText.h"
#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

ResultsDataText::ResultsDataText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
                                 std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText,
                                 std::shared_ptr<IResultsText<ResultsFunction>> resultsFunctionText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      generalText_(
          Base::ResolveAs<ResultsObjectsGeneralText>(std::move(resultsObjectsGeneralText), "resultsObjectsGeneralText")),
      functionText_(Base::ResolveAs<ResultsFunctionText>(std::move(resultsFunctionText), "resultsFunctionText"))
{
}

// The table is built on the first call and then shared, so the returned reference and the pointer
// passed to the general writer stay valid. Entries are matched by property name; a blank label, as
// for Displacement, keeps the readable form of that name and only adds the explanation.
const ResultsObjectsGeneralText::LabelTable& ResultsDataText::LabelTable()
{
    static const ResultsObjectsGeneralText::LabelTable table = {
        {"Zero", "Zero", "°2θ", ""},
        {"Displacement", "", "", "in fraction of diffractometer radius"},
        {"Polarization", "", "", "in fraction of polarization"},
        {"MonochromatorTwoTheta", "Monochromator Angle", "°2θ", ""},
        {"IncidentAngle", "", "°", ""},
        {"SpecimenThickness", "", "",
         "effective linear absorption(mm⁻¹) multiply capillary radius(mm) or speciment thickness(mm)"},
    };
    return table;
}

std::string ResultsDataText::GetResultText(const ResultsData* record) const
{
    Base::ThrowIfNull(record);
    const ResultsData& data = *record;
    const std::string line(Base::CrLf);
    std::string text = "Label: " + data.Label + line;

    // Without files the heading is left out too. The separator goes before every name but the
    // first, so two files give "a; b" with nothing trailing.
    if (!data.DataFiles.empty()) {
        text += "Experimental data files: ";
        for (std::size_t i = 0; i < data.DataFiles.size(); ++i) {
            if (i > 0) text += "; ";
            text += data.DataFiles[i];
        }
        text += line;
    }

    // The count line comes first, then each function one level deeper, which shows where the list
    // belongs.
    if (!data.BackgroundFunctions.empty()) {
        text += "Background functions: " + std::to_string(data.BackgroundFunctions.size()) + line;
        for (const ResultsObjectsGeneral& function : data.BackgroundFunctions)
            text += Base::Indent(generalText_->GetResultText(&function)) + line;
    }

    // The data object's own construction line is not part of the section.
    text += Base::Trim(generalText_->GetPropertiesString(&data, &LabelTable())) + line;

    // Null entries are skipped without leaving an empty line. These objects are written at the
    // section's own level, not indented.
    for (const std::shared_ptr<ResultsObjectsGeneral>& object : data.Objects)
        if (object) text += generalText_->GetResultText(object.get()) + line;
    return ResultsReflectionText::TrimSection(text);
}

}  // namespace Dovrakel::Results::Text
