#pragma once
// A refinable variable displaced by a derivative step for the calling thread
// only.
//
// The derivative rows of one Jacobian pass are computed by parallel tasks, each
// of which needs one variable moved by its step while the others read it
// unmoved. Writing the step into the shared Variable (its Delta and
// IsCalculeDerivative) would be seen by every task, so a task instead opens a
// ThreadDisplacement: while it is open on a thread,
//   - Variable::get_Value and Variable::GetValue of the displaced variable
//     answer its value plus the step, on this thread only;
//   - expression nodes and expression variables compute their values afresh
//     instead of answering (or storing) their shared caches, which hold the
//     undisplaced values;
//   - the run state records nothing (errors, node errors, problem variables,
//     terminal lines): an evaluation that would have reported marks the
//     displacement failed instead, and the caller computes that derivative
//     again the sequential way, which reports exactly as before.
// A displacement with no variable isolates the thread the same way without
// moving anything. Displacements do not nest.

namespace Dovrakel::Math::Nodes {

class Variable;

class ThreadDisplacement {
public:
    ThreadDisplacement(const Variable* variable, double step);
    ~ThreadDisplacement();
    ThreadDisplacement(const ThreadDisplacement&) = delete;
    ThreadDisplacement& operator=(const ThreadDisplacement&) = delete;

    // An evaluation under this displacement tried to report something.
    bool Failed() const { return failed_; }
    const Variable* DisplacedVariable() const { return variable_; }
    double Step() const { return step_; }

    // A displacement is open on the calling thread.
    static bool Isolated();
    // The step by which the calling thread sees `variable` displaced; false
    // when it does not displace it.
    static bool StepOf(const Variable* variable, double& step);
    // Marks the calling thread's displacement failed; false when none is
    // open (the caller then reports as usual).
    static bool Suppress();

private:
    const Variable* variable_;
    double step_;
    bool failed_ = false;
};

}  // namespace Dovrakel::Math::Nodes
