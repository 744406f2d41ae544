#pragma once
// The damped least-squares engine of a refinement: minimises
//     ssr = sum_k w_k (yo_k - yc_k)^2
// over the refinable variables by Gauss-Newton steps with Levenberg-Marquardt
// damping (Marquardt 1963) solved in unit-diagonal scaled form, or by step
// halving (Damping). The Jacobian is a numerical one or, between exact cycles,
// a Broyden (1965) rank-one update. After each step the correlations of the
// variables are checked, and highly correlated ones are refined one at a time.
//
// The engine works on the flat arrays of a model (IRefinementModel) and on the
// run state's variables, listed by key; its fields are the solver state that
// the refinement driver reads and prints.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "foundation/ProgressLine.h"

#include "data/refinement/IRefinementModel.h"
#include "data/refinement/ThreadGovernor.h"
#include "language/Enumerators.h"
#include "language/IPools.h"

namespace Dovrakel::Math::Nodes {
class Variable;
}

namespace Dovrakel::Objects::Refinement {

// How the last refinement ended: the closing word the terminal gave ("CONVERGED", "LAMBDA OUT",
// "DIVERGED", "PROBLEM FOUND"), or "NOT CONVERGED" when none did, and the cycles it counted. No
// word while no refinement counted a cycle.
struct RefinementEnd {
    std::string Word;
    int32_t Cycles = 0;
};

// The refinement settings of the CALCULATION object that the engine reads.
struct LeastSquaresSettings {
    Enumerators::EnumeratorProperty Stabilization = Enumerators::EnumeratorProperty::Marquardt;
    bool RapidyRecalcule = false;
    bool DynamicLambda = true;
    bool ManageHighCorrelation = true;
    double HighCorrelationLimit = 0.99;
    // Line and class word under which the engine records its errors.
    int32_t line = 0;
    std::string objectClass = "CALCULATION";
};

// What one step of the cycle loop reports.
struct StepResult {
    std::deque<int32_t> removed;  // keys of the variables removed from the refinement
    bool stop = false;            // the step was not completed
    bool problems = false;        // problem variables were found and damped
    bool highCorrelation = false; // the correlation check reported variables
};

struct DeltaResult {
    std::vector<int32_t> highCorrelation;  // keys of the highly correlated variables
    std::deque<int32_t> removed;
    bool stop = false;
};

struct NewVariablesResult {
    bool stop = false;
    bool problems = false;
};

struct OneByOneResult {
    bool failed = false;
    bool problemsFound = false;
};

// One saved cycle: the refined variables' values (in the order of the list)
// and the chi2 of the cycle.
struct CycleRecord {
    std::vector<std::pair<int32_t, double>> values;
    double chi2 = std::numeric_limits<double>::quiet_NaN();
};
using CycleHistory = std::map<int32_t, CycleRecord>;

class LeastSquares {
public:
    using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

    LeastSquares(IPools& pools, IRefinementModel& model);

    LeastSquaresSettings settings;

    // ---- constants ----
    static constexpr double shiftLimit = 0.01;
    static constexpr double bLimit = 0.01;
    static constexpr double lambdaStart = 1.0;
    static constexpr double lambdaMax = 1e6;
    static constexpr double lambdaFactor = 10.0;
    static constexpr double dampingBase = 2.0;

    // ---- flat patterns ----
    std::vector<double> yc;        // calculated intensities
    std::vector<double> ycBefore;  // calculated intensities at the values before the current step

    // ---- solver state (rows and columns in the order of the variables list) ----
    RowMatrix jacobian;                  // P x N: row j = d yc / d variable j
    Eigen::MatrixXd normalMatrix;        // A = J W J^T
    Eigen::MatrixXd normalMatrixInverse; // A^-1 (undamped): the covariance up to chi2
    Eigen::MatrixXd scaledInverse;       // inverse of the scaled, damped matrix of the last solve
    Eigen::VectorXd rightHandSide;       // b_i / sqrt(A_ii), b = J W (yo - yc)
    Eigen::VectorXd delta;               // the step in the variables' units
    bool hasDelta = false;               // false after a failed solve
    bool newJacobian = false;

    // ---- fit measures and damping ----
    double chi2 = std::numeric_limits<double>::quiet_NaN();
    double ssr = std::numeric_limits<double>::quiet_NaN();
    double previousChi2 = 0.0;
    double previousSsr = std::numeric_limits<double>::quiet_NaN();
    double predictedSsrChange = std::numeric_limits<double>::quiet_NaN();
    double shiftMax = 0.0;
    double rDeltaMax = 0.0;
    double rESDMax = 0.0;
    double bMax = 0.0;
    double lambda = 0.0;
    std::deque<int32_t> signHistory;
    bool recomputeAfterRefinement = false;
    RefinementEnd end;  // of the last Optimize
    // Forgets how an earlier refinement ended (a run that does not refine has no end to report).
    void ForgetEnd() { end = RefinementEnd{}; }

    // ---- the cycle loop ----
    // Runs up to `cycles` refinement cycles from the current pattern (which
    // CalculateY computed), stops on convergence or when lambda runs out, and
    // returns to the best cycle when the last one is not it. False when it
    // cannot start or was cancelled asynchronously.
    bool Optimize(int32_t cycles, std::vector<int32_t>& variables);

    // ---- one step ----
    StepResult ProcessOptimization(std::vector<int32_t>& variables, bool exact, bool first, bool computeJacobian);
    DeltaResult OptimizationCalculeDeltaVariables(std::vector<int32_t>& variables, bool exact, bool first,
                                                  bool computeJacobian);
    NewVariablesResult OptimizationCalculeWithNewVariables(const std::vector<int32_t>& variables,
                                                           const std::vector<int32_t>& highCorrelation,
                                                           bool exact, int32_t baseLevel);
    bool UpdateVariables(const std::vector<int32_t>& variables, const std::vector<int32_t>& highCorrelation);
    bool CalculeJ(std::vector<int32_t>& variables, std::deque<int32_t>* removed, bool exact, bool first);
    bool CalculeJSpecificVariable(const std::vector<int32_t>& variables, size_t index, std::span<double> row);
    void NonLinearLeastSquares();
    void CalculeLambda(double diff);
    bool Stabilize(std::vector<int32_t>& variables, bool problems, bool exact);

    // ---- high correlations ----
    std::vector<int32_t> VerifyCorrelation(const std::vector<int32_t>& keys);
    OneByOneResult OptimizationVariablesOneByOne(const std::vector<int32_t>& keys,
                                                 const std::vector<int32_t>& correlated);

    // ---- the pattern and its statistics ----
    // A new yc (exact: calculated by the model; otherwise the linear estimate
    // ycBefore + J^T lastDelta), then ssr and chi2; true when chi2 is a number.
    bool CalculateY(const std::vector<int32_t>& variables, const std::vector<int32_t>& skip, bool exact);
    bool UpDateYToOptimize(const std::vector<int32_t>& variables, const std::vector<int32_t>& skip, bool exact);
    void CalculeChi2SSR();
    void CalculeConvergencyFactors(const std::vector<int32_t>& keys, const std::vector<int32_t>& excluded);
    void CalculeESDVariablesFit(const std::vector<int32_t>& keys, const std::vector<int32_t>& excluded);
    std::string TextStatistics(std::chrono::steady_clock::duration elapsed) const;
    void SaveResult(double& bestChi2, int32_t& bestCycle, int32_t cycle, const std::vector<int32_t>& keys,
                    CycleHistory& cycleHistory);

    // True while yc is the exact pattern at the variables' current values.
    bool get_IsPatternExact() const { return patternExact_; }

private:
    Math::Nodes::Variable& Var(int32_t key) const;
    size_t PointCount() const { return model_.Observed().size(); }
    int32_t FitVariablesCount() const;
    bool IsManaged(const std::vector<int32_t>& excluded, int32_t key) const;
    // The pattern before a step is applied: the base of the linear estimate
    // and of the Broyden update.
    void BeginStep();
    // The exact pattern at the current values, so that one-sided derivatives
    // subtract the right base.
    bool RecalculateExactPattern();
    void RemoveFromFit(std::vector<int32_t>& variables, size_t index, std::deque<int32_t>* removed);
    bool BroydenUpdate(std::vector<int32_t>& variables);
    void RecordSign(double rho);
    void Terminal(int32_t level, const std::string& text) { pools_.TerminalWrite(level, text); }
    // Runs body on `threads` threads: the run's count stands for them only while it runs.
    void OnGovernedThreads(int threads, const std::function<void()>& body);
    // The progress line of the cycle under way, none outside one.
    Plinthos::ProgressLine* progress_ = nullptr;
    struct CycleProgress {
        CycleProgress(Plinthos::ProgressLine*& slot, Plinthos::ProgressLine& line) : slot(slot) { slot = &line; }
        ~CycleProgress() { slot = nullptr; }
        Plinthos::ProgressLine*& slot;
    };

    // The exact Jacobian pass whose rows `jacobian` holds unchanged, when it
    // reported nothing and no forced derivative step was in force: a pass of
    // the same variables at bit-identical values and the same model epoch
    // computes the same rows, and takes these instead (the retry of a step
    // that found problem variables differentiates again at the values the
    // step started from). Valid within one Optimize.
    struct ExactPass {
        std::vector<int32_t> keys;
        std::vector<std::pair<int32_t, double>> values;  // every refinable value variable's
        std::int64_t epoch = 0;
        bool valid = false;
    };
    ExactPass lastExactPass_;
    // The threads of the cycles of the refinement under way.
    ThreadGovernor governor_;
    // The values of every refinable value variable (also one out of the fit),
    // in the run state's key order; false when one of `variables` has a forced
    // derivative step.
    bool PassValues(const std::vector<int32_t>& variables, std::vector<std::pair<int32_t, double>>& values) const;

    IPools& pools_;
    IRefinementModel& model_;
    std::vector<int32_t> jacobianKeys_;  // the variables of the rows of jacobian
    std::vector<Eigen::MatrixXd> normalBlocks_;  // the normal matrix's sums per block of points
    bool normalMatrixPresent_ = false;
    bool patternExact_ = false;
    bool ycBeforeExact_ = false;
};

// J W (yo - yc) for the rows of `jacobian`, without holding the weighted
// residual: the same bits as the product of the matrix with the whole vector.
Eigen::VectorXd WeightedResidualProduct(const LeastSquares::RowMatrix& jacobian, std::span<const double> yo,
                                        std::span<const double> w, const std::vector<double>& yc);

}  // namespace Dovrakel::Objects::Refinement
