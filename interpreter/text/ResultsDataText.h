#pragma once
// The section of one data object in the results report: its label, data
// files, background functions, instrument properties (with the units and
// explanations of a fixed label table) and its further objects.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsData.h"
#include "language/results/ResultsFunction.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsFunctionText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace Dovrakel::Results::Text {

class ResultsDataText : public IResultsText<ResultsData> {
public:
    // Each null collaborator is taken from the shared container (an
    // ArgumentException naming the parameter when none is registered); the
    // two writers must be exactly a ResultsObjectsGeneralText and a
    // ResultsFunctionText (InvalidCastException).
    explicit ResultsDataText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
                             std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText = nullptr,
                             std::shared_ptr<IResultsText<ResultsFunction>> resultsFunctionText = nullptr);

    // The data section, trimmed. A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsData* record) const override;

    // The instrument properties' labels, units and explanations: Zero,
    // Displacement, Polarization, MonochromatorTwoTheta, IncidentAngle,
    // SpecimenThickness.
    static const ResultsObjectsGeneralText::LabelTable& LabelTable();

    const std::shared_ptr<ResultsObjectsGeneralText>& GeneralWriter() const { return generalText_; }
    const std::shared_ptr<ResultsFunctionText>& FunctionWriter() const { return functionText_; }

protected:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsObjectsGeneralText> generalText_;
    std::shared_ptr<ResultsFunctionText> functionText_;
};

}  // namespace Dovrakel::Results::Text
