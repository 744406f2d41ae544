// Variable: what the refinement engine and the uncertainty propagation ask of
// a variable: the numerical-derivative step, a refinement step that stops at
// the restraints, the undo of a step, and the variable as a source of
// uncertainty.

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/NumberFormat.h"
#include "foundation/ScopeExit.h"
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

namespace {

bool IsSource(const Variable& v) { return !std::isnan(v.ESD) && v.ESD != 0.0; }

// The sources of uncertainty behind a variable, gathered without recursing
// from one variable into the next: a chain of thousands of variables would
// overflow the call stack. The expression of each variable is walked on its
// own (its nodes queue the numbers with an uncertainty, and hand the
// variables they refer to back here); a variable that is no source stands
// for the sources behind it, worked out from an explicit stack, those behind
// first, and kept: each expression is walked once. The order is that of the
// recursive walk, each source where it first appears.
class Expansion {
public:
    using Sources = std::vector<Node*>;

    // The expansion open on this thread: a variable that its walks meet is
    // handed to it instead of being expanded where it is met.
    static Expansion*& Active()
    {
        thread_local Expansion* active = nullptr;
        return active;
    }

    // The sources behind root, appended to queue where not there yet.
    static void Run(Variable& root, NodeQueue& queue, std::unordered_map<const Variable*, Sources>& kept)
    {
        Expansion expansion(kept);
        const Sources& sources = expansion.Behind(root);
        for (Node* source : sources)
            if (std::find(queue.begin(), queue.end(), source) == queue.end()) queue.push_back(source);
    }

private:
    explicit Expansion(std::unordered_map<const Variable*, Sources>& kept) : kept_(kept) {}

    struct Frame {
        Variable* variable;
        NodeQueue items;
        size_t next = 0;
        Sources sources;
        std::unordered_set<const Node*> queued;
        bool partial = false;  // met a variable that was open: not kept

        void Add(Node* source)
        {
            if (queued.insert(source).second) sources.push_back(source);
        }
    };

    // The items of a variable's expression: numbers and variables that are
    // sources, and the variables that stand for the sources behind them.
    void Open(Variable& v)
    {
        Frame frame;
        frame.variable = &v;
        {
            Active() = this;
            const Plinthos::ScopeExit opened([] { Active() = nullptr; });
            v.Child->GetNodeWithESD(frame.items);
        }
        open_.insert(&v);
        frames_.push_back(std::move(frame));
    }

    const Sources& Behind(Variable& root)
    {
        if (const auto found = kept_.find(&root); found != kept_.end()) return found->second;
        Open(root);
        while (true) {
            Frame& top = frames_.back();
            if (top.next == top.items.size()) {
                Variable* done = top.variable;
                const bool partial = top.partial;
                Sources& sources =
                    partial ? partial_.emplace_back(std::move(top.sources)) : kept_[done] = std::move(top.sources);
                open_.erase(done);
                frames_.pop_back();
                if (frames_.empty()) return sources;
                Frame& parent = frames_.back();
                for (Node* source : sources) parent.Add(source);
                parent.partial = parent.partial || partial;
                ++parent.next;
                continue;
            }
            Node* item = top.items[top.next];
            auto* variable = dynamic_cast<Variable*>(item);
            if (variable == nullptr || IsSource(*variable)) {
                top.Add(item);
                ++top.next;
                continue;
            }
            if (!variable->Child) {
                ++top.next;
                continue;
            }
            // A variable on a dependence cycle is met again while it is open
            // and adds nothing more; what is found through it is not kept.
            if (open_.count(variable) != 0) {
                top.partial = true;
                ++top.next;
                continue;
            }
            if (const auto found = kept_.find(variable); found != kept_.end()) {
                for (Node* source : found->second) top.Add(source);
                ++top.next;
                continue;
            }
            Open(*variable);  // top.next moves on when it is done
        }
    }

    std::unordered_map<const Variable*, Sources>& kept_;
    std::vector<Frame> frames_;
    std::unordered_set<const Variable*> open_;
    std::deque<Sources> partial_;
};

// The pass open on this thread; none outside one.
thread_local Variable::UncertaintyPass* openPass = nullptr;

}  // namespace

struct Variable::UncertaintyPass::Kept {
    std::unordered_map<const Variable*, std::vector<Node*>> sources;
};

Variable::UncertaintyPass::UncertaintyPass() : kept_(std::make_unique<Kept>()), previous_(openPass)
{
    openPass = this;
}

Variable::UncertaintyPass::~UncertaintyPass() { openPass = previous_; }

void Variable::UncertaintyPass::SourceChanged(const Variable& v, bool wasSource)
{
    if (openPass != nullptr && IsSource(v) != wasSource) openPass->kept_->sources.clear();
}

void Variable::CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                          const CarrierAlias* point)
{
    const bool wasSource = IsSource(*this);
    if (Child)
        Node::CalculeESD(data, reflection, point);
    else if (std::isnan(ESD))
        ESD = 0.0;
    UncertaintyPass::SourceChanged(*this, wasSource);
}

void Variable::set_ESD(double esd)
{
    const bool wasSource = IsSource(*this);
    ESD = esd;
    UncertaintyPass::SourceChanged(*this, wasSource);
}

void Variable::GetNodeWithESD(NodeQueue& queue)
{
    if (IsSource(*this)) {
        if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
        return;
    }
    if (!Child) return;
    if (Expansion::Active() != nullptr) {
        // Met in the walk of an expression: the open expansion takes it.
        if (std::find(queue.begin(), queue.end(), this) == queue.end()) queue.push_back(this);
        return;
    }
    if (openPass != nullptr) {
        Expansion::Run(*this, queue, openPass->kept_->sources);
        return;
    }
    std::unordered_map<const Variable*, Expansion::Sources> kept;
    Expansion::Run(*this, queue, kept);
}

void Variable::CleanESD()
{
    if (!Child) return;
    const bool wasSource = IsSource(*this);
    ESD = std::numeric_limits<double>::quiet_NaN();
    UncertaintyPass::SourceChanged(*this, wasSource);
    Child->CleanESD();
}

}  // namespace Dovrakel::Math::Nodes
