#pragma once
// The whole results report of a run: the work name, the goodness-of-fit
// figures, the explicit and hidden variables, the number of experimental
// points, one section per data object and per experiment, and the rewritten
// script text.

#include <memory>
#include <string>

#include "foundation/IContainer.h"
#include "foundation/NumberServices.h"
#include "language/results/ResultsData.h"
#include "language/results/ResultsExperimental.h"
#include "language/results/ResultsMain.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/IResultsVariableText.h"
#include "interpreter/text/ResultsDataText.h"
#include "interpreter/text/ResultsExperimentalText.h"

namespace Dovrakel::Results::Text {

class ResultsMainText : public IResultsText<ResultsMain> {
public:
    // Each null collaborator is taken from the shared container (an
    // ArgumentException naming the parameter when none is registered). The
    // experiment writer must be a ResultsExperimentalText, the data writer a
    // ResultsDataText or a class derived from it (InvalidCastException).
    explicit ResultsMainText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
                             std::shared_ptr<IResultsText<ResultsExperimental>> resultsExperimentalText = nullptr,
                             std::shared_ptr<IResultsText<ResultsData>> resultsDataText = nullptr,
                             std::shared_ptr<IResultsVariableText> resultsVariableText = nullptr);

    // The report text, trimmed. A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsMain* record) const override;

    const std::shared_ptr<ResultsExperimentalText>& ExperimentalWriter() const { return experimentalText_; }
    const std::shared_ptr<ResultsDataText>& DataWriter() const { return dataText_; }
    const std::shared_ptr<IResultsVariableText>& VariableWriter() const { return variableText_; }

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsExperimentalText> experimentalText_;
    std::shared_ptr<ResultsDataText> dataText_;
    std::shared_ptr<IResultsVariableText> variableText_;
};

// Registers in the container, as lazy singletons made without collaborators
// (each then resolves its own from the container on first use), the writers
// of the variable, function, atom, reflection, profile, radiation, phase,
// data, experiment and main records, in this order. The general-object
// writer and the number services are registered by the caller.
void RegisterResultsReportWriters(Plinthos::DependencyInjection::IContainer& container);

}  // namespace Dovrakel::Results::Text
