// Variable: what the refinement engine and the uncertainty propagation ask of
// a variable: the numerical-derivative step, a refinement step that stops at
// the restraints, the undo of a step, and the variable as a source of
// uncertainty.

#include <algorithm>
#include <cmath>
#include <atomic>
#include <vector>

#include "foundation/NumberFormat.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Math::Nodes {

namespace {

// Rounding to 12 decimals, halves to even, for magnitudes below 1e16 (larger
// doubles have no fractional digits to round).
double Round12(double value)
{
    if (!(std::fabs(value) < 1e16)) return value;
    constexpr double scale = 1e12;
    return std::nearbyint(value * scale) / scale;
}

// The shortened step towards a restraint: 0.999 of the distance from v to the
// limit, in the direction of the step, so the displaced value never crosses
// the limit and the forward and backward steps keep opposite signs. Answers
// false (step unchanged) when that distance is negligible.
bool ShortenTowards(double limit, double v, double& delta)
{
    const double length = 0.999 * std::fabs(limit - v);
    if (!(length > 1e-12)) return false;
    delta = std::copysign(length, delta);
    return true;
}

}  // namespace

void Variable::CalculeDeltaDerivative(bool backward)
{
    if (!std::isnan(FixedStep)) {
        if (backward) Delta = -Delta;
        return;
    }
    // Relative step of 1e-4 of the value; absolute steps near zero.
    const double v = Value;
    const double d = v * 0.0001;
    if (std::fabs(d) > 1e-9)
        Delta = d;
    else if (v > 1e-9)
        Delta = 1e-9;
    else
        Delta = 1e-6;
    if (backward) Delta = -Delta;

    // Keep the displaced value from crossing a restraint. Comparisons with a
    // NaN restraint are false and change nothing.
    bool minimumActed = false;
    double m = std::numeric_limits<double>::quiet_NaN();
    if (Min) {
        m = Min->GetValue(nullptr, nullptr, nullptr);
        if (v + Delta < m && v != m) minimumActed = ShortenTowards(m, v, Delta);
    }
    if (Max) {
        const double M = Max->GetValue(nullptr, nullptr, nullptr);
        if (v + Delta > M) {
            if (!minimumActed) {
                if (v == M) return;
                ShortenTowards(M, v, Delta);
            } else {
                m = Min->GetValue(nullptr, nullptr, nullptr);
                const double r = (M - m) / 1e-12;
                if (r > 10000)
                    Delta = 1e-10;
                else if (r > 100)
                    Delta = 1e-12;
                else
                    WriteError(2500, "The minimum (=" + Plinthos::Numbers::Format(m, "G6") + ") and maximum (=" +
                                         Plinthos::Numbers::Format(M, "G6") + ") of the variable \"" +
                                         Identifier +
                                         "\" are too close. It is not possible to calculate the derivative");
            }
        }
    }
}

void Variable::UpdateDeltaCommon(double step)
{
    if (std::isnan(step)) {
        Value = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    LastStep = step;
    if (!Min && !Max) {
        Value = Value + step;
        return;
    }
    const double n = Value + step;
    bool stopped = false;
    if (Min) {
        const double m = Min->GetValue(nullptr, nullptr, nullptr);
        if (n < m) {
            LastStep = Round12(m - Value);
            Value = m;
            AtLimit = true;
            stopped = true;
        }
    }
    if (Max) {
        const double M = Max->GetValue(nullptr, nullptr, nullptr);
        if (n > M) {
            LastStep = Round12(M - Value);
            Value = M;
            AtLimit = true;
            stopped = true;
        }
    }
    if (!stopped) Value = n;
}

void Variable::RestoreOldValue()
{
    if (OldValue == NoOldValue) return;
    OutOfLimits = false;
    Value = OldValue;
    OldValue = NoOldValue;
}

void Variable::CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                          const CarrierAlias* point)
{
    if (Child) {
        Node::CalculeESD(data, reflection, point);
        return;
    }
    if (std::isnan(ESD)) ESD = 0.0;
}

namespace {

// The sources of uncertainty behind a variable, gathered without recursing
// from one variable into the next: a chain of thousands of variables would
// overflow the call stack. The expression of each variable is walked on its
// own (its nodes queue the numbers with an uncertainty, and hand the
// variables they refer to back here), and the variables met are expanded in
// turn from an explicit stack, in the order the recursive walk would take. A
// variable met again would add only what is queued already, so each is
// expanded once.
class Expansion {
public:
    explicit Expansion(NodeQueue& queue) : queue_(queue), id_(NextId().fetch_add(1) + 1) {}

    // The expansion open on this thread: a variable that its walks meet is
    // handed to it instead of being expanded where it is met.
    static Expansion*& Active()
    {
        thread_local Expansion* active = nullptr;
        return active;
    }

    static bool IsSource(const Variable& v) { return !std::isnan(v.ESD) && v.ESD != 0.0; }

    void Run(Variable& root)
    {
        struct Opened {
            explicit Opened(Expansion* e) { Active() = e; }
            ~Opened() { Active() = nullptr; }
        } opened(this);
        FirstVisit(root);
        Push(root);
        while (!pending_.empty()) {
            Node* item = pending_.back();
            pending_.pop_back();
            auto* variable = dynamic_cast<Variable*>(item);
            if (variable != nullptr && !IsSource(*variable)) {
                if (FirstVisit(*variable) && variable->Child) Push(*variable);
                continue;
            }
            if (std::find(queue_.begin(), queue_.end(), item) == queue_.end()) queue_.push_back(item);
        }
    }

private:
    static std::atomic<uint64_t>& NextId()
    {
        static std::atomic<uint64_t> next{0};
        return next;
    }

    // Marks the variable as expanded by this expansion. Another thread's
    // expansion may overwrite the mark; the variable is then expanded again,
    // which only queues what is queued already.
    bool FirstVisit(Variable& v) const { return v.ExpandedBy.exchange(id_, std::memory_order_relaxed) != id_; }

    // The items of a variable's expression, first on top.
    void Push(Variable& v)
    {
        items_.clear();
        v.Child->GetNodeWithESD(items_);
        pending_.insert(pending_.end(), items_.rbegin(), items_.rend());
    }

    NodeQueue& queue_;
    const uint64_t id_;
    std::vector<Node*> pending_;
    NodeQueue items_;
};

}  // namespace

void Variable::GetNodeWithESD(NodeQueue& queue)
{
    if (Expansion::IsSource(*this)) {
        if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
        return;
    }
    if (!Child) return;
    if (Expansion::Active() != nullptr) {
        // Met in the walk of an expression: the open expansion takes it.
        if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
        return;
    }
    Expansion(queue).Run(*this);
}

void Variable::CleanESD()
{
    if (!Child) return;
    ESD = std::numeric_limits<double>::quiet_NaN();
    Child->CleanESD();
}

}  // namespace Dovrakel::Math::Nodes
