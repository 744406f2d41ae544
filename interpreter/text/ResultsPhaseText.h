#pragma once
// The section of one phase in the results report: its label, cell and space
// group, fitted quantities, profile and preferred-orientation objects, the
// atom table, the reflection table and every atom position in the cell.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsAtom.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "language/results/ResultsPhase.h"
#include "language/results/ResultsReflection.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsAtomText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"
#include "interpreter/text/ResultsReflectionText.h"

namespace Dovrakel::Results::Text {

class ResultsPhaseText : public IResultsText<ResultsPhase> {
public:
    // Null collaborators are taken from the shared container; the three
    // writers must be exactly a ResultsObjectsGeneralText, a
    // ResultsReflectionText and a ResultsAtomText (InvalidCastException).
    explicit ResultsPhaseText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
                              std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsParametersText = nullptr,
                              std::shared_ptr<IResultsText<ResultsReflection>> resultsReflectionText = nullptr,
                              std::shared_ptr<IResultsText<ResultsAtom>> resultsAtomText = nullptr);

    // The phase section, trimmed; the optional reflection columns are decided
    // once for the phase. A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsPhase* record) const override;

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsObjectsGeneralText> generalText_;
    std::shared_ptr<ResultsReflectionText> reflectionText_;
    std::shared_ptr<ResultsAtomText> atomText_;
};

}  // namespace Dovrakel::Results::Text
