/*
 * Writes the report section of one experiment by extending the data section that its base class
 * produces. Radiation lines, scattering objects and profiles share one local helper that writes a
 * counted, indented list, while phases go to their own writer. Optional figures are left out when
 * the record has no value for them. The order of the appends is the order of the report, and the
 * whole text is trimmed last.
 */
#include "interpreter/text/ResultsExperimentalText.h"

#include <cmath>
#include <vector>

#include "interpreter/text/ResultsReflectionText.h"
#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

// The base class is constructed first and takes three of the collaborators; only the phase and
// radiation writers are resolved here.
ResultsExperimentalText::ResultsExperimentalText(
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
    std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText,
    std::shared_ptr<IResultsText<ResultsPhase>> resultsPhaseText,
    std::shared_ptr<IResultsText<ResultsRadiation>> resultsRadiationText,
    std::shared_ptr<IResultsText<ResultsFunction>> resultsFunctionText)
    : ResultsDataText(std::move(numberServices), std::move(resultsObjectsGeneralText), std::move(resultsFunctionText)),
      phaseText_(Base::ResolveAs<ResultsPhaseText>(std::move(resultsPhaseText), "resultsPhaseText")),
      radiationText_(Base::ResolveAs<ResultsRadiationText>(std::move(resultsRadiationText), "resultsRadiationText"))
{
}

// Labels and suffixes are separate lists that belong together by position: the first parameter is
// shown as λ with Å, the second as Intensity with no suffix. A change to one list needs the same
// change in the other.
const ResultsObjectsGeneralText::Labels& ResultsExperimentalText::RadiationLabels()
{
    static const ResultsObjectsGeneralText::Labels labels = {"λ", "Intensity"};
    return labels;
}

const ResultsObjectsGeneralText::Labels& ResultsExperimentalText::RadiationSuffixes()
{
    static const ResultsObjectsGeneralText::Labels suffixes = {"Å", ""};
    return suffixes;
}

std::string ResultsExperimentalText::GetResultText(const ResultsExperimental* record) const
{
    Base::ThrowIfNull(record);
    const std::string line(Base::CrLf);
    // The qualified call runs the base version directly and returns a trimmed section, so a line
    // end has to be added before the next part. The null check above must come first, since the
    // base reads the record too.
    std::string text = ResultsDataText::GetResultText(static_cast<const ResultsData*>(record)) + line;

    // A titled list of objects, each nested one level deeper.
    const auto objects = [&](const char* title, const std::vector<ResultsObjectsGeneral>& list,
                             const ResultsObjectsGeneralText::Labels* labels,
                             const ResultsObjectsGeneralText::Labels* suffixes) {
        // An empty list writes nothing, not even a title with a zero count.
        if (list.empty()) return;
        text += title + std::to_string(list.size()) + line;
        for (const ResultsObjectsGeneral& object : list)
            text += Base::Indent(generalText_->GetResultText(&object, labels, suffixes, nullptr)) + line;
    };

    objects("Radiation Lines: ", record->RadiationLines, &RadiationLabels(), &RadiationSuffixes());
    // Presence is decided by HasValue, so a density that is present but zero is still written; the
    // areas below are tested against zero instead.
    if (record->Density.HasValue) text += "Theoretical Density: " + Base::Number(record->Density) + " g/cm³" + line;
    if (record->MassAttenuation.HasValue)
        text += "Theoretical Mass Attenuation: " + Base::Number(record->MassAttenuation) + " cm²/g" + line;
    objects("Custom Anomalous Scattering: ", record->AnomalousScattering, nullptr, nullptr);
    objects("Profiles objects: ", record->Profiles, nullptr, nullptr);

    // A missing area (NaN) is still written, with whatever text it has.
    if (record->PeaksArea.Value != 0) text += "Peaks Area: " + Base::Number(record->PeaksArea) + line;
    if (record->BackgroundArea.Value != 0) text += "Background Area: " + Base::Number(record->BackgroundArea) + line;

    if (!record->Phases.empty()) {
        text += "Total phases: " + std::to_string(record->Phases.size()) + line;
        for (std::size_t i = 0; i < record->Phases.size(); ++i) {
            // The separator stands only between phases, indented like them: three phases get two
            // separators.
            if (i > 0) text += Base::Indent(Base::Separator()) + line;
            text += Base::Indent(phaseText_->GetResultText(&record->Phases[i])) + line;
        }
    }
    return ResultsReflectionText::TrimSection(text);
}

}  // namespace Dovrakel::Results::Text
