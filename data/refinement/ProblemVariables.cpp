/*
 * Finds the refinable variables whose last update left the model uncomputable and tries them again
 * with smaller shifts. FindVariablesProblem restores old values, rechecks the variables and data
 * objects and returns the keys at fault; VerifyVariablesWithProblems starts from that list and
 * alternates between testing damped shifts one variable at a time and applying the recorded ones
 * that do not raise ssr. Both work through the shared pools, whose problem list and
 * cancel-optimisation flag are consumed and cleared between stages, so a stale entry would be
 * taken for a new failure. After a value is changed, its dependants must be recalculated before
 * CalculateY is asked for a new ssr.
 */
#include "data/refinement/ProblemVariables.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "data/refinement/LeastSquares.h"
#include "foundation/CollectionExtensions.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Refinement {

using Math::Nodes::Variable;
using Plinthos::Numbers::Format;

namespace {

using Plinthos::NaN;
// Stored in a variable's ProblemCount, this marks it as given up; it also satisfies the limit
// test, so the mark persists through later passes.
constexpr double Infinity = std::numeric_limits<double>::infinity();

using Keys = std::vector<std::int32_t>;

bool Contains(const Keys& keys, std::int32_t key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// Keeps keys unique and in the order they were first found, which is the order in which they are
// damped and printed.
void AddIfAbsent(Keys& keys, std::int32_t key)
{
    if (!Contains(keys, key)) keys.push_back(key);
}

// One damped try of a problem variable: the ssr it gave and the shift tried.
struct Trial {
    // When the try moved nothing, this is the ssr of the latest CalculateY, since none is run for
    // it.
    double ssr;
    // The LastStep read back after UpdateDeltaCommon, not the shift that was passed in; the retry
    // hands this value to UpdateDeltaCommon again.
    double shift;
    std::int32_t key;
};

using Clock = std::chrono::steady_clock;

std::string ElapsedText(Clock::time_point start)
{
    return Format(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), "F0");
}

}  // namespace

// The callback may be empty; it is tested before the call.
ProblemVariables::ProblemVariables(IPools& pools, std::function<void()> recheckObjects)
    : pools_(pools), recheckObjects_(std::move(recheckObjects))
{
}

// Works in three steps: restore what is out of limits or listed, recalculate and recheck
// everything, then collect what still fails. Keys found in the last step are returned without
// being restored here. Cancellation inside the earlier loops returns the partial list at once,
// leaving the pools' problem list as it is.
std::vector<std::int32_t> ProblemVariables::FindVariablesProblem()
{
    const auto variable = [&](std::int32_t key) { return pools_.FindVariable(key); };
    Keys result;
    pools_.CancelOptimizationWrite(false);
    const auto snapshot = pools_.get_VariableKeys();
    const Keys keys = snapshot ? *snapshot : Keys{};

    // Variables found outside their restraints go back, with what depends on them.
    for (const std::int32_t key : keys) {
        if (pools_.CancelAsyncRead()) return result;
        Variable* v = variable(key);
        if (v == nullptr || !v->OutOfLimits) continue;
        // A child or unrefined variable takes its value from others, so the blame and the restore
        // go to the fit variables behind it.
        if (v->Child || !v->Refine) {
            const auto behind = v->GetVariablesFitDependence();
            for (Variable* fit : behind) {
                AddIfAbsent(result, fit->Key);
                fit->RestoreOldValue();
            }
            // Runs as a second loop so that each recalculation sees all the fit variables already
            // restored, not a mix of old and new values.
            for (Variable* fit : behind) pools_.CalculeAllVariablesThatDependOf(fit->Key);
        } else {
            AddIfAbsent(result, v->Key);
            v->RestoreOldValue();
            pools_.CalculeAllVariablesThatDependOf(v->Key);
        }
        // Already handled here, so it must not be restored a second time by the pass over the
        // listed variables.
        if (pools_.VariablesProblemContain(v)) pools_.VariablesProblemRemove(v);
    }

    // Variables listed as problems go back too.
    const auto listed = pools_.VariablesProblemRead();
    for (Variable* v : listed) {
        if (pools_.CancelAsyncRead()) return result;
        AddIfAbsent(result, v->Key);
        v->RestoreOldValue();
    }
    for (Variable* v : listed) {
        if (pools_.CancelAsyncRead()) return result;
        pools_.CalculeAllVariablesThatDependOf(v->Key);
    }
    pools_.CancelOptimizationWrite(false);
    // Emptied before the recheck, so that whatever is listed afterwards comes from the restored
    // values.
    pools_.VariablesProblemClear();

    // Derived variables with the restored values, then the data objects:
    // what still fails is listed without stopping the recheck.
    for (const std::int32_t key : keys) {
        if (pools_.CancelAsyncRead()) return result;
        Variable* v = variable(key);
        if (v != nullptr && (v->Child || !v->Refine)) v->PreCalculeNode();
    }
    pools_.set_IsSearchingProblems(true);
    if (recheckObjects_) recheckObjects_();
    pools_.set_IsSearchingProblems(false);

    // A variable that evaluates to NaN is a problem of the variables behind it.
    if (pools_.VariablesCount() != static_cast<std::int32_t>(keys.size()))
        throw std::logic_error("VariablesCount != Keys.Length");
    // The count test above also guards a null key snapshot: keys is then empty, and the call
    // throws unless the pools hold no variables.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Breaks instead of returning, so the problems listed so far are still collected and the
        // list and flag cleared.
        if (pools_.CancelAsyncRead()) break;
        try {
            Variable* v = variable(keys[i]);
            if (v == nullptr || v->get_IsInternalDependent()) continue;
            // A variable the recheck has already listed is not reported again.
            if (std::isnan(v->GetValue(nullptr, nullptr, nullptr)) && !pools_.VariablesProblemContain(v))
                pools_.AddErrorNode(2, v->Line, 3210, "Variables", "", v);
        } catch (const std::exception& e) {
            throw std::runtime_error("Erro ao acessar VariablesIsNull i=" + std::to_string(i) +
                                     " key=" + std::to_string(keys[i]) + ": " + e.what());
        }
    }
    for (Variable* v : pools_.VariablesProblemRead()) AddIfAbsent(result, v->Key);
    pools_.CancelOptimizationWrite(false);
    pools_.VariablesProblemClear();
    return result;
}

// Undoes the failed update until CalculateY succeeds or nothing more can be restored, reports
// errors with no variable to blame, then runs the damping passes. The first member of the result
// tells whether the passes found problems; the second is true only when cancellation stopped them.
ProblemCheck ProblemVariables::VerifyVariablesWithProblems(LeastSquares& step, const Keys& keys,
                                                           const Keys& excluded, bool exact, std::int32_t baseLevel)
{
    // Throws on an unknown key, where FindVariablesProblem skips it.
    const auto var = [&](std::int32_t key) -> Variable& {
        Variable* v = pools_.VariablesRead(key);
        if (v == nullptr) throw std::out_of_range("No variable under the key " + std::to_string(key));
        return *v;
    };
    const auto terminal = [&](std::int32_t level, const std::string& text) {
        pools_.TerminalWrite(baseLevel + level, text);
    };
    const auto consumeProblems = [&] {
        pools_.CancelOptimizationWrite(false);
        pools_.VariablesProblemClear();
    };
    Clock::time_point clock = Clock::now();

    // ---- undo and recalculate ----
    Keys problems = FindVariablesProblem();
    // Needed for the keys found by the recheck, which come back unrestored.
    for (const std::int32_t key : problems) var(key).RestoreOldValue();
    Keys unrestorable;
    bool changed = true;
    pools_.CalculeAllVariables();
    while (true) {
        const bool ok = step.CalculateY(keys, excluded, exact);
        if (ok || !changed) break;
        // Without a listed variable there is nothing to restore, so another round would fail in
        // the same way.
        if (pools_.CancelAsyncRead() || pools_.VariablesProblemCount() == 0) return {false, false};
        const auto listed = pools_.VariablesProblemRead();
        Keys listedKeys;
        for (const Variable* v : listed) listedKeys.push_back(v->Key);
        // The same variables failing again without a value to go back to: stop.
        changed = !Plinthos::Collections::Extensions::IsAllEqual(listedKeys, unrestorable);
        // Example: round one lists key 7, which has no old value, so it is stored here; round two
        // lists only 7 again, changed becomes false, and the next CalculateY is the last whatever
        // it returns.
        unrestorable.clear();
        for (Variable* v : listed) {
            AddIfAbsent(problems, v->Key);
            if (v->OldValue == Variable::NoOldValue)
                unrestorable.push_back(v->Key);
            else
                v->RestoreOldValue();
        }
        pools_.CalculeAllVariables();
        // Comes after the recalculation, so that problems raised by it are dropped too and
        // CalculateY starts with an empty list.
        consumeProblems();
    }

    // ---- failures that no refinable variable explains ----
    if (const auto indirect = pools_.NodesProblemWithoutVariablesRead()) {
        for (const NodeProblem& entry : *indirect) {
            std::string text;
            for (std::size_t i = 0; i < entry.Nodes.size(); ++i) {
                const Math::Nodes::Node* node = entry.Nodes[i];
                if (node == nullptr) continue;
                std::string description;
                if (const auto* v = dynamic_cast<const Variable*>(node))
                    description = v->ToStringWithValueLine();
                else
                    description = "line " + std::to_string(node->Line) + " value " + Format(node->get_Value(), "G3");
                // The clamp matters because a negative count cast to size_t would ask for a huge
                // string: baseLevel -5 gives 0 tabs, baseLevel 1 gives 4.
                text += std::string(static_cast<std::size_t>(std::max(0, baseLevel + 3)), '\t') + description +
                        ": " + entry.Text;
                if (i + 1 < entry.Nodes.size()) text += "\r\n";
            }
            terminal(2, "INDIRECT ERROR. The following decimal parameters may be indirectly associated with "
                        "problems. Consider changing them manually: ");
            pools_.TerminalWrite(0, text);
        }
    }
    pools_.NodesProblemWithoutVariablesClear();

    // ---- damping passes ----
    double baseline = step.ssr;
    // Tries wait here between passes: one pass measures them, the next applies them. The baseline
    // above falls or stays equal with each one kept, so a later retry has to match the improved
    // ssr.
    std::vector<Trial> trials;
    std::vector<std::string> printed;
    bool problemsFound = false;
    bool gaveUp = false;
    bool first = true;
    std::size_t firstCount = 0;
    bool again = true;
    while (again) {
        if (pools_.CancelAsyncRead()) return {false, true};
        again = false;
        // The first pass uses the problems gathered during the undo stage; searching again would
        // lose them, as their list has been cleared.
        if (!first) problems = FindVariablesProblem();

        // Retry the recorded tries, best first; keep those that do not raise ssr.
        for (auto t = trials.begin(); t != trials.end();) {
            // A try that is worse than the baseline is dropped and its variable goes back to be
            // damped further. An ssr of 0 passes this test whatever the baseline.
            if (t->ssr != 0 && t->ssr > baseline) {
                AddIfAbsent(problems, t->key);
                t = trials.erase(t);
            } else {
                ++t;
            }
        }
        std::stable_sort(trials.begin(), trials.end(), [](const Trial& a, const Trial& b) { return a.ssr < b.ssr; });
        for (auto t = trials.begin(); t != trials.end();) {
            Variable& v = var(t->key);
            v.FixedStep = NaN;
            // The current value becomes the one to return to, so a rejected retry undoes only
            // itself and not the shifts kept before it.
            v.OldValue = v.get_Value();
            v.UpdateDeltaCommon(t->shift);
            pools_.CalculeAllVariablesThatDependOf(t->key);
            const bool ok = step.CalculateY(keys, excluded, exact);
            // Kept shifts stay in the model, so each following retry is judged on top of them.
            if (ok && step.ssr <= baseline) {
                baseline = step.ssr;
                t = trials.erase(t);
                continue;
            }
            if (!ok) consumeProblems();
            // Not kept: back to the value before the retry.
            v.RestoreOldValue();
            pools_.CalculeAllVariablesThatDependOf(t->key);
            AddIfAbsent(problems, t->key);
            // The rejected try stays in the list while its key is damped again, so one key can
            // have several entries with different shifts.
            ++t;
        }

        if (problems.empty()) {
            // The flag is raised but no variable is to blame: with no key to damp, the only way
            // back is to restore all of them.
            if (pools_.get_isCancelOptimiation() && !pools_.CancelAsyncRead()) {
                terminal(3, "An error was encountered while updating the fitted variables. However, no variable was "
                            "directly associated with the error. All variables returned to their previous values");
                for (const std::int32_t key : keys) var(key).RestoreOldValue();
                pools_.CalculeAllVariables();
                pools_.CancelOptimizationWrite(false);
            }
            pools_.VariablesProblemClear();
            pools_.CancelOptimizationWrite(false);
            break;
        }

        problemsFound = true;
        // Restarted on each pass that has problems, so the time printed at the end covers the last
        // such pass and the final check, not the whole call.
        clock = Clock::now();
        if (first) {
            terminal(2, "There were problems updating the variables:");
            firstCount = problems.size();
        }
        // Both start true and skipped keys leave them so; a pass that skips every key therefore
        // ends the loop instead of repeating without change.
        bool allGivenUp = true;
        bool allUnchanged = true;
        for (const std::int32_t key : problems) {
            Variable& v = var(key);
            if ((step.settings.ManageHighCorrelation && Contains(excluded, key)) || v.Child || !v.Refine) continue;
            if (first) {
                const std::string text = v.Error ? v.Error->ErrorToString() : std::string();
                // Several variables can carry the same error text, which is printed once.
                if (!IsBlank(text)) {
                    if (std::find(printed.begin(), printed.end(), text) == printed.end()) {
                        terminal(3, text);
                        printed.push_back(text);
                    }
                } else {
                    terminal(3, "The " + v.ToStringWithValueLine() + " caused an error during calculation.");
                }
                v.Error.reset();
            }
            // Halve the shift once more; give up after problemHalvingLimit halvings.
            if (std::isnan(v.ProblemCount) || v.ProblemCount == 0)
                v.ProblemCount = 1;
            else if (v.ProblemCount >= problemHalvingLimit)
                v.ProblemCount = Infinity;
            else
                v.ProblemCount += 1;
            v.AtLimit = true;

            // The position in keys is also the index into delta. An absent key gives keys.size()
            // and is skipped, though its ProblemCount has already advanced.
            const auto u = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
            if (u >= keys.size() || !step.hasDelta || static_cast<Eigen::Index>(u) >= step.delta.size()) continue;
            const double x = v.GetValue(nullptr, nullptr, nullptr);
            v.FixedStep = NaN;
            v.OldValue = v.get_Value();
            // The divisor grows with the count: at ProblemCount 3 the shift is delta /
            // dampingBase^3. A given-up variable gets exactly 0.
            const double shift = std::isinf(v.ProblemCount)
                                     ? 0.0
                                     : step.delta[static_cast<Eigen::Index>(u)] /
                                           std::pow(LeastSquares::dampingBase, v.ProblemCount);
            v.UpdateDeltaCommon(shift);
            pools_.CalculeAllVariablesThatDependOf(key);
            allGivenUp = allGivenUp && std::isinf(v.ProblemCount);
            // The tolerance is absolute: a value moved by 5e-13 counts as unchanged, one moved by
            // 1e-11 does not.
            allUnchanged = allUnchanged && std::fabs(x - v.GetValue(nullptr, nullptr, nullptr)) <= 1e-12;

            bool record = true;
            if (v.LastStep != 0) {
                const bool ok = step.CalculateY(keys, excluded, exact);
                if (!ok || pools_.VariablesProblemCount() > 0) {
                    consumeProblems();
                    record = false;
                }
            }
            if (record) trials.push_back({step.ssr, v.LastStep, key});
            // The try only measures. The value goes back so that the next variable is tested
            // alone, and the shift is applied by the next pass's retry.
            v.RestoreOldValue();
            pools_.CalculeAllVariablesThatDependOf(key);
        }

        again = true;
        if (allGivenUp || allUnchanged) {
            // Smaller shifts of single variables have failed, so the damping of the whole step is
            // raised: at least to lambdaStart * lambdaFactor, otherwise by lambdaFactor up to
            // lambdaMax.
            step.lambda = step.lambda < LeastSquares::lambdaStart * LeastSquares::lambdaFactor
                              ? LeastSquares::lambdaStart * LeastSquares::lambdaFactor
                              : std::min(step.lambda * LeastSquares::lambdaFactor, LeastSquares::lambdaMax);
            gaveUp = true;
            again = false;
            terminal(3, "The variables below couldn't be damped. Its value was returned to its previous value");
            for (const std::int32_t key : problems) terminal(4, var(key).ToStringWithValueLine());
        }
        pools_.VariablesProblemClear();
        pools_.CancelOptimizationWrite(false);
        first = false;
    }

    // ---- report ----
    const Keys left = FindVariablesProblem();
    std::vector<Trial> failed;
    // Only tries worse than the final ssr count as failures; others may remain in the list without
    // being reported.
    for (const Trial& t : trials)
        if (t.ssr > step.ssr) failed.push_back(t);
    if (!failed.empty()) {
        // With 3 problems at first and 1 failed try, the sentence about the others is added; with
        // 1 and 1 it is not.
        terminal(3, std::string("The variables below cound not be damped and were restored to their previous value(s).") +
                        (firstCount > failed.size() ? " The other variable(s) was(were) successfully damped." : "") +
                        " [" + ElapsedText(clock) + "ms]");
        for (const Trial& t : failed) terminal(4, var(t.key).ToStringWithValueLine());
    } else if (left.empty() && problemsFound && !gaveUp) {
        terminal(3, "The problematic variables were successfully damped. [" + ElapsedText(clock) + "ms]");
    }
    return {problemsFound, false};
}

}  // namespace Dovrakel::Objects::Refinement
