/*
 * Gives an expression node its default behaviour: it wraps at most one Child and hands flags,
 * evaluation and tree walks down to it. ProcessDependence has to fill the variable list before the
 * fit and derivative flags can answer true. PreCalculeNode caches context-free values from the
 * bottom up, and GetValue then answers from that cache. CalculeESD builds on both: it displaces
 * one uncertain source at a time, refreshes the caches and measures the change. Since this writes
 * displacements and caches into the tree, no other thread may evaluate the same tree meanwhile.
 */
#include "language/nodes/Node.h"
#include "foundation/Constants.h"

#include <cmath>
#include <stdexcept>

#include "language/nodes/IPoolNode.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::NaN;

// Accepts null, so callers can pass Child.get() unchecked. The match is on the exact type name,
// not on inheritance.
bool IsKind(const Node* node, std::string_view name)
{
    return node != nullptr && node->GetTypeName() == name;
}

// Whether an untyped comparison operand holds a node pointer (possibly null),
// and which node.
bool AsNode(const std::any& other, const Node*& node)
{
    // any_cast matches only the exact stored type and knows no pointer conversions, so each
    // accepted pointer type needs its own test. A pointer stored as another derived kind is not
    // recognised.
    if (const auto* p = std::any_cast<Node*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<const Node*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<Variable*>(&other)) node = *p;
    else if (const auto* p = std::any_cast<const Variable*>(&other)) node = *p;
    else return false;
    return true;
}

}  // namespace

Node::Node(IPoolNode* pools) : Pools(pools) {}

Node::~Node() = default;

std::string_view Node::GetTypeName() const { return "Node"; }

std::string Node::ToString() const
{
    return "Dovrakel.Math.Nodes." + std::string(GetTypeName());
}

double Node::get_Value() const { return Value; }
double Node::get_ESD() const { return ESD; }
void Node::set_ESD(double esd) { ESD = esd; }

// These flags walk down the tree on each call and store nothing, so they do not depend on
// ProcessDependence having run.
bool Node::get_IsExpDependent() const { return Child && Child->get_IsExpDependent(); }
bool Node::get_IsXPeakDependent() const { return Child && Child->get_IsXPeakDependent(); }
bool Node::get_IsDReflectionDependent() const { return Child && Child->get_IsDReflectionDependent(); }
bool Node::get_IsIPeakDependent() const { return Child && Child->get_IsIPeakDependent(); }
bool Node::get_IsXDependent() const { return Child && Child->get_IsXDependent(); }
bool Node::get_IsHKLDependent() const { return Child && Child->get_IsHKLDependent(); }
bool Node::get_IsFwhmDependent() const { return Child && Child->get_IsFwhmDependent(); }

// Reads the collected variable list, so the answer is false until ProcessDependence has run and
// again after ClearDependence.
bool Node::get_IsFit() const
{
    if (!VariablesDependet) return false;
    for (const Variable* v : *VariablesDependet)
        if (v != nullptr && v->get_IsFit()) return true;
    return false;
}

bool Node::get_IsCalculeDerivative() const
{
    if (!VariablesDependet) return false;
    for (const Variable* v : *VariablesDependet)
        if (v != nullptr && v->get_IsCalculeDerivative()) return true;
    return false;
}

bool Node::get_IsDependentOtherInternalVariable() const
{
    return get_IsXPeakDependent() || get_IsFwhmDependent() || get_IsXDependent() || get_IsHKLDependent();
}

// The question passes down only through a reference or parentheses; a root directly over any other
// kind of node answers false.
bool Node::get_IsJustAVariableDecimal() const
{
    const Node* child = Child.get();
    return (IsKind(child, "VariableAlias") || IsKind(child, "Parenthesis")) && child->get_IsJustAVariableDecimal();
}

// PreCalculeNode caches a value only when this is false. A new context flag must be added here
// too, or a value computed with null contexts would be cached and served for every point.
bool Node::get_IsInternalDependent() const
{
    return get_IsExpDependent() || get_IsXPeakDependent() || get_IsDReflectionDependent() ||
           get_IsIPeakDependent() || get_IsXDependent() || get_IsFwhmDependent() || get_IsHKLDependent();
}

bool Node::get_IsPeakDependent() const
{
    return get_IsXPeakDependent() || get_IsDReflectionDependent() || get_IsIPeakDependent() ||
           get_IsFwhmDependent() || get_IsHKLDependent();
}

int32_t Node::get_CountVariablesDependet() const
{
    return VariablesDependet ? static_cast<int32_t>(VariablesDependet->size()) : 0;
}

void Node::PreCalculeNode()
{
    // Children come first, so that the GetValue below reads their refreshed caches and not values
    // from the previous pass.
    if (Child) Child->PreCalculeNode();
    // Without this reset, GetValue would find the old number in Value and simply return it.
    Value = NaN;
    if (!get_IsInternalDependent()) {
        // The cache holds the undisplaced value: GetValue adds Delta to it while
        // InDerivative is set, so caching a displaced value would count the
        // step twice.
        const bool displaced = InDerivative;
        InDerivative = false;
        Value = GetValue(nullptr, nullptr, nullptr);
        InDerivative = displaced;
    }
}

bool Node::IsCacheUsable() { return !ThreadDisplacement::Isolated(); }

double Node::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                      const CarrierAlias* point)
{
    // The displacement is added only while displaced: adding a zero would
    // turn a negative zero into a positive one. A cached value serves unless
    // this thread evaluates under its own displacement.
    double v = Value;
    // NaN means not computed, so a result that really is NaN is evaluated again on each call. A
    // node without Child has nothing to recompute, so its Value serves even on an isolated thread.
    if (std::isnan(v) || (Child && !IsCacheUsable())) {
        if (!Child) return NaN;
        v = Child->GetValue(data, reflection, point);
    }
    return InDerivative ? v + Delta : v;
}

void Node::ClearDependence()
{
    if (IsRunCancelled()) return;
    // Drops only this node's hold on the list; a Child sharing it releases its own in the call
    // below.
    VariablesDependet.reset();
    if (Child) Child->ClearDependence();
}

void Node::ProcessDependence()
{
    if (IsRunCancelled()) return;
    if (Child) {
        Child->ProcessDependence();
        if (Child->VariablesDependet) {
            VariablesDependet = Child->VariablesDependet;  // the same list object
            return;
        }
    }
    // A fresh list rather than emptying the old one, which may be shared.
    VariablesDependet = std::make_shared<VariableList>();
}

void Node::CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                      const CarrierAlias* point)
{
    // A lone literal carries its own uncertainty, so no propagation is needed.
    if (IsKind(Child.get(), "Number")) {
        ESD = Child->get_ESD();
        return;
    }
    if (get_IsDependentOtherInternalVariable()) {
        ESD = 0.0;
        return;
    }
    NodeQueue sources;
    GetNodeWithESD(sources);
    if (sources.empty()) {
        ESD = 0.0;
        return;
    }
    // ESD(f)^2 = sum over the sources s of (df/ds * ESD(s))^2, independent
    // sources, df/ds by a forward difference with the step Delta of s.
    const double f0 = std::isnan(Value) ? GetValue(data, reflection, point) : Value;
    double sum = 0.0;
    for (Node* s : sources) {
        const double esd = s->get_ESD();
        // One unknown uncertainty makes the whole result unknown. Leaving here is clean for the
        // tree state, as the previous source was already put back at the end of its pass.
        if (std::isnan(esd)) {
            ESD = NaN;
            return;
        }
        // Such a source contributes nothing, and BeforeCalculeDerivative would set no step for it,
        // leaving the division below without a valid Delta.
        if (esd == 0.0) continue;
        s->BeforeCalculeDerivative(data, reflection, point, false);
        // Caches between the source and this node still hold undisplaced values; without the
        // refresh f1 would equal f0. For f = 3s with s = 2 and ESD(s) = 0.1, the step is 0.0002,
        // f1 - f0 is 0.0006 and the term is 0.3.
        PreCalculeNode();
        const double f1 = GetValue(data, reflection, point);
        const double term = esd * (f1 - f0) / s->Delta;
        sum += term * term;
        // The source is put back and the caches refreshed before the next one, so that each
        // difference reflects a single displacement.
        s->InDerivative = false;
        PreCalculeNode();
    }
    ESD = std::sqrt(sum);
}

void Node::GetNodeWithESD(NodeQueue& queue)
{
    if (Child) Child->GetNodeWithESD(queue);
}

void Node::CalculeDeltaDerivative(bool backward)
{
    // Relative step of 1e-4 of the value; 1e-10 when that is tiny or NaN.
    const double d = GetValue(nullptr, nullptr, nullptr) * 0.0001;
    Delta = std::fabs(d) > 1e-12 ? d : 1e-10;
    if (backward) Delta = -Delta;
}

void Node::CleanESD()
{
    if (Child) Child->CleanESD();
    ESD = NaN;
}

void Node::BeforeCalculeDerivative(const CarrierToCalcule*, const CarrierReflection*, const CarrierAlias*,
                                   bool backward)
{
    if (!IsRunCancelled()) {
        const double esd = get_ESD();
        // A source without a usable uncertainty is not displaced; Delta and InDerivative keep
        // their earlier state.
        if (esd == 0.0 || std::isnan(esd)) return;
        CalculeDeltaDerivative(backward);
        // The default step is never zero, so this second try in the other direction matters only
        // for an override.
        if (Delta == 0.0) CalculeDeltaDerivative(!backward);
        // Set after the step is computed, because GetValue would otherwise add the displacement to
        // the value the step is derived from.
        InDerivative = true;
        return;
    }
    // In a cancelled run the uncertainty is zeroed, a NaN included, except on literals and
    // references, and the displacement is withdrawn.
    if (get_ESD() != 0.0 && !IsKind(this, "Number") && !IsKind(this, "VariableAlias")) set_ESD(0.0);
    InDerivative = false;
}

std::string Node::GetNodeString(bool resolve)
{
    // Only a reference directly below is resolved; one inside parentheses or an operation leaves
    // the node's own text as the answer.
    if (resolve && IsKind(Child.get(), "VariableAlias")) return Child->GetNodeString(resolve);
    return Text.value_or(std::string());
}

int Node::CompareDoubles(double a, double b)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // NaN needs its own branch because both tests below are false for it, which would make it
    // equal to every number. NaN against 3 gives -1, 3 against NaN gives 1.
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? -1 : 1);
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

int Node::CompareTo(const std::any& other) const
{
    // An absent operand sorts below any node, even one whose value is NaN.
    if (!other.has_value()) return 1;
    if (other.type() == typeid(std::nullptr_t)) return 1;
    const Node* node = nullptr;
    // Compares what get_Value answers and evaluates nothing, so a plain node not yet calculated
    // compares as NaN.
    if (AsNode(other, node)) return node == nullptr ? 1 : CompareDoubles(get_Value(), node->get_Value());
    if (const auto* d = std::any_cast<double>(&other)) return CompareDoubles(get_Value(), *d);
    if (const auto* i = std::any_cast<int32_t>(&other)) return CompareDoubles(get_Value(), *i);
    if (const auto* s = std::any_cast<int16_t>(&other)) return CompareDoubles(get_Value(), *s);
    throw std::invalid_argument("Object is not a double");
}

void Node::VerifyVariableAlias()
{
    if (Child) Child->VerifyVariableAlias();
}

// A node without a pool counts as never cancelled.
bool Node::IsRunCancelled() const { return Pools != nullptr && Pools->get_IsCancel(); }

}  // namespace Dovrakel::Math::Nodes
