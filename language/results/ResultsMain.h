#pragma once
// The top results record of a run: the work name, the fit figures, one
// record per variable and one per DATA and EXPERIMENTAL object, and the
// rewritten script text.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/results/ResultsData.h"
#include "language/results/ResultsExperimental.h"
#include "language/results/ResultsVariable.h"

namespace Dovrakel::Results {

using Plinthos::NaN;

class ResultsMain {
public:
    std::optional<std::string> ScriptText;  // none when the run has no rewritten text
    std::string WorkName;
    std::vector<Math::Nodes::ResultsVariable> Variables;  // in text order of the declarations
    std::optional<std::vector<ResultsExperimental>> Experimentals;  // none until the first is added
    std::optional<std::vector<ResultsData>> Datas;                  // none until the first is added
    double Chi2 = NaN, Rwp = NaN, R2 = NaN, Rexp = NaN;
    // How the refinement ended ("CONVERGED", "NOT CONVERGED", "LAMBDA OUT", "DIVERGED" …) and
    // after how many cycles; empty when the run did not refine.
    std::string RefinementEnd;
    std::int32_t RefinementCycles = 0;

    // The measured points of every DATA and EXPERIMENTAL record: a fit never
    // reports 0 points while it has data.
    std::int32_t TotalPoints() const;

    std::string ToString() const { return "General Results"; }
};

}  // namespace Dovrakel::Results
