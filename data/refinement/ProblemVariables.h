#pragma once
// The repair of a refinement step whose new values break the calculation.
// While a refinement runs, an error that a refined variable causes is not
// recorded: the run state lists the variable as a problem variable and
// cancels the optimisation. After a step is applied, the variables behind
// such failures (out of their restraints, listed as problems, or NaN) are
// found and returned to their values before the step; the pattern is
// recalculated; then each of them is tried again with its shift halved,
// quartered, ... (at most problemHalvingLimit times, then not moved at all),
// keeping the tries that do not raise ssr, and what was done is reported.
// Nothing here writes to the error list: it consumes the problem records.

#include <cstdint>
#include <functional>
#include <vector>

#include "data/refinement/IRefinementModel.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::Refinement {

class LeastSquares;

class ProblemVariables {
public:
    // recheckObjects pre-calculates every data object being refined (nodes,
    // then values) with the restored variables; problems it meets are listed
    // without stopping it.
    ProblemVariables(IPools& pools, std::function<void()> recheckObjects);

    static constexpr double problemHalvingLimit = 10;

    // The keys of the refinable variables behind the failures, in order of
    // discovery; each is returned to its value before the step. Empties the
    // problem list and clears the cancel-optimisation flag.
    std::vector<std::int32_t> FindVariablesProblem();

    // The check after a step was applied (keys: the refined variables, rows
    // of step.delta; excluded: this step's highly correlated variables;
    // exact: full pattern or linear estimate; baseLevel: added to every
    // terminal level).
    ProblemCheck VerifyVariablesWithProblems(LeastSquares& step, const std::vector<std::int32_t>& keys,
                                             const std::vector<std::int32_t>& excluded, bool exact,
                                             std::int32_t baseLevel);

private:
    IPools& pools_;
    std::function<void()> recheckObjects_;
};

}  // namespace Dovrakel::Objects::Refinement
