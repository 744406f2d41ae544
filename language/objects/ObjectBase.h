#pragma once
// The base of every script object. A derived class does not parse its own
// lines: it describes its syntax by overriding the table getters (its
// alternative parameter signatures with their bounds, its named properties
// with their types, defaults and bounds, its number of child kinds), and
// Process turns the record of the object's line and block into typed
// parameters, typed properties and children, calling the derived class's
// hooks at fixed points. Objects are reused across builds into the same pool;
// only changed records are parsed again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "language/IPools.h"
#include "language/ObjectFields.h"
#include "language/objects/PropertyBase.h"
#include "language/objects/SyntaxTables.h"

namespace Dovrakel::Objects {

class ObjectBase {
public:
    using ChildList = std::vector<std::shared_ptr<ObjectBase>>;
    // A candidate signature: a row of ParametersType, or null for the signature without parameters.
    using SignatureRow = const std::vector<PropertyType>*;

    ObjectBase() = default;
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;
    virtual ~ObjectBase() = default;

    // ---- data model ----
    std::optional<std::vector<std::unique_ptr<PropertyBase>>> Parameters;  // one per accepted token; none until the first
    std::vector<std::unique_ptr<PropertyBase>> Properties;  // one per PropertiesType entry; empty without properties
    std::vector<std::int32_t> CountProperties;              // records naming each property in the current block
    std::vector<std::shared_ptr<ObjectBase>> Children;       // one slot per single-child kind
    std::vector<std::shared_ptr<ObjectBase>> ChildrenDefault;  // per single-child kind, the object of an absent kind
    std::vector<std::optional<ChildList>> ChildrenList;     // one list per child-list kind; none when empty
    std::vector<std::int32_t> CountChildren;
    std::vector<std::int32_t> CountChildrenList;
    std::optional<std::vector<SignatureRow>> ParametersTypePossible;  // candidates still consistent with the tokens
    std::optional<std::vector<std::string>> ParametersIdentifierSelected;
    std::int32_t CountDecimal = 0;
    std::int32_t CountParameters = 0;
    std::int32_t CountBoolean = 0;
    std::int32_t CountString = 0;
    std::int32_t CountArrayDecimal = 0;
    std::int32_t CountArrayInteger = 0;
    std::int32_t CountInteger = 0;
    std::int32_t CountEnumerator = 0;
    std::int32_t IndexParametersType = -1;  // the chosen signature; -1 when none
    bool IsErrorParameters = false;
    bool IsChanged = false;
    bool IsParametersChanged = false;
    bool IsChildrenChanged = false;
    Dovrakel::ObjectFields ObjectFields;  // the record last processed

    // ---- syntax tables (none unless the class overrides them) ----
    virtual const DependenceMask& Dependences() const;
    virtual const SignatureTable* ParametersType() const { return nullptr; }
    virtual const IdentifierTable* ParametersIdentifier() const { return nullptr; }
    virtual const ParameterTable<BoundEntry>* ParameterMin() const { return nullptr; }
    virtual const ParameterTable<BoundEntry>* ParameterMax() const { return nullptr; }
    virtual const ParameterTable<ValueEntry>* ParameterDeny() const { return nullptr; }
    virtual const ParameterTable<ValueEntry>* ParameterPossibilities() const { return nullptr; }
    virtual const ParameterTable<DependenceEntry>* ParameterDependences() const { return nullptr; }
    virtual const std::vector<PropertyType>* PropertiesType() const { return nullptr; }
    virtual const std::vector<std::string>* PropertyNames() const { return nullptr; }
    virtual const std::vector<ValueEntry>* PropertyDefault() const { return nullptr; }
    virtual const std::vector<BoundEntry>* PropertyMin() const { return nullptr; }
    virtual const std::vector<BoundEntry>* PropertyMax() const { return nullptr; }
    virtual const std::vector<ValueEntry>* PropertyPossibilities() const { return nullptr; }
    virtual const std::vector<DependenceEntry>* PropertyDependences() const { return nullptr; }
    virtual std::int32_t TotalChildren() const { return 0; }
    virtual std::int32_t TotalChildrenList() const { return 0; }
    virtual std::int32_t TerminalLevel() const { return 1; }

    // ---- hooks of the processing template ----
    // A new build of an existing top-level object: clears IsErrorParameters, then Process.
    virtual void Update(const Dovrakel::ObjectFields& record);
    // Once, by the creator of a new child, before InitializeProperties.
    virtual void BeforeProcessAnything() {}
    // Every Process, after the change check, unless the run is cancelled.
    virtual void AllwaysBeforeProcess() {}
    // After the block of a changed record: publish typed child lists into
    // ChildrenList. The base fails when the class has child lists.
    virtual void AssignChildrenList();
    // Last step of every Process not stopped by cancellation.
    virtual void AllwaysAfterProcess() {}
    // Last hook of a changed record, after every verification.
    virtual void AfterProcess() {}
    // Object-level checks of a changed record.
    virtual void VerifyProcess() {}
    // After the block, on both paths: build derived structures.
    virtual void PosProcess() {}
    virtual void ResetCountChildren();
    // A block record that names no property: make or reuse the child for it;
    // false when the word names no child of this class.
    virtual bool ProcessChildren(const Dovrakel::ObjectFields&) { return false; }
    // Absent kinds take their default, duplicates record 1160, lists are trimmed.
    virtual void VerifyCountChildren();
    virtual void PreCalculeNode();
    virtual void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection);
    virtual void VerifyPreCalcule() {}
    virtual void CalculeYc() {}

    // ---- shared members ----
    IPools* pools() const { return ObjectFields.Pools; }
    std::int32_t Line() const { return ObjectFields.Line; }
    // The record's word, or the class name when the word is blank.
    std::string ObjectClass() const;

    // Build the properties from the tables and allocate the children arrays; once, before the first Process.
    void InitializeProperties(IPools* pools);
    void ConstructProperties(IPools* pools);

    // The value nodes of the decimal parameters and the element nodes of the
    // decimal-array parameters, in order; none without a parameter list.
    std::optional<std::vector<Math::Nodes::Node*>> GetNodesFromParameters(std::size_t capacity) const;
    // The expression of parameter `index` when it is a Decimal (its value
    // node, or its default node); null for another kind or a missing one.
    Math::Nodes::Node* GetParameterNode(std::size_t index) const;
    void CalculeAllESDNode(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                           const Math::CarrierAlias* point);
    // Keys of every variable the decimal values of this object and its children depend on, first occurrence order.
    std::vector<std::int32_t> GetAllVariablesDependent() const;
    // The same for the decimal values of this object alone, without its children.
    std::vector<std::int32_t> GetOwnVariablesDependent() const;
    void VerifyVariablesAliasInAllNodes();
    bool IsLastIdentifierParametersRepeat() const;

    // ---- processing ----
    void Process(const Dovrakel::ObjectFields& record);
    void VerifyObjectChangedBeforeProcess(const Dovrakel::ObjectFields& record);
    void ProcessBlock();
    bool ProcessProperty(const Dovrakel::ObjectFields& record);
    void ResetCountProperties();
    void VerifyCountProperty();
    void ProcessDependence();

    // ---- parameter signatures ----
    void ProcessAllParameters();
    void ProcessParameter();
    void PossibilityParameters(PropertyType& type);
    void VerifyAmountParameters();

    // A new holder of a type with the widest bounds; none for MoreOfLast.
    static std::unique_ptr<PropertyBase> NewProperty(PropertyType type);

    // The construction protocol: create, BeforeProcessAnything when a parent
    // creates it, clear IsErrorParameters, InitializeProperties, Process.
    template <class T, class... Args>
    static std::shared_ptr<T> Create(const Dovrakel::ObjectFields& record, bool byParent, Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        if (byParent) object->BeforeProcessAnything();
        object->IsErrorParameters = false;
        object->InitializeProperties(record.Pools);
        object->Process(record);
        return object;
    }

protected:
    // The ProcessChildren contract for single-child kind `kind` held by class T.
    template <class T>
    void ProcessSingleChild(std::int32_t kind, const Dovrakel::ObjectFields& record);
    // The ProcessChildren contract for child-list kind `kind` held by class T.
    template <class T>
    void ProcessListChild(std::int32_t kind, const Dovrakel::ObjectFields& record);

    std::string ClassName() const;

private:
    std::int32_t& CounterOf(PropertyType type);
    void ResetParameterCounters();
    Dovrakel::ObjectFields ParameterRecord(const ObjectToken& token) const;
    void ApplyParameterTables();
    std::vector<const PropertyBase*> DecimalHolders() const;
};

template <class T>
void ObjectBase::ProcessSingleChild(std::int32_t kind, const Dovrakel::ObjectFields& record)
{
    const std::size_t i = static_cast<std::size_t>(kind);
    if (++CountChildren.at(i) != 1) {
        record.Pools->ErrorsWrite(record.Line, 1160, record.Word.value_or(""), "");
        return;
    }
    // The default object of an absent kind is never given a record: it stays the default.
    std::shared_ptr<ObjectBase>& slot = Children.at(i);
    if (slot && slot != ChildrenDefault.at(i)) {
        slot->IsErrorParameters = false;
        slot->Process(record);
    } else {
        slot = Create<T>(record, true);
    }
}

template <class T>
void ObjectBase::ProcessListChild(std::int32_t kind, const Dovrakel::ObjectFields& record)
{
    const std::size_t j = static_cast<std::size_t>(kind);
    const std::size_t n = static_cast<std::size_t>(++CountChildrenList.at(j));
    std::optional<ChildList>& list = ChildrenList.at(j);
    if (!list) list.emplace();
    if (list->size() < n) {
        list->push_back(Create<T>(record, true));
    } else {
        ObjectBase& child = *(*list)[n - 1];
        child.IsErrorParameters = false;
        child.Process(record);
    }
}

}  // namespace Dovrakel::Objects
