/*
 * Builds an object's property holders and child slots from the tables of its class, then walks
 * them to collect expression nodes and variable keys and to prepare values for calculation.
 * InitializeProperties comes first, because the slots and counters that child processing indexes
 * are sized there. The walks over decimal values share one order, parameters before properties,
 * and tell single values from arrays by casting the holder. Collecting all variable keys, checking
 * aliases and PreCalculeNode descend into the children, while PreCalcule and the uncertainty pass
 * stay on the object itself.
 */
#include "language/objects/ObjectBase.h"

#include <algorithm>
#include <typeinfo>

#include "foundation/TypeName.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

using Math::Nodes::Node;

// Returned by reference, so an override must answer with a mask that outlives the call.
const DependenceMask& ObjectBase::Dependences() const { return DependencesDefaultMask; }

// typeid on a polymorphic object gives the derived type, so a base pointer still yields the real
// class. Only the text after the last "::" is kept: "Dovrakel::Objects::ObjectBase" becomes
// "ObjectBase".
std::string ObjectBase::ClassName() const
{
    const std::string full = Plinthos::DependencyInjection::DemangledTypeName(typeid(*this));
    const std::size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

// A missing word has to count as blank here, since the other branch dereferences it.
std::string ObjectBase::ObjectClass() const { return IsBlank(ObjectFields.Word) ? ClassName() : *ObjectFields.Word; }

void ObjectBase::Update(const Dovrakel::ObjectFields& record)
{
    IsErrorParameters = false;
    Process(record);
}

void ObjectBase::AssignChildrenList()
{
    // InitializeProperties sizes these counters only when TotalChildrenList is at least 1, so a
    // class without child lists returns here and one with them must override the method.
    if (CountChildrenList.empty()) return;
    throw NotImplementedException("AfterProcess() não foi implementado para ChildrenList");
}

// Zeroes the counts but keeps the array sizes and the children. Since the list count selects the
// element, the next record of a list kind reuses the first child instead of adding one.
void ObjectBase::ResetCountChildren()
{
    std::fill(CountChildren.begin(), CountChildren.end(), 0);
    std::fill(CountChildrenList.begin(), CountChildrenList.end(), 0);
}

std::unique_ptr<PropertyBase> ObjectBase::NewProperty(PropertyType type)
{
    switch (type) {
    case PropertyType::Decimal: return std::make_unique<PropertyDecimal>();
    case PropertyType::Integer: return std::make_unique<PropertyInteger>();
    case PropertyType::String: return std::make_unique<PropertyString>();
    case PropertyType::Boolean: return std::make_unique<PropertyBoolean>();
    case PropertyType::ArrayDecimal: return std::make_unique<PropertyArrayDecimal>();
    case PropertyType::ArrayInteger: return std::make_unique<PropertyArrayInteger>();
    case PropertyType::Enumerator: return std::make_unique<PropertyEnumerator>();
    // MoreOfLast marks repetition in a signature and has no value of its own, so it gets no
    // holder.
    case PropertyType::MoreOfLast: break;
    }
    return nullptr;
}

// Needs a class with a PropertiesType table and Properties already resized to it: the slots are
// written by plain index, without a bounds check.
void ObjectBase::ConstructProperties(IPools* pools)
{
    const std::vector<PropertyType>& types = *PropertiesType();
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::unique_ptr<PropertyBase> property = NewProperty(types[i]);
        if (property) {
            // The mask of the class is only a starting point; InitializeProperties may replace it
            // for single properties afterwards.
            property->Dependences = Dependences();
            property->TerminalLevel = TerminalLevel() + 1;
            property->IndexParameter = -1;
            property->ObjectFields = BareRecord(pools);
        }
        Properties[i] = std::move(property);
    }
}

// The holders must exist before the tables are applied, because each table entry is looked up by
// its property index. Cancellation during the defaults or possibilities leaves the whole method,
// so bounds, masks and child arrays are then not set up.
void ObjectBase::InitializeProperties(IPools* pools)
{
    if (const std::vector<PropertyType>* types = PropertiesType()) {
        Properties.clear();
        Properties.resize(types->size());
        CountProperties.assign(types->size(), 0);
        ConstructProperties(pools);
    }
    // A table entry naming no property slot is a fault of the class: at() throws.
    const auto property = [this](std::int32_t index) -> PropertyBase& {
        // A negative index turns into a huge size_t and fails in at() as well. A slot left null by
        // MoreOfLast passes at(), so it is tested separately and throws the same exception type.
        PropertyBase* p = Properties.at(static_cast<std::size_t>(index)).get();
        if (p == nullptr) throw std::out_of_range("Index was outside the bounds of the array.");
        return *p;
    };
    // Without pools there is nothing to ask, and the run counts as not cancelled.
    const auto cancelled = [pools] { return pools != nullptr && pools->get_IsCancel(); };
    if (const auto* defaults = PropertyDefault()) {
        for (const ValueEntry& entry : *defaults) {
            if (cancelled()) return;
            property(entry.Index).SetDefault(entry.Value);
        }
    }
    if (const auto* possibilities = PropertyPossibilities()) {
        for (const ValueEntry& entry : *possibilities) {
            if (cancelled()) return;
            property(entry.Index).SetPossibilities(entry.Value);
        }
    }
    if (const auto* minima = PropertyMin())
        for (const BoundEntry& entry : *minima) property(entry.Index).SetMin(entry.Value, entry.Inclusive);
    if (const auto* maxima = PropertyMax())
        for (const BoundEntry& entry : *maxima) property(entry.Index).SetMax(entry.Value, entry.Inclusive);
    // An entry without a mask selects the general default of PropertyBase, not the mask of this
    // class set during construction.
    if (const auto* masks = PropertyDependences())
        for (const DependenceEntry& entry : *masks)
            property(entry.Index).Dependences = entry.Mask.value_or(PropertyBase::DependencesDefault);

    if (const std::int32_t total = TotalChildren(); total >= 1) {
        Children.assign(static_cast<std::size_t>(total), nullptr);
        // Filled only when empty, so defaults put there earlier survive, for example by
        // BeforeProcessAnything, which Create calls before this method for a child.
        if (ChildrenDefault.empty()) ChildrenDefault.assign(static_cast<std::size_t>(total), nullptr);
        CountChildren.assign(static_cast<std::size_t>(total), 0);
    }
    if (const std::int32_t total = TotalChildrenList(); total >= 1) {
        // A list starts as none, not as an empty list; ProcessListChild creates it at the first
        // record of its kind.
        ChildrenList.assign(static_cast<std::size_t>(total), std::nullopt);
        CountChildrenList.assign(static_cast<std::size_t>(total), 0);
    }
}

namespace {

// The decimal expression a holder evaluates: the value node, or the default node.
Node* DecimalNode(const PropertyBase* holder)
{
    // Casting a null holder gives null too, so callers may pass an empty slot.
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder);
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

}  // namespace

Node* ObjectBase::GetParameterNode(std::size_t index) const
{
    if (!Parameters || index >= Parameters->size()) return nullptr;
    return DecimalNode((*Parameters)[index].get());
}

// Returns every holder that is not null, whatever its type; the callers pick out the decimal ones.
// The pointers are borrowed and hold only while Parameters and Properties keep their elements.
std::vector<const PropertyBase*> ObjectBase::DecimalHolders() const
{
    std::vector<const PropertyBase*> holders;
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) holders.push_back(p.get());
    for (const auto& p : Properties)
        if (p) holders.push_back(p.get());
    return holders;
}

// The capacity only reserves memory and does not limit the result. A decimal with a node, a string
// and a decimal array of three element nodes give four nodes.
std::optional<std::vector<Node*>> ObjectBase::GetNodesFromParameters(std::size_t capacity) const
{
    if (!Parameters) return std::nullopt;
    std::vector<Node*> nodes;
    nodes.reserve(capacity);
    for (const auto& parameter : *Parameters) {
        if (!parameter || parameter->IsNull()) continue;
        if (Node* node = DecimalNode(parameter.get())) {
            nodes.push_back(node);
        } else if (const auto* array = dynamic_cast<const PropertyArrayDecimal*>(parameter.get())) {
            for (Node* element : array->ElementNodes()) nodes.push_back(element);
        }
    }
    return nodes;
}

// Array holders yield no node from DecimalNode and are passed over; children are not entered.
void ObjectBase::CalculeAllESDNode(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                                   const Math::CarrierAlias* point)
{
    for (const PropertyBase* holder : DecimalHolders())
        if (Node* node = DecimalNode(holder)) node->CalculeESD(data, reflection, point);
}

std::vector<std::int32_t> ObjectBase::GetOwnVariablesDependent() const
{
    std::vector<std::int32_t> keys;
    const auto addNode = [&keys](const Node* node) {
        if (node == nullptr || !node->VariablesDependet) return;
        // The search before each insertion drops repeats and keeps first-occurrence order: keys 4,
        // 2 from one node and 2, 7 from the next give 4, 2, 7.
        for (const Math::Nodes::Variable* v : *node->VariablesDependet)
            if (v != nullptr && std::find(keys.begin(), keys.end(), v->Key) == keys.end()) keys.push_back(v->Key);
    };
    for (const PropertyBase* holder : DecimalHolders()) {
        if (const Node* node = DecimalNode(holder)) {
            addNode(node);
        } else if (const auto* array = dynamic_cast<const PropertyArrayDecimal*>(holder)) {
            for (const Node* element : array->ElementNodes()) addNode(element);
        }
    }
    return keys;
}

// Each child's keys are unique only within its own result, so they are checked again against those
// gathered so far. The recursion relies on the children forming a tree; an object reachable from
// itself would never finish.
std::vector<std::int32_t> ObjectBase::GetAllVariablesDependent() const
{
    std::vector<std::int32_t> keys = GetOwnVariablesDependent();
    const auto add = [&keys](std::int32_t key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const auto& child : Children)
        if (child)
            for (std::int32_t key : child->GetAllVariablesDependent()) add(key);
    for (const auto& list : ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child)
                    for (std::int32_t key : child->GetAllVariablesDependent()) add(key);
    return keys;
}

// Own values come first, then the single children, then the lists; empty slots and lists not yet
// created are skipped.
void ObjectBase::VerifyVariablesAliasInAllNodes()
{
    for (const PropertyBase* holder : DecimalHolders()) {
        if (Node* node = DecimalNode(holder)) {
            node->VerifyVariableAlias();
        } else if (const auto* array = dynamic_cast<const PropertyArrayDecimal*>(holder)) {
            for (Node* element : array->ElementNodes()) element->VerifyVariableAlias();
        }
    }
    for (const auto& child : Children)
        if (child) child->VerifyVariablesAliasInAllNodes();
    for (const auto& list : ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child) child->VerifyVariablesAliasInAllNodes();
}

bool ObjectBase::IsLastIdentifierParametersRepeat() const
{
    if (!ParametersTypePossible || ParametersTypePossible->empty()) return false;
    // Only the first remaining candidate decides. A null row, the signature without parameters,
    // answers false, while a row of Decimal followed by MoreOfLast answers true.
    const SignatureRow first = ParametersTypePossible->front();
    return first != nullptr && !first->empty() && first->back() == PropertyType::MoreOfLast;
}

void ObjectBase::PreCalculeNode()
{
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) p->PreCalculeNode();
    for (const auto& p : Properties)
        if (p) p->PreCalculeNode();
    for (const auto& child : Children)
        if (child) child->PreCalculeNode();
    for (const auto& list : ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child) child->PreCalculeNode();
}

// Cancellation is tested before each holder, so a cancelled run may leave the earlier holders
// prepared and the later ones not.
void ObjectBase::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    const auto cancelled = [this] { return pools() != nullptr && pools()->get_IsCancel(); };
    if (Parameters) {
        for (const auto& p : *Parameters) {
            if (!p) continue;
            if (cancelled()) return;
            p->PreCalcule(data, reflection, nullptr);
        }
    }
    if (cancelled()) return;
    for (const auto& p : Properties) {
        if (!p) continue;
        if (cancelled()) return;
        p->PreCalcule(data, reflection, nullptr);
    }
}

}  // namespace Dovrakel::Objects
