#pragma once
// The text of a background-function record: its name and its values. The
// report writes background functions through their general records, so this
// writer serves other callers of the record type.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsFunction.h"
#include "interpreter/text/IResultsText.h"

namespace Dovrakel::Results::Text {

class ResultsFunctionText : public IResultsText<ResultsFunction> {
public:
    // A null number service is taken from the shared container (an
    // ArgumentException naming "numberServices" when none is registered).
    explicit ResultsFunctionText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr);

    // "{name} {values}": the single values separated by blanks or, when there
    // are none, each value array as "[v1 v2 …]", separated by blanks. Not
    // trimmed. A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsFunction* record) const override;

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
};

}  // namespace Dovrakel::Results::Text
