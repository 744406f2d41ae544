// Variable: what a variable depends on. Each variable lists the variables
// its expression and its restraints name (its direct dependences); the
// variables reached through them are found by walking those lists, never by
// copying one variable's list into another, so a script of n variables costs
// time and memory in proportion to n and to the size of its expressions,
// however long its chains of dependences are.
//
// The pass walks the lists depth first with its own stack (a chain of ten
// thousand variables would overflow the call stack of a worker thread) and
// finds the dependence cycles as it goes: the strongly connected components of
// Tarjan's algorithm (R. E. Tarjan, Depth-first search and linear graph
// algorithms, SIAM J. Comput. 1 (1972) 146-160, doi:10.1137/0201010). What
// the evaluation asks of the variables behind one (the context flags, whether
// one of them is displaced, the refinable ones) is then worked out once per
// variable, those behind first, and kept for the dependence generation of the
// run state.

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/NumberFormat.h"
#include "language/nodes/IPoolNode.h"
#include "language/nodes/Variable.h"
#include "language/nodes/VariableText.h"

namespace Dovrakel::Math::Nodes {

namespace {

enum FlagBit : uint8_t {
    ExpBit = 1 << 0,
    XPeakBit = 1 << 1,
    DReflectionBit = 1 << 2,
    IPeakBit = 1 << 3,
    XBit = 1 << 4,
    HKLBit = 1 << 5,
    FwhmBit = 1 << 6,
};

// A list whose entries are kept once, in the order they first came.
class DistinctList {
public:
    explicit DistinctList(VariableList& list) : list_(list) {}
    void Add(Variable* v)
    {
        if (v != nullptr && seen_.insert(v).second) list_.push_back(v);
    }

private:
    VariableList& list_;
    std::unordered_set<const Variable*> seen_;
};

// The variables reachable from `from` through the lists, depth first in list
// order, each once (`from` excluded); `enter` says whether the walk goes on
// through a variable, `take` whether it goes into the result.
template <typename Enter, typename Take>
VariableList Reachable(const Variable& from, const Enter& enter, const Take& take)
{
    VariableList result;
    DistinctList distinct(result);
    std::unordered_set<const Variable*> visited{&from};
    struct Frame {
        const Variable* variable;
        size_t next;
    };
    std::vector<Frame> stack{{&from, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const VariableList* list = top.variable->VariablesDependet.get();
        if (list == nullptr || top.next >= list->size()) {
            stack.pop_back();
            continue;
        }
        Variable* w = (*list)[top.next++];
        if (w == nullptr || w == &from) continue;
        if (take(*w)) distinct.Add(w);
        if (enter(*w) && visited.insert(w).second) stack.push_back({w, 0});
    }
    return result;
}

bool IsPlain(const Variable& v) { return !v.Child; }

}  // namespace

// ------------------------------------------------------------------ the pass

// One dependence pass: the variables it processes, their places in the walk
// and the order in which their processing ended.
class DependencePass {
public:
    // Processes root and what it reaches that has no list yet. False when
    // the run is cancelled, by an error of the pass or an earlier one.
    bool Visit(Variable& root)
    {
        const size_t first = finished_.size();
        if (!root.VariablesDependet && !Walk(root)) return false;
        // The variables on a cycle record 3320, in the order their processing
        // ended; the run is then cancelled and nothing more is worked out.
        bool cycle = false;
        for (size_t i = first; i < finished_.size(); ++i) {
            Variable* v = finished_[i];
            if (!state_.at(v).Cyclic) continue;
            v->WriteError(3320, "Variable \"" + v->Identifier + "\"");
            cycle = true;
        }
        if (cycle) return false;
        for (size_t i = first; i < finished_.size(); ++i) finished_[i]->MakeMemo();
        return !root.IsRunCancelled();
    }

    const std::vector<Variable*>& Finished() const { return finished_; }

private:
    struct State {
        int32_t Index;
        int32_t Low;
        bool OnStack = true;
        bool SelfLoop = false;
        bool Cyclic = false;
    };
    struct Frame {
        Variable* variable;
        size_t next;
    };

    bool Enter(Variable& v, std::vector<Frame>& frames)
    {
        if (!v.ProcessOwnDependence()) return false;
        state_.emplace(&v, State{counter_, counter_});
        ++counter_;
        component_.push_back(&v);
        frames.push_back({&v, 0});
        return true;
    }

    bool Walk(Variable& root)
    {
        std::vector<Frame> frames;
        if (!Enter(root, frames)) return false;
        while (!frames.empty()) {
            Variable* v = frames.back().variable;
            const VariableList& list = *v->VariablesDependet;
            if (frames.back().next < list.size()) {
                Variable* w = list[frames.back().next++];
                if (w == nullptr) continue;
                if (w == v) {
                    state_.at(v).SelfLoop = true;
                    continue;
                }
                const auto found = state_.find(w);
                if (found == state_.end()) {
                    // A list made by an earlier pass: processed and finished.
                    if (w->VariablesDependet) continue;
                    if (!Enter(*w, frames)) return false;
                } else if (found->second.OnStack) {
                    State& s = state_.at(v);
                    s.Low = std::min(s.Low, found->second.Index);
                }
                continue;
            }
            frames.pop_back();
            finished_.push_back(v);
            State& s = state_.at(v);
            if (!frames.empty()) {
                State& parent = state_.at(frames.back().variable);
                parent.Low = std::min(parent.Low, s.Low);
            }
            if (s.Low != s.Index) continue;
            // v is the first of a strongly connected component: the variables
            // above it on the component stack are the rest.
            const auto start = std::find(component_.begin(), component_.end(), v);
            const bool cyclic = component_.end() - start > 1 || s.SelfLoop;
            for (auto it = start; it != component_.end(); ++it) {
                State& member = state_.at(*it);
                member.OnStack = false;
                member.Cyclic = cyclic;
            }
            component_.erase(start, component_.end());
        }
        return true;
    }

    std::unordered_map<const Variable*, State> state_;
    std::vector<Variable*> component_;
    std::vector<Variable*> finished_;
    int32_t counter_ = 0;
};

void Variable::ProcessDependence()
{
    if (VariablesDependet || IsRunCancelled()) return;
    DependencePass pass;
    pass.Visit(*this);
}

std::vector<Variable*> Variable::ProcessDependences(const std::vector<Variable*>& variables)
{
    DependencePass pass;
    for (Variable* v : variables) {
        if (v == nullptr) continue;
        if (v->IsRunCancelled() || !pass.Visit(*v)) return {};
    }
    return pass.Finished();
}

bool Variable::ProcessOwnDependence()
{
    memo_ = DependenceMemo{};
    if (IsRunCancelled()) return false;
    // A variable that depends on nothing shares one empty list, never added to.
    static const VariableListPtr nothing = std::make_shared<VariableList>();
    if (get_IsImplicit()) {
        VariablesDependet = nothing;
        return true;
    }
    if (Child) {
        Child->ProcessDependence();
        VariablesDependet = Child->VariablesDependet;  // the expression's own list
    }
    if (!VariablesDependet) VariablesDependet = Min || Max ? std::make_shared<VariableList>() : nothing;
    if (IsRunCancelled()) return false;
    if (Min) AppendRestraintDependences(*Min, "Minimum");
    if (IsRunCancelled()) return false;
    if (Max) AppendRestraintDependences(*Max, "Maximum");
    return !IsRunCancelled();
}

void Variable::AppendRestraintDependences(Node& restraint, const char* which)
{
    restraint.ProcessDependence();
    if (!restraint.VariablesDependet || restraint.VariablesDependet->empty()) return;
    // Walk a copy: the restraint's list may be this very list.
    const VariableList restraintList = *restraint.VariablesDependet;
    std::unordered_set<std::string> present;
    for (const Variable* w : *VariablesDependet)
        if (w != nullptr) present.insert(VariableText::Upper(w->Identifier));
    for (Variable* v : restraintList) {
        if (v == nullptr || !present.insert(VariableText::Upper(v->Identifier)).second) continue;
        VariablesDependet->push_back(v);
        if (v->get_IsImplicit())
            WriteError(2100, std::string(which) + " of variable \"" + Identifier +
                                 "\" can't be dependent of a implicit variable (=" +
                                 Plinthos::Numbers::Format(v->get_Value()) + ")");
    }
}

// ------------------------------------------------------------------ the memo

namespace {

const VariableList& NoVariables()
{
    static const VariableList none;
    return none;
}

}  // namespace

const VariableList& Variable::DependenceMemo::Plain() const { return Lists ? Lists->Plain : NoVariables(); }

const VariableList& Variable::DependenceMemo::Fit() const { return Lists ? Lists->Fit : NoVariables(); }

bool Variable::MemoValid() const
{
    return memo_.Generation != 0 && VariablesDependet && Pools != nullptr &&
           Pools->get_DependenceGeneration() == memo_.Generation;
}

void Variable::MakeMemo()
{
    memo_ = DependenceMemo{};
    if (Pools == nullptr || !VariablesDependet) return;
    // The expression's flags; a reference answers its variable's kept flags,
    // made before this variable's.
    uint8_t flags = 0;
    if (Node::get_IsExpDependent()) flags |= ExpBit;
    if (Node::get_IsXPeakDependent()) flags |= XPeakBit;
    if (Node::get_IsDReflectionDependent()) flags |= DReflectionBit;
    if (Node::get_IsIPeakDependent()) flags |= IPeakBit;
    if (Node::get_IsXDependent()) flags |= XBit;
    if (Node::get_IsHKLDependent()) flags |= HKLBit;
    if (Node::get_IsFwhmDependent()) flags |= FwhmBit;

    DependenceMemo memo;
    memo.Flags = flags;
    DependenceLists lists;
    DistinctList plain(lists.Plain);
    DistinctList fit(lists.Fit);
    for (Variable* w : *VariablesDependet) {
        if (w == nullptr || w == this) continue;
        const bool valid = w->MemoValid();
        if (IsPlain(*w)) plain.Add(w);
        for (Variable* p : valid ? w->memo_.Plain() : Reachable(*w, [](const Variable&) { return true; }, IsPlain))
            if (p != this) plain.Add(p);
        if (w->Child || !w->Refine) {
            for (Variable* f : valid ? w->memo_.Fit() : w->GetVariablesFitDependence())
                if (f != this) fit.Add(f);
        } else {
            fit.Add(w);
        }
    }
    if (!lists.Plain.empty() || !lists.Fit.empty()) memo.Lists = std::make_unique<DependenceLists>(std::move(lists));
    memo.Generation = Pools->get_DependenceGeneration();
    memo_ = std::move(memo);
}

bool Variable::ContextFlag(uint8_t bit, bool (Node::*flag)() const) const
{
    if (MemoValid()) return (memo_.Flags & bit) != 0;
    // The expression's flag, as a plain node answers.
    return Child && (Child.get()->*flag)();
}

bool Variable::get_IsExpDependent() const { return ContextFlag(ExpBit, &Node::get_IsExpDependent); }
bool Variable::get_IsXPeakDependent() const { return ContextFlag(XPeakBit, &Node::get_IsXPeakDependent); }
bool Variable::get_IsDReflectionDependent() const
{
    return ContextFlag(DReflectionBit, &Node::get_IsDReflectionDependent);
}
bool Variable::get_IsIPeakDependent() const { return ContextFlag(IPeakBit, &Node::get_IsIPeakDependent); }
bool Variable::get_IsXDependent() const { return ContextFlag(XBit, &Node::get_IsXDependent); }
bool Variable::get_IsHKLDependent() const { return ContextFlag(HKLBit, &Node::get_IsHKLDependent); }
bool Variable::get_IsFwhmDependent() const { return ContextFlag(FwhmBit, &Node::get_IsFwhmDependent); }

VariableList Variable::GetVariablesFitDependence() const
{
    if (MemoValid()) return memo_.Fit();
    // Through every variable but a refinable one, which stands for itself.
    return Reachable(
        *this, [](const Variable& w) { return w.Child || !w.Refine; },
        [](const Variable& w) { return !w.Child && w.Refine; });
}

bool Variable::AnyDependenceDisplaced() const
{
    if (!VariablesDependet) return false;
    // Only a plain variable is ever displaced: the refinement engine moves
    // refinable ones.
    if (MemoValid()) {
        for (const Variable* v : memo_.Plain())
            if (v->IsCalculeDerivative) return true;
        return false;
    }
    for (const Variable* v : Reachable(*this, [](const Variable&) { return true; }, [](const Variable&) { return true; }))
        if (v->IsCalculeDerivative) return true;
    return false;
}

// ---------------------------------------------------- the first evaluation

namespace {

thread_local uint64_t openEvaluation = 0;

}  // namespace

Variable::FirstEvaluation::FirstEvaluation(uint64_t id) : previous_(openEvaluation) { openEvaluation = id; }

Variable::FirstEvaluation::~FirstEvaluation() { openEvaluation = previous_; }

uint64_t Variable::FirstEvaluation::NewId()
{
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint64_t Variable::FirstEvaluation::Current() { return openEvaluation; }

}  // namespace Dovrakel::Math::Nodes
