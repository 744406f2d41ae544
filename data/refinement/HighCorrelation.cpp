// LeastSquares: the correlations of the refined variables,
//     R_ij = C_ij / sqrt(C_ii C_jj),  C = A^-1,
// the report of every pair above HighCorrelationLimit, and the refinement of
// such variables one at a time after the joint step.

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/refinement/LeastSquares.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::Format;

// Goes through the upper triangle of the inverse normal matrix, whose rows must be in the order of
// keys. Each pair above the limit is reported, and its variables are returned once each, in the
// order found.
std::vector<int32_t> LeastSquares::VerifyCorrelation(const std::vector<int32_t>& keys)
{
    const Eigen::MatrixXd& c = normalMatrixInverse;
    const auto n = std::min<Eigen::Index>(static_cast<Eigen::Index>(keys.size()), c.rows());
    std::vector<int32_t> result;
    const auto add = [&result](int32_t key) {
        if (std::find(result.begin(), result.end(), key) == result.end()) result.push_back(key);
    };
    const auto describe = [this](int32_t key) {
        Math::Nodes::Variable& v = Var(key);
        // A hidden variable is named by the statement parameter it stands in.
        const std::string name = !v.get_IsImplicit()             ? "\"" + v.Identifier + "\""
                                 : v.StatementParameter.empty() ? std::string("\"implicit\"")
                                                                : v.StatementParameter;
        return name + " (=" + Format(v.GetValue(nullptr, nullptr, nullptr), "G5") + " | line " +
               std::to_string(v.Line) + ")";
    };
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i + 1; j < n; ++j) {
            // With variances 4 and 9 and a covariance of 5.7, r is 5.7 / (2 * 3) = 0.95. Taking
            // the roots separately keeps the product of two large variances from overflowing.
            const double r = c(i, j) / (std::sqrt(c(i, i)) * std::sqrt(c(j, j)));
            // Written as a negation so that a NaN correlation is skipped too.
            if (!(std::fabs(r) > settings.HighCorrelationLimit)) continue;
            const int32_t a = keys[static_cast<size_t>(i)];
            const int32_t b = keys[static_cast<size_t>(j)];
            Terminal(2, "HIGH CORRELATION (" + Format(r, "F5") + "): " + describe(a) + " and " + describe(b));
            add(a);
            add(b);
        }
    }
    return result;
}

// Refines each correlated variable alone, starting from the joint step, and undoes a step that
// leaves ssr above the joint one. The first result field is true when there was nothing to do or
// the loop ended early, the second tells whether problems were found. On entry ssr must belong to
// the joint step.
OneByOneResult LeastSquares::OptimizationVariablesOneByOne(const std::vector<int32_t>& keys,
                                                           const std::vector<int32_t>& correlated)
{
    if (correlated.empty()) return {true, false};
    // The rows of the correlated variables are replaced by their own.
    lastExactPass_.valid = false;
    // The joint step's solver state; each variable's own row and step replace
    // its entries.
    RowMatrix keptJacobian = std::move(jacobian);
    Eigen::VectorXd keptDelta = std::move(delta);
    const bool keptHasDelta = hasDelta;
    Eigen::MatrixXd keptNormal = std::move(normalMatrix);
    Eigen::MatrixXd keptInverse = std::move(normalMatrixInverse);
    Eigen::MatrixXd keptScaled = std::move(scaledInverse);
    Eigen::VectorXd keptRhs = std::move(rightHandSide);
    std::vector<int32_t> keptKeys = std::move(jacobianKeys_);
    // Has to run on each way out after the moves above, or the members would be left holding the
    // state of a single variable.
    const auto putBack = [&] {
        jacobian = std::move(keptJacobian);
        delta = std::move(keptDelta);
        hasDelta = keptHasDelta;
        normalMatrix = std::move(keptNormal);
        normalMatrixInverse = std::move(keptInverse);
        scaledInverse = std::move(keptScaled);
        rightHandSide = std::move(keptRhs);
        jacobianKeys_ = std::move(keptKeys);
        normalMatrixPresent_ = true;
        lastExactPass_.valid = false;
    };
    // Fixed for the whole loop: from a baseline of 100, a first step to 90 and a second to 95 are
    // both kept, as 95 is not above 100.
    const double baseline = ssr;
    bool problemsFound = false;
    for (const int32_t k : correlated) {
        std::vector<int32_t> one{k};
        // Solves for this variable alone, so its row, shift and gradient are afterwards at index 0
        // of the members.
        const DeltaResult d = OptimizationCalculeDeltaVariables(one, true, false, true);
        if (d.stop || pools_.get_IsCancel() || !hasDelta) {
            putBack();
            return {true, false};
        }
        const auto found = std::find(keys.begin(), keys.end(), k);
        const auto u = static_cast<Eigen::Index>(found - keys.begin());
        // A key absent from keys, or beyond the kept rows, is still refined, but nothing is merged
        // for it.
        const bool inKept = found != keys.end() && u < keptJacobian.rows() && u < keptDelta.size();
        if (inKept) {
            // Merged into the kept copy, so that after putBack the joint state carries the
            // individual step. The kept normal matrix and its inverse stay those of the joint
            // step.
            keptJacobian.row(u) = jacobian.row(0);
            keptDelta[u] = delta[0];
            keptRhs[u] = rightHandSide[0];
        }
        const NewVariablesResult r = OptimizationCalculeWithNewVariables(one, {}, true, 1);
        if (!r.stop && ssr > baseline) {
            Math::Nodes::Variable& v = Var(k);
            // The value goes back first and the shift is zeroed, then the recalculation below
            // brings the pattern and ssr back in line with the restored value.
            v.RestoreOldValue();
            delta[0] = 0.0;
            normalMatrixInverse(0, 0) = 0.0;
            rightHandSide[0] = 0.0;
            if (inKept) {
                keptDelta[u] = 0.0;
                keptRhs[u] = 0.0;
            }
            OptimizationCalculeWithNewVariables(one, {}, true, 1);
            Terminal(4, v.ToStringWithValueLine() +
                            " restored to previous value due to increase of ssr after individual optimization");
        }
        problemsFound = problemsFound || r.problems;
        if (pools_.get_IsCancel()) {
            putBack();
            return {true, problemsFound};
        }
    }
    putBack();
    // Must follow putBack, since the maxima read rightHandSide by position in the full list of
    // keys.
    CalculeConvergencyFactors(keys, {});
    return {false, problemsFound};
}

}  // namespace Dovrakel::Objects::Refinement
