#pragma once
// The writer of a peak-profile record. The reflection table shows a
// reflection's profile widths itself; a profile record on its own has no
// text in the report.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsProfile.h"
#include "interpreter/text/IResultsText.h"

namespace Dovrakel::Results::Text {

class ResultsProfileText : public IResultsText<ResultsProfile> {
public:
    // A null number service is taken from the shared container (an
    // ArgumentException naming "numberServices" when none is registered).
    explicit ResultsProfileText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr);

    // Always the empty text (the record has no text of its own).
    std::string GetResultText(const ResultsProfile* record) const override;

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
};

}  // namespace Dovrakel::Results::Text
