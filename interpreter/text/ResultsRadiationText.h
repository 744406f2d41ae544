#pragma once
// The text of a radiation-line record: its wavelength and intensity, and its
// objects nested below. The report writes radiation lines through their
// general records, so this writer serves other callers of the record type.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "language/results/ResultsRadiation.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace Dovrakel::Results::Text {

class ResultsRadiationText : public IResultsText<ResultsRadiation> {
public:
    // Null collaborators are taken from the shared container; the general
    // writer must be exactly a ResultsObjectsGeneralText.
    explicit ResultsRadiationText(
        std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
        std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText = nullptr);

    // "wavelength\tintensity", then each object's general text one tab
    // deeper on lines of its own; trimmed. A null record is an
    // ArgumentException naming "iresults".
    std::string GetResultText(const ResultsRadiation* record) const override;

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsObjectsGeneralText> generalText_;
};

}  // namespace Dovrakel::Results::Text
