#pragma once
// What the least-squares engine asks of the model it refines: the flat
// observed intensities and weights, the calculated pattern at the variables'
// current values, and the derivative of that pattern with respect to one
// refinable variable. The variables themselves (values, derivative steps,
// restraints, the undo of a step) are the run state's `Variable` objects,
// reached by key through the run state.
//
// "Flat" is the order of every per-point array: data objects in list order,
// within an object its files, within a file its points. All spans have the
// length of Observed().

#include <cstdint>
#include <span>
#include <vector>

namespace Dovrakel::Objects::Refinement {

class LeastSquares;

// The outcome of the check of the variables after a step was applied.
struct ProblemCheck {
    bool problemsFound = false;  // problem variables were found and damped
    bool cancelled = false;      // the check was cancelled: the step failed
};

class IRefinementModel {
public:
    virtual ~IRefinementModel() = default;

    // Observed intensities and weights in flat order; the weights are at least
    // as long as the observed intensities.
    virtual std::span<const double> Observed() const = 0;
    virtual std::span<const double> Weights() const = 0;

    // Calculates the pattern at the variables' current values into yc. False
    // when the calculation failed (an error recorded, a problem variable
    // registered, a cancel request).
    virtual bool CalculatePattern(std::span<double> yc) = 0;

    // Fills row with the derivative of the flat pattern with respect to the
    // refinable variable `key`. The engine calls it only while the pattern of
    // the last CalculatePattern is the exact pattern at the current values, so a
    // one-sided difference may subtract it. Answers true when every derivative
    // is exactly 0, also when the derivative could not be finished (an error
    // recorded, the optimisation cancelled).
    virtual bool CalculateDerivative(int32_t key, std::span<double> row) = 0;

    // Called by an exact Jacobian pass before it asks for its rows, with the
    // variables of the pass in row order and the storage of the pass's rows
    // (row r, of the flat pattern's length, from r × length on), and with an
    // empty list once the pass is over. A model may compute the rows together
    // here (in parallel), in that storage, and hand each out at its
    // CalculateDerivative; the numbers are those that CalculateDerivative alone
    // would give. A row the engine drops moves the later rows up: the row asked
    // for is then not the one computed in its place.
    virtual void PrepareDerivatives(const std::vector<int32_t>& keys, std::span<double> rows)
    {
        (void)keys, (void)rows;
    }

    // Called once at the start of a refinement, after the initial pattern.
    virtual void SaveYcBeforeOptimization() {}

    // What the derivatives depend on besides the values of the refinable
    // variables, as a number that changes whenever that does (for a pattern of
    // phases: how often their reflection lists were generated). Within one
    // refinement, two derivatives of a variable taken at bit-identical values
    // and the same epoch are the same numbers.
    virtual std::int64_t DerivativeEpoch() const { return 0; }

    // Hands the engine's flat calculated pattern back to the data objects.
    virtual void UpDateYcToExperimental(std::span<const double> yc) { (void)yc; }

    // The check of the variables right after a step was applied: recalculates
    // the pattern (through LeastSquares::CalculateY with the same arguments),
    // finds the variables that broke the calculation, restores and damps them.
    // The default only recalculates; the refinement driver replaces it with
    // its problem-variable search.
    virtual ProblemCheck VerifyVariablesWithProblems(LeastSquares& step, const std::vector<int32_t>& keys,
                                                     const std::vector<int32_t>& excluded, bool exact,
                                                     int32_t baseLevel);
};

}  // namespace Dovrakel::Objects::Refinement
