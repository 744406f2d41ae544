// LeastSquares: the figures of a step: ssr and reduced chi-square, the
// convergence maxima, the uncertainties of the refined variables from the
// inverse normal matrix (sigma_i^2 = (A^-1)_ii chi2), the statistics line and
// the per-cycle history.

#include <cmath>
#include <limits>

#include "data/refinement/LeastSquares.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::Format;

namespace {

// The larger of the two; a NaN quantity never replaces the maximum.
void Raise(double& maximum, double quantity)
{
    if (quantity > maximum) maximum = quantity;
}

}  // namespace

// Refreshes ssr, chi2 and the predicted change of ssr from the current yc. CalculeESDVariablesFit
// scales by this chi2, so this has to run before it. Without observed points all three keep their
// former values.
void LeastSquares::CalculeChi2SSR()
{
    const auto yo = model_.Observed();
    if (yo.empty()) return;
    const auto w = model_.Weights();
    double sum = 0.0;
    for (size_t i = 0; i < yo.size(); ++i) {
        // Points beyond the end of yc count as calculated 0, so their whole observed intensity
        // enters the sum.
        const double r = yo[i] - (i < yc.size() ? yc[i] : 0.0);
        sum += w[i] * r * r;
    }
    ssr = sum;
    const int64_t freedom = static_cast<int64_t>(yo.size()) - FitVariablesCount();
    chi2 = ssr / static_cast<double>(freedom);
    // The prediction needs a delta that matches the right-hand side in length; NaN marks that
    // there is none.
    if (settings.DynamicLambda && hasDelta && delta.size() == rightHandSide.size())
        predictedSsrChange = delta.dot(rightHandSide);
    else
        predictedSsrChange = std::numeric_limits<double>::quiet_NaN();
}

// Only raises the four maxima and never resets them, so they build up over successive calls until
// something else clears them.
void LeastSquares::CalculeConvergencyFactors(const std::vector<int32_t>& keys, const std::vector<int32_t>& excluded)
{
    // The index i also addresses rightHandSide, so keys must be in its row order. Excluded
    // variables are skipped but still take up their index.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (IsManaged(excluded, keys[i])) continue;
        Math::Nodes::Variable& v = Var(keys[i]);
        const double s = v.LastStep;
        const double e = v.ESD;
        const double value = v.GetValue(nullptr, nullptr, nullptr);
        // An ESD of 0 is replaced by 1, so the shift then counts in absolute terms instead of
        // being divided by zero.
        Raise(shiftMax, std::fabs(s / (e == 0 ? 1.0 : e)));
        Raise(rDeltaMax, std::fabs(s / value));
        Raise(rESDMax, std::fabs(e / value));
        if (static_cast<Eigen::Index>(i) < rightHandSide.size())
            Raise(bMax, std::fabs(rightHandSide[static_cast<Eigen::Index>(i)]));
    }
}

void LeastSquares::CalculeESDVariablesFit(const std::vector<int32_t>& keys, const std::vector<int32_t>& excluded)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto ii = static_cast<Eigen::Index>(i);
        // Skipped variables, and those beyond the inverse matrix, keep the ESD they had.
        if (IsManaged(excluded, keys[i]) || ii >= normalMatrixInverse.rows()) continue;
        // An inverse diagonal of 0.04 with chi2 2.25 gives sqrt(0.09) = 0.3.
        Var(keys[i]).ESD = std::sqrt(normalMatrixInverse(ii, ii) * chi2);
    }
}

// A shiftLimit of 0.01 has the logarithm -2, so shiftMax is printed with 2 + 2 = 4 decimals.
std::string LeastSquares::TextStatistics(std::chrono::steady_clock::duration elapsed) const
{
    // shiftMax gets two decimals more than its limit has.
    const int digits = static_cast<int>(std::trunc(std::fabs(std::log10(shiftLimit)))) + 2;
    return "[" + Format(std::chrono::duration<double, std::milli>(elapsed).count(), "F0") + "ms]: Chi2 " +
           Format(chi2, "F3") + " | shiftMax " + Format(shiftMax, "F" + std::to_string(digits)) + " | rDeltaMax " +
           Format(rDeltaMax, "F5") + " | rESDMax " + Format(rESDMax, "F5") + " | bMax " + Format(bMax, "F5") +
           " | ssr " + Format(ssr, "G6") + " | lambda " + Format(lambda, "G5");
}

void LeastSquares::SaveResult(double& bestChi2, int32_t& bestCycle, int32_t cycle, const std::vector<int32_t>& keys,
                              CycleHistory& cycleHistory)
{
    CycleRecord record;
    record.chi2 = chi2;
    if (cycleHistory.empty()) {
        for (const int32_t key : keys) record.values.emplace_back(key, Var(key).GetValue(nullptr, nullptr, nullptr));
    } else {
        // Later records follow the keys of the first entry and not the argument, so a variable
        // dropped from the fit in between is still recorded.
        for (const auto& [key, ignored] : cycleHistory.begin()->second.values)
            record.values.emplace_back(key, Var(key).GetValue(nullptr, nullptr, nullptr));
    }
    cycleHistory[cycle] = std::move(record);
    // The comparison is strict: on a tie the earlier best cycle stays, and a NaN chi2 is never the
    // best.
    if (chi2 < bestChi2) {
        bestChi2 = chi2;
        bestCycle = cycle;
    }
}

}  // namespace Dovrakel::Objects::Refinement
