// LeastSquares: the cycle loop, one refinement step, the damping factor and
// the retry of a step that raised ssr.

#include "data/refinement/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/Constants.h"
#include "foundation/LoopCrew.h"
#include "foundation/NumberFormat.h"
#include "foundation/ParallelFor.h"
#include "foundation/ProcessorSteal.h"
#include "foundation/ScopeExit.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::Format;
using EnumeratorProperty = Enumerators::EnumeratorProperty;

namespace {

using Plinthos::NaN;

// A rise of ssr this small is rounding of the sum, not a worse step: at the
// minimum a vanishing step changes the last digits of ssr either way.
constexpr double SsrRoundingLevel = 1e-12;

// A NaN in either argument makes the comparison false, so a failed pattern does not count as worse
// and does not start another retry in Stabilize. With previousSsr = 1000 the tolerance is 1e-9: a
// rise of 5e-10 passes, a rise of 1e-8 does not.
bool IsWorse(double ssr, double previousSsr)
{
    const double diff = ssr - previousSsr;
    return diff > SsrRoundingLevel * std::fabs(previousSsr);
}

}  // namespace

LeastSquares::LeastSquares(IPools& pools, IRefinementModel& model) : pools_(pools), model_(model) {}

// The key must belong to an existing variable. A missing one throws instead of being skipped,
// because callers pair keys with entries of delta by position.
Math::Nodes::Variable& LeastSquares::Var(int32_t key) const
{
    Math::Nodes::Variable* v = pools_.VariablesRead(key);
    if (v == nullptr) throw std::out_of_range("No variable under the refined key " + std::to_string(key));
    return *v;
}

int32_t LeastSquares::FitVariablesCount() const
{
    int32_t count = 0;
    for (const int32_t key : *pools_.get_VariableKeys()) {
        const Math::Nodes::Variable* v = pools_.FindVariable(key);
        if (v != nullptr && v->get_IsFit()) ++count;
    }
    return count;
}

// With ManageHighCorrelation off this is false for any key, so correlated variables then take the
// common step together with the rest.
bool LeastSquares::IsManaged(const std::vector<int32_t>& excluded, int32_t key) const
{
    return settings.ManageHighCorrelation && std::find(excluded.begin(), excluded.end(), key) != excluded.end();
}

// Call it before any variable changes. Stabilize puts this copy back into yc when the step is
// rejected, and the linear estimate adds its shifts to it. The exactness flag travels with the
// copy so that both stay consistent.
void LeastSquares::BeginStep()
{
    ycBefore = yc;
    ycBeforeExact_ = patternExact_;
}

// Each pass takes one step, lets Stabilize retry it if ssr did not fall, records the result and
// tests the limits. Afterwards the best recorded cycle is put back if the last one is worse. The
// caller must have filled yc, since the starting chi2 and ssr are taken from it. The list of
// variables may shrink on the way.
bool LeastSquares::Optimize(int32_t cycles, std::vector<int32_t>& variables)
{
    using Clock = std::chrono::steady_clock;
    lastExactPass_.valid = false;  // the settings and the data may have changed since
    governor_ = ThreadGovernor(pools_.get_ThreadCount());
    ForgetEnd();
    lambda = 0.0;
    CalculeChi2SSR();
    previousChi2 = chi2;
    previousSsr = ssr;
    signHistory.clear();

    double bestChi2 = std::numeric_limits<double>::infinity();
    int32_t bestCycle = -1;
    CycleHistory cycleHistory;
    // The starting values are stored as cycle 0. The way back below reads cycleHistory.at(0),
    // which throws if that entry is absent.
    SaveResult(bestChi2, bestCycle, 0, variables, cycleHistory);
    Terminal(1, "Initial: Chi2 " + Format(chi2, "F3") + "; ssr " + Format(ssr, "G6"));

    pools_.set_IsOptimizing(true);
    if (pools_.get_IsCancel() || std::isnan(chi2) || std::isnan(ssr)) return false;
    model_.SaveYcBeforeOptimization();

    // With RapidyRecalcule on, this picks the cycles that calculate an exact pattern and Jacobian.
    // Cycle 1 is exact and moves the mark to 3, so cycle 2 works with the updated Jacobian and the
    // linear estimate.
    int32_t nextExactCycle = 1;
    bool lastFailed = false;
    bool problemsPending = false;
    bool proceed = true;
    bool lastHighCorrelation = false;
    int32_t i = 1;
    while (i <= cycles && proceed && !pools_.get_IsCancel()) {
        Terminal(1, "Cycle " + std::to_string(i));
        Plinthos::ProgressLine progress("Cycle " + std::to_string(i),
                                        [this](const std::string& line) { pools_.TerminalProgress(2, line); });
        const CycleProgress during(progress_, progress);
        const auto start = Clock::now();
        const bool exact = i == nextExactCycle || !settings.RapidyRecalcule;
        // The cycle's threads, and the steal of the run's processors while it runs.
        const int threads = governor_.Threads();
        // Processor ticks are read only when the run has more than one thread, as a single thread
        // leaves the governor nothing to share out.
        const std::optional<Plinthos::ProcessorTicks> ticks =
            pools_.get_ThreadCount() > 1 ? Plinthos::CurrentProcessorTicks() : std::nullopt;
        StepResult result;
        OnGovernedThreads(threads, [&] { result = ProcessOptimization(variables, exact, i == 1, true); });
        lastHighCorrelation = result.highCorrelation;
        // A variable dropped from the refinement is also erased from the earlier records, cycle 0
        // included. A later return to the best cycle therefore leaves its value alone.
        for (const int32_t key : result.removed) {
            for (auto& [cycle, record] : cycleHistory) {
                auto& values = record.values;
                values.erase(std::remove_if(values.begin(), values.end(),
                                            [key](const auto& entry) { return entry.first == key; }),
                             values.end());
            }
        }
        // Leaving before ++i keeps the unfinished cycle out of the count in last. An asynchronous
        // cancel returns at once, without closing lines or a return to the best cycle.
        if (result.stop) {
            if (pools_.CancelAsyncRead()) return false;
            break;
        }
        if (result.problems) problemsPending = true;
        // A NaN ssr makes diff NaN, which fails the test below and takes the same branch as a step
        // that did not improve.
        const double diff = ssr - previousSsr;
        if (i == nextExactCycle) nextExactCycle = i + 2;
        if (diff < 0) {
            Terminal(2, TextStatistics(Clock::now() - start));
            CalculeLambda(diff);
            previousChi2 = chi2;
            previousSsr = ssr;
            if (lastFailed) {
                nextExactCycle = i;
                lastFailed = false;
            }
        } else {
            lastFailed = true;
            Terminal(2, TextStatistics(Clock::now() - start));
            const bool exactRetry =
                !settings.RapidyRecalcule || (result.highCorrelation && settings.ManageHighCorrelation);
            bool stabilized = false;
            // True means that no further retry is possible, either because lambda reached its
            // limit or because no stabilization method is set. Otherwise the ssr that the retries
            // ended with becomes the reference for the next cycle.
            OnGovernedThreads(threads, [&] { stabilized = Stabilize(variables, result.problems, exactRetry); });
            if (stabilized)
                proceed = false;
            else
                previousSsr = ssr;
        }
        SaveResult(bestChi2, bestCycle, i, variables, cycleHistory);
        model_.UpDateYcToExperimental(yc);
        if (result.problems || problemsPending) {
            nextExactCycle = i;
            if (!result.problems) problemsPending = false;
        }
        // Any one of the three limits ends the loop: a largest shift under 0.01, bMax under 0.01,
        // or lambda at 1e6. Starting from 0, lambda needs seven raises in a row to get there: 1,
        // 10, 100 and so on up to 1e6.
        if (shiftMax < shiftLimit || lambda >= lambdaMax || bMax < bLimit) proceed = false;
        if (ticks)
            if (const std::optional<Plinthos::ProcessorTicks> now = Plinthos::CurrentProcessorTicks())
                governor_.Observe(*now - *ticks);
        ++i;
    }
    if (pools_.get_IsCancel() && pools_.CancelAsyncRead()) return false;
    const int32_t last = i - 1;

    // Closing lines.
    std::string word;
    if (pools_.ErrorsCount() > 0) {
        word = "PROBLEM FOUND";
        Terminal(1, word);
        for (const Error& e : pools_.ErrorsRead())
            Terminal(2, "Line " + std::to_string(e.Line) + " | " + std::to_string(e.Code) + " | " + e.Message +
                            " | " + e.Object + " | " + e.Detail);
    } else {
        // Small shifts alone do not earn this word. The last cycle must also be the best one, and
        // cycle 0, the starting point, does not count.
        if (bestCycle == last && bestCycle != 0 && (shiftMax < shiftLimit || bMax < bLimit))
            word = "CONVERGED";
        else if (lambda >= lambdaMax)
            word = "LAMBDA OUT";
        if (!word.empty()) Terminal(1, word);
        if (lastHighCorrelation) Terminal(1, "VARIABLES WITH HIGH CORRELATION");
    }
    // Every cycle allowed ran and none ended the refinement.
    const bool outOfCycles = proceed && last == cycles;

    // Return to the best cycle when the last one is not it.
    const bool restore = std::isnan(chi2) || (pools_.ErrorsCount() > 0 && bestCycle != 0) ||
                         std::isinf(bestChi2) || (chi2 - bestChi2) / bestChi2 > 1e-5;
    int32_t chosen = last;
    // The relative margin of 1e-5 avoids a needless return. With bestChi2 = 2, a final chi2 of
    // 2.00001 (5e-6 above) stays, while 2.0001 (5e-5 above) goes back.
    if (restore) {
        std::vector<int32_t> cycleKeys;
        for (const auto& [cycle, record] : cycleHistory) cycleKeys.push_back(cycle);
        const auto restoreValues = cycleHistory.at(0).values;
        std::vector<int32_t> tried;
        // Tries the recorded cycles from the lowest chi2 upwards, recalculating each exactly,
        // because a recorded chi2 may rest on the linear estimate. With chi2 of 5, 3 and 4 for
        // cycles 0, 1 and 2, the order is 1, 2, 0. It ends once the recalculated chi2 is not above
        // bestChi2, or at cycle 0.
        while (true) {
            pools_.ErrorsClear();
            double runningMinimum = std::numeric_limits<double>::max();
            for (const int32_t cycle : cycleKeys) {
                if (std::find(tried.begin(), tried.end(), cycle) != tried.end()) continue;
                const double c = cycleHistory.at(cycle).chi2;
                if (c < runningMinimum) {
                    runningMinimum = c;
                    chosen = cycle;
                }
            }
            // Once as many tries as records have been made, the first key is taken. The map is
            // ordered, so that is cycle 0, and the loop is sure to end there.
            if (tried.size() == cycleKeys.size())
                chosen = cycleKeys.front();
            else
                tried.push_back(chosen);
            const auto& recorded = cycleHistory.at(chosen).values;
            BeginStep();
            for (const auto& [key, ignored] : restoreValues) {
                const auto entry = std::find_if(recorded.begin(), recorded.end(),
                                                [key = key](const auto& e) { return e.first == key; });
                // A variable without a value in the chosen record keeps its present one.
                if (entry == recorded.end()) continue;
                Math::Nodes::Variable& v = Var(key);
                const double current = v.GetValue(nullptr, nullptr, nullptr);
                v.FixedStep = NaN;
                v.OldValue = v.get_Value();
                // The variable is moved by a difference, not assigned: a recorded 1.5 against a
                // current 1.2 gives a shift of 0.3.
                v.UpdateDeltaCommon(entry->second - current);
            }
            pools_.CalculeAllVariables();
            CalculateY(variables, {}, true);
            SaveResult(bestChi2, bestCycle, chosen, variables, cycleHistory);
            if (!(chi2 > bestChi2) || chosen == 0) break;
        }
        if (chosen == 0) {
            word = "DIVERGED";
            Terminal(1, word);
            Terminal(2, "The refinable variables have been returned to the previous values.");
        } else if (chosen != last) {
            Terminal(2, "The refinable variables have been returned to the best cycle results: Cycle " +
                            std::to_string(chosen) + " | Chi2 " + Format(bestChi2, "F3"));
        }
        model_.UpDateYcToExperimental(yc);
    }
    if (word.empty() && outOfCycles)
        Terminal(1, "NOT CONVERGED after " + std::to_string(last) + " cycles (the Cycles limit)");
    // Without a closing word and without a completed cycle, end stays cleared, so callers can tell
    // that no refinement took place.
    if (!word.empty() || last > 0) end = RefinementEnd{word.empty() ? "NOT CONVERGED" : word, last};
    const int32_t finalCycle = restore ? chosen : last;
    pools_.set_IsOptimizing(false);
    recomputeAfterRefinement = nextExactCycle == finalCycle;
    return true;
}

// A count at or above the run's own leaves everything as it is. Otherwise the pool's count is
// lowered first, so code that asks the pool for its threads sees the smaller number, and the scope
// guard puts it back even if body throws.
void LeastSquares::OnGovernedThreads(int threads, const std::function<void()>& body)
{
    const int before = pools_.get_ThreadCount();
    if (threads >= before) {
        body();
        return;
    }
    pools_.CountThreadsWrite(threads);
    const Plinthos::ScopeExit restore([&] { pools_.CountThreadsWrite(before); });
    Plinthos::Threading::OnThreads(threads, body);
}

// The step has two phases: variables that are not highly correlated move together, then the
// correlated ones are refined one at a time from there. With computeJacobian false the present
// Jacobian is solved again, which is how a retry applies a new lambda cheaply.
StepResult LeastSquares::ProcessOptimization(std::vector<int32_t>& variables, bool exact, bool first,
                                             bool computeJacobian)
{
    shiftMax = rDeltaMax = rESDMax = bMax = 0.0;
    StepResult result;
    DeltaResult d = OptimizationCalculeDeltaVariables(variables, exact, first, computeJacobian);
    result.removed = std::move(d.removed);
    if (d.stop || pools_.get_IsCancel()) {
        result.stop = true;
        return result;
    }
    result.highCorrelation = !d.highCorrelation.empty();
    // This has to follow the calculation of delta, because a Broyden update there still needs the
    // previous ycBefore, and has to precede the change of the variables.
    BeginStep();
    const NewVariablesResult n = OptimizationCalculeWithNewVariables(variables, d.highCorrelation, exact, 0);
    result.problems = n.problems;
    if (n.stop || pools_.get_IsCancel()) {
        result.stop = true;
        return result;
    }
    if (settings.ManageHighCorrelation && !d.highCorrelation.empty()) {
        Terminal(3, "Managing variables with high correlation...");
        const OneByOneResult o = OptimizationVariablesOneByOne(variables, d.highCorrelation);
        result.problems = result.problems || o.failed || o.problemsFound;
        if (o.failed) {
            result.stop = true;
            return result;
        }
        Terminal(3, "Done");
    }
    return result;
}

DeltaResult LeastSquares::OptimizationCalculeDeltaVariables(std::vector<int32_t>& variables, bool exact,
                                                            bool first, bool computeJacobian)
{
    DeltaResult result;
    if (computeJacobian) {
        if (!CalculeJ(variables, &result.removed, exact, first) || pools_.get_IsCancel()) {
            result.stop = true;
            return result;
        }
    }
    NonLinearLeastSquares();
    if (pools_.get_IsCancel()) {
        result.stop = true;
        return result;
    }
    result.highCorrelation = VerifyCorrelation(variables);
    result.stop = pools_.get_IsCancel();
    return result;
}

// Applies delta, checks for problem variables and then calculates the new pattern and its
// measures. A step that fails sets chi2 and ssr to NaN, which later makes Optimize return to a
// recorded cycle. An asynchronous cancel leaves both numbers as they are.
NewVariablesResult LeastSquares::OptimizationCalculeWithNewVariables(const std::vector<int32_t>& variables,
                                                                     const std::vector<int32_t>& highCorrelation,
                                                                     bool exact, int32_t baseLevel)
{
    // The step tries pattern after pattern: the threads of their loops stay for the whole step.
    const Plinthos::Threading::LoopCrew crew(pools_.get_ThreadCount());
    if (!UpdateVariables(variables, highCorrelation)) {
        chi2 = ssr = NaN;
        return {true, false};
    }
    const ProblemCheck check = model_.VerifyVariablesWithProblems(*this, variables, highCorrelation, exact, baseLevel);
    CalculeESDVariablesFit(variables, highCorrelation);
    if (pools_.CancelAsyncRead()) return {true, check.problemsFound};
    if (check.cancelled) {
        chi2 = ssr = NaN;
        return {true, check.problemsFound};
    }
    if (pools_.get_IsCancel()) return {true, check.problemsFound};
    if (!CalculateY(variables, highCorrelation, exact)) {
        if (!pools_.CancelAsyncRead()) chi2 = ssr = NaN;
        return {true, check.problemsFound};
    }
    if (pools_.get_IsCancel()) return {true, check.problemsFound};
    CalculeConvergencyFactors(variables, highCorrelation);
    return {pools_.get_IsCancel(), check.problemsFound};
}

bool LeastSquares::UpdateVariables(const std::vector<int32_t>& variables, const std::vector<int32_t>& highCorrelation)
{
    // A failed solve leaves no usable step, and a delta shorter than the list would be read past
    // its end.
    if (!hasDelta || delta.size() < static_cast<Eigen::Index>(variables.size())) return false;
    for (size_t i = 0; i < variables.size(); ++i) {
        if (pools_.CancelAsyncRead()) return false;
        // A managed variable is skipped but keeps its place in delta, so the index must go on
        // counting over the whole list.
        if (IsManaged(highCorrelation, variables[i])) continue;
        Math::Nodes::Variable& v = Var(variables[i]);
        v.ProblemCount = NaN;
        v.FixedStep = NaN;
        v.OldValue = v.get_Value();
        v.UpdateDeltaCommon(delta[static_cast<Eigen::Index>(i)]);
    }
    // From here yc belongs to the old values, so the flag must drop before anything relies on the
    // pattern. The recalculation that follows brings variables that depend on the refined ones up
    // to date.
    patternExact_ = false;
    pools_.CalculeAllVariables();
    return true;
}

// Keeps the last ten outcomes as +1 or -1, so one unusual step cannot decide the trend that
// CalculeLambda sums.
void LeastSquares::RecordSign(double rho)
{
    if (signHistory.size() >= 10) signHistory.pop_front();
    signHistory.push_back(rho > 1 ? 1 : -1);
}

// A negative diff means that ssr fell and lambda is adapted; any other diff raises it. Without
// Marquardt or Damping lambda stays untouched.
void LeastSquares::CalculeLambda(double diff)
{
    const auto method = settings.Stabilization;
    if (method != EnumeratorProperty::Marquardt && method != EnumeratorProperty::Damping) return;
    if (diff < 0) {
        if (method == EnumeratorProperty::Marquardt && settings.DynamicLambda && !std::isnan(predictedSsrChange)) {
            // Gain ratio of the predicted and the actual change of ssr.
            const double rho = predictedSsrChange / diff;
            // The clamp limits how far one step can move lambda. A predicted change of -20 against
            // an actual -10 gives rc = 2 and takes lambda from 1 to 2 * 1.5 - 0.5 = 2.5. A
            // predicted -5 gives 0.5 and takes it from 1 to 0.25.
            const double rc = std::clamp(rho, 0.4, 10.0);
            RecordSign(rho);
            // An undamped refinement stays undamped while its steps succeed; without this return,
            // rc above 1 would lift lambda from 0.
            if (lambda == 0) return;
            int32_t sum = 0;
            for (const int32_t s : signHistory) sum += s;
            // A sum above 5 needs a clear majority, such as six +1 in a row or eight out of ten (8
            // - 2 = 6). Lambda is then divided by 10 whatever the present ratio says.
            if (sum > 5)
                lambda = lambda / lambdaFactor;
            else if (rc > 1)
                lambda = rc * (lambda + 0.5) - 0.5;
            else
                lambda = lambda * rc * 0.5;
        } else if (lambda != 0) {
            lambda = lambdaStart / lambdaFactor;
        }
        return;
    }
    // The first raise goes straight to 1, since multiplying 0 would have no effect. After that 2.5
    // becomes 25.
    lambda = lambda < lambdaStart ? lambdaStart : lambda * lambdaFactor;
    if (settings.DynamicLambda && !std::isnan(predictedSsrChange)) RecordSign(predictedSsrChange / diff);
}

// Undoes the rejected step, raises lambda and tries a shorter step until ssr is no longer worse or
// lambda reaches its limit. Returns true when the refinement should end. At the limit the last try
// stays applied, and Optimize decides whether to go back to a better cycle.
bool LeastSquares::Stabilize(std::vector<int32_t>& variables, bool problems, bool exact)
{
    using Clock = std::chrono::steady_clock;
    const auto method = settings.Stabilization;
    if (method != EnumeratorProperty::Marquardt && method != EnumeratorProperty::Damping) return true;
    bool stop = false;
    while (!stop && IsWorse(ssr, previousSsr)) {
        const auto start = Clock::now();
        for (const int32_t key : variables) Var(key).RestoreOldValue();
        pools_.CalculeAllVariables();
        // Back at the values before the step, whose pattern is ycBefore.
        yc = ycBefore;
        patternExact_ = ycBeforeExact_;
        // ssr still holds the rejected step's value here, although the variables and yc are
        // already back, so the difference is the rise that caused the retry.
        CalculeLambda(ssr - previousSsr);
        if (method == EnumeratorProperty::Marquardt) {
            // The Jacobian is calculated anew only if the last try found problem variables;
            // otherwise the old rows still hold at the restored values and only the damping
            // differs.
            problems = ProcessOptimization(variables, exact, false, problems).problems;
        } else {
            if (!hasDelta) break;
            BeginStep();
            const double p = std::isnan(lambda) ? 0.0 : std::log10(lambda);
            for (size_t i = 0; i < variables.size() && i < static_cast<size_t>(delta.size()); ++i) {
                Math::Nodes::Variable& v = Var(variables[i]);
                // Damping keeps the direction of delta and shortens it as lambda grows. Lambda 1
                // gives p = 0 and half the step, 10 gives a third, 100 a fifth and 1000 a ninth.
                const double step = delta[static_cast<Eigen::Index>(i)] / (std::pow(dampingBase, p) + 1.0);
                v.FixedStep = NaN;
                v.OldValue = v.get_Value();
                v.UpdateDeltaCommon(step);
            }
            patternExact_ = false;
            pools_.CalculeAllVariables();
            CalculateY(variables, {}, exact);
        }
        Terminal(2, std::string(method == EnumeratorProperty::Marquardt ? "Marquardt " : "Damping ") +
                        TextStatistics(Clock::now() - start));
        stop = lambda >= lambdaMax;
    }
    // If the last try found problem variables, the Jacobian is renewed at the values finally kept.
    // Failure marks the fit measures as NaN.
    if (problems && !CalculeJ(variables, nullptr, true, false)) chi2 = ssr = NaN;
    return stop;
}

// The pattern must come first, since chi2 and ssr are sums over yc. Cancellation is checked
// between the stages, so false can also mean an interrupted calculation.
bool LeastSquares::CalculateY(const std::vector<int32_t>& variables, const std::vector<int32_t>& skip, bool exact)
{
    if (pools_.get_IsCancel()) return false;
    if (!UpDateYToOptimize(variables, skip, exact)) return false;
    if (pools_.get_IsCancel()) return false;
    CalculeChi2SSR();
    if (pools_.get_IsCancel()) return false;
    return !std::isnan(chi2);
}

bool LeastSquares::UpDateYToOptimize(const std::vector<int32_t>& variables, const std::vector<int32_t>& skip,
                                     bool exact)
{
    if (pools_.get_isCancelOptimiation()) pools_.CancelOptimizationWrite(false);
    const size_t n = PointCount();
    if (yc.size() != n) yc.assign(n, 0.0);
    if (ycBefore.size() != n) ycBefore.assign(n, 0.0);
    if (exact) {
        // Cleared before the model writes into yc, so a cancelled or failed calculation cannot
        // leave a partial pattern marked as exact.
        patternExact_ = false;
        if (!model_.CalculatePattern(yc) || pools_.get_IsCancel()) return false;
        size_t nanCount = 0;
        size_t firstNaN = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!std::isnan(yc[i])) continue;
            if (nanCount++ == 0) firstNaN = i;
        }
        // A single NaN point would turn the whole sum of ssr into NaN. The error is recorded once
        // with the count and the first index, and its presence also makes Optimize go back if a
        // better cycle exists.
        if (nanCount > 0) {
            pools_.ErrorsWrite(settings.line, 4210, settings.objectClass,
                               "Point(s) in Yc is NaN in UpDateYToOptimize. Total NaN points " +
                                   std::to_string(nanCount) + ", first index " + std::to_string(firstNaN));
            return false;
        }
        patternExact_ = true;
        return true;
    }
    // Linear estimate from the Jacobian: yc = ycBefore + sum_j lastDelta_j J_j.
    patternExact_ = false;
    const auto p = static_cast<Eigen::Index>(std::min<size_t>(variables.size(), jacobian.rows()));
    // Entries left at zero add nothing, which is how managed variables stay out of the estimate.
    // The others use LastStep of the variable instead of reading delta.
    Eigen::VectorXd shifts = Eigen::VectorXd::Zero(jacobian.rows());
    for (Eigen::Index j = 0; j < p; ++j) {
        const int32_t key = variables[static_cast<size_t>(j)];
        if (IsManaged(skip, key)) continue;
        shifts[j] = Var(key).LastStep;
    }
    Eigen::Map<Eigen::VectorXd> out(yc.data(), static_cast<Eigen::Index>(n));
    const Eigen::Map<const Eigen::VectorXd> base(ycBefore.data(), static_cast<Eigen::Index>(n));
    // For a point with ycBefore = 100, derivatives 2 and -1 and shifts 0.5 and 3, the estimate is
    // 100 + 1 - 3 = 98. A Jacobian made for another number of points cannot be multiplied here, so
    // yc falls back to ycBefore.
    if (jacobian.cols() == static_cast<Eigen::Index>(n))
        out = base + jacobian.transpose() * shifts;
    else
        out = base;
    return true;
}

// The empty lists are enough because the exact branch does not read them. chi2 and ssr are renewed
// as well, so they match the new yc.
bool LeastSquares::RecalculateExactPattern()
{
    if (!UpDateYToOptimize({}, {}, true)) return false;
    CalculeChi2SSR();
    return !pools_.get_IsCancel();
}

}  // namespace Dovrakel::Objects::Refinement
