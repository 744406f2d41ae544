// LeastSquares: the Jacobian of the flat pattern with respect to the refined
// variables, numerical (one pattern derivative per variable, from the model)
// or updated by Broyden's rank-one rule between exact cycles:
//     J_new = J + (dy - J^T s) s^T / (s^T s)
// with s the applied shifts and dy the observed change of the pattern
// (Broyden 1965; Dennis & Schnabel, Numerical Methods for Unconstrained
// Optimization, sec. 8.1).

#include <cmath>
#include <cstdint>
#include <limits>

#include "data/refinement/FitValues.h"
#include "data/refinement/LeastSquares.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "foundation/ScopeExit.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::ShortestText;

namespace {
using Plinthos::NaN;
}

void LeastSquares::RemoveFromFit(std::vector<int32_t>& variables, size_t index, std::deque<int32_t>* removed)
{
    // A removed variable is undetermined, not exact.
    Var(variables[index]).ESD = NaN;
    if (removed != nullptr) removed->push_back(variables[index]);
    variables.erase(variables.begin() + static_cast<std::ptrdiff_t>(index));
}

bool LeastSquares::CalculeJSpecificVariable(const std::vector<int32_t>& variables, size_t index,
                                            std::span<double> row)
{
    pools_.set_isCalculatingDerivative(true);
    const bool zero = model_.CalculateDerivative(variables[index], row);
    pools_.set_isCalculatingDerivative(false);
    return zero;
}

bool LeastSquares::PassValues(const std::vector<int32_t>& variables,
                              std::vector<std::pair<int32_t, double>>& values) const
{
    values.clear();
    for (const int32_t key : variables)
        if (!std::isnan(Var(key).FixedStep)) return false;
    values = FitValues(pools_);
    return true;
}

bool LeastSquares::CalculeJ(std::vector<int32_t>& variables, std::deque<int32_t>* removed, bool exact, bool first)
{
    if (pools_.get_IsCancel()) return false;
    newJacobian = true;
    const auto n = static_cast<Eigen::Index>(PointCount());
    const bool sameRows = jacobianKeys_ == variables && jacobian.cols() == n;
    if (!exact && sameRows) return BroydenUpdate(variables);

    // One-sided derivatives subtract the model's last pattern: make it the
    // exact pattern at the current values.
    if (!patternExact_ && !RecalculateExactPattern()) return false;

    // The same pass as the last one, at the same values: the same rows.
    std::vector<std::pair<int32_t, double>> values;
    const bool valuesKnown = PassValues(variables, values);
    const std::int64_t epoch = model_.DerivativeEpoch();
    if (!first && valuesKnown && lastExactPass_.valid && sameRows && lastExactPass_.keys == variables &&
        lastExactPass_.epoch == epoch && SameValueBits(lastExactPass_.values, values)) {
        for (const int32_t key : variables) Var(key).AtLimit = false;
        return true;
    }
    lastExactPass_.valid = false;
    const std::uint64_t reports = pools_.get_ReportCount();
    const std::vector<int32_t> passKeys = variables;
    // The rows of the pass are written over those of the pass before, in the
    // same storage while the shape stays (a large pattern holds one Jacobian,
    // not two): every row the pass keeps is written in full, and until the
    // pass is over the rows stand for no variables.
    jacobianKeys_.clear();
    RowMatrix& rows = jacobian;
    if (rows.rows() != static_cast<Eigen::Index>(variables.size()) || rows.cols() != n)
        rows.resize(static_cast<Eigen::Index>(variables.size()), n);
    const Plinthos::ScopeExit pass([this] { model_.PrepareDerivatives({}, {}); });
    if (progress_ != nullptr) progress_->Doing("derivatives of " + std::to_string(variables.size()) + " variables");
    pools_.set_isCalculatingDerivative(true);
    model_.PrepareDerivatives(variables, std::span<double>(rows.data(), static_cast<size_t>(rows.size())));
    pools_.set_isCalculatingDerivative(false);
    if (progress_ != nullptr) progress_->Doing("derivatives", variables.size(), "variables");
    bool removedByError = false;
    size_t i = 0;
    while (i < variables.size()) {
        Math::Nodes::Variable& v = Var(variables[i]);
        const std::span<double> row(rows.row(static_cast<Eigen::Index>(i)).data(), static_cast<size_t>(n));
        if (progress_ != nullptr) progress_->Done(i);
        const bool zero = CalculeJSpecificVariable(variables, i, row);
        if (pools_.get_IsCancel()) {
            if (pools_.ErrorsCount() > 0 || pools_.get_isCancelOptimiation()) {
                Terminal(2, "Error in the calculation of the Jacobian matrix for variable " + v.IdentifierToTerminal() +
                                " (value " + ShortestText(v.get_Value()) + " | line " + std::to_string(v.Line) + ")");
                const auto errors = pools_.ErrorsRead();
                if (!errors.empty()) Terminal(3, errors.front().ErrorToString());
                Terminal(3, "This variable was removed from the optimization routine");
                removedByError = true;
            } else if (pools_.CancelAsyncRead()) {
                return false;
            }
        }
        if (removedByError) {
            RemoveFromFit(variables, i, removed);
            continue;
        }
        if (!(zero && first)) {
            v.AtLimit = false;
            ++i;
            continue;
        }
        // A derivative exactly zero everywhere: once more with a forced step,
        // then the variable leaves the fit. A NaN value cannot form the step.
        if (std::isnan(v.FixedStep) && !std::isnan(v.Value)) {
            v.FixedStep = v.Delta;
            v.Delta = v.Value == 0 ? 1e-4 : 0.01 * v.Value;
            continue;
        }
        if (!std::isnan(v.FixedStep)) {
            v.Delta = v.FixedStep;
            v.FixedStep = NaN;
        }
        Terminal(1, "Goof variable \"" + v.Identifier + "\", line " + std::to_string(v.Line) + ", value " +
                        ShortestText(v.get_Value()));
        RemoveFromFit(variables, i, removed);
    }
    if (variables.empty()) {
        Terminal(1, "No variables to fit");
        // The last variable dropped may still hold its displaced value in the model.
        RecalculateExactPattern();
        return false;
    }
    if (pools_.CancelAsyncRead() || pools_.get_IsCancel()) return false;
    if (progress_ != nullptr) progress_->Doing("the step from " + std::to_string(variables.size()) + " variables");
    rows.conservativeResize(static_cast<Eigen::Index>(variables.size()), n);
    jacobianKeys_ = variables;
    // A pass that reported nothing, removed nothing and forced no step is the
    // pass any later one at these values and this epoch would be.
    std::vector<std::pair<int32_t, double>> after;
    if (valuesKnown && variables == passKeys && pools_.get_ReportCount() == reports &&
        model_.DerivativeEpoch() == epoch && PassValues(variables, after) && SameValueBits(after, values))
        lastExactPass_ = {variables, std::move(values), epoch, true};
    return true;
}

bool LeastSquares::BroydenUpdate(std::vector<int32_t>& variables)
{
    lastExactPass_.valid = false;
    const auto p = static_cast<Eigen::Index>(variables.size());
    const auto n = jacobian.cols();

    // Variables stopped at a restraint are differentiated again; their shift
    // was not the one the Jacobian predicted. The model's pattern is first
    // made the exact one at the current values, without touching yc.
    std::vector<Eigen::Index> atLimit;
    for (Eigen::Index t = 0; t < p; ++t)
        if (Var(variables[static_cast<size_t>(t)]).AtLimit) atLimit.push_back(t);
    if (!atLimit.empty() && !patternExact_) {
        std::vector<double> current(static_cast<size_t>(n));
        if (!model_.CalculatePattern(current) || pools_.get_IsCancel()) return false;
    }
    for (const Eigen::Index t : atLimit) {
        Eigen::VectorXd exactRow(n);
        CalculeJSpecificVariable(variables, static_cast<size_t>(t), std::span<double>(exactRow.data(), static_cast<size_t>(n)));
        if (pools_.get_IsCancel()) return false;
        jacobian.row(t) = exactRow.transpose();
    }

    Eigen::VectorXd s(p);
    double h = 0.0;
    for (Eigen::Index t = 0; t < p; ++t) {
        const Math::Nodes::Variable& v = Var(variables[static_cast<size_t>(t)]);
        s[t] = v.LastStep;
        if (!v.AtLimit) h += s[t] * s[t];
    }
    // With no free shift there is nothing to learn from: the Jacobian stays.
    if (h != 0 && !std::isnan(h)) {
        const Eigen::Map<const Eigen::VectorXd> after(yc.data(), n);
        const Eigen::Map<const Eigen::VectorXd> before(ycBefore.data(), n);
        // The change not predicted by the Jacobian, every variable's predicted
        // change subtracted.
        const Eigen::VectorXd g = (after - before) - jacobian.transpose() * s;
        for (Eigen::Index u = 0; u < p; ++u) {
            if (Var(variables[static_cast<size_t>(u)]).AtLimit) continue;
            jacobian.row(u) += (s[u] / h) * g.transpose();
        }
    }
    for (const int32_t key : variables) Var(key).AtLimit = false;
    return true;
}

}  // namespace Dovrakel::Objects::Refinement
