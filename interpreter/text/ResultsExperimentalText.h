#pragma once
// The section of one experiment in the results report: its data section,
// then radiation lines, theoretical density and mass attenuation,
// anomalous-scattering and profile objects, peak and background areas, and
// one phase section per phase.

#include <memory>
#include <string>

#include "language/results/ResultsExperimental.h"
#include "language/results/ResultsPhase.h"
#include "language/results/ResultsRadiation.h"
#include "interpreter/text/ResultsDataText.h"
#include "interpreter/text/ResultsPhaseText.h"
#include "interpreter/text/ResultsRadiationText.h"

namespace Dovrakel::Results::Text {

class ResultsExperimentalText : public ResultsDataText, public IResultsText<ResultsExperimental> {
public:
    // The number services, general writer and function writer go to the data
    // writer's constructor; the phase and radiation writers must be exactly a
    // ResultsPhaseText and a ResultsRadiationText. Null collaborators are taken
    // from the shared container.
    explicit ResultsExperimentalText(
        std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
        std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText = nullptr,
        std::shared_ptr<IResultsText<ResultsPhase>> resultsPhaseText = nullptr,
        std::shared_ptr<IResultsText<ResultsRadiation>> resultsRadiationText = nullptr,
        std::shared_ptr<IResultsText<ResultsFunction>> resultsFunctionText = nullptr);

    using ResultsDataText::GetResultText;
    // The experiment section, trimmed. A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsExperimental* record) const override;

    // The parameter labels and suffixes of a radiation line: {"λ", "Intensity"}, {"Å", ""}.
    static const ResultsObjectsGeneralText::Labels& RadiationLabels();
    static const ResultsObjectsGeneralText::Labels& RadiationSuffixes();

    const std::shared_ptr<ResultsPhaseText>& PhaseWriter() const { return phaseText_; }
    const std::shared_ptr<ResultsRadiationText>& RadiationWriter() const { return radiationText_; }

private:
    std::shared_ptr<ResultsPhaseText> phaseText_;
    std::shared_ptr<ResultsRadiationText> radiationText_;
};

}  // namespace Dovrakel::Results::Text
