#pragma once
// The typed value holder behind every property (a named line of an object's
// block) and every parameter (a token of an object's line). A holder keeps
// its own text record, parses its token when the record changes, takes its
// default, bounds and allowed values from the owning class's tables, checks
// the dependences of its expression and checks its value at pre-calculation.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/ObjectFields.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "language/objects/SyntaxTables.h"

namespace Dovrakel::Objects {

class PropertyBase {
public:
    PropertyBase() = default;
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;
    virtual ~PropertyBase() = default;

    DependenceMask Dependences = DependencesDefaultMask;  // allowed dependences of the value
    std::int32_t TerminalLevel = 0;                       // level of node-error reports
    std::int32_t IndexParameter = -1;                     // position on the object line; -1 for a property
    bool IsError = false;                                 // the last record was unusable
    Dovrakel::ObjectFields ObjectFields;                  // the record last processed; bare until given

    // The lexer the type inference of parameters reads array elements with.
    static const ProcessCodeBasic::ProcessTextServices TextProcess;
    static constexpr DependenceMask DependencesDefault = DependencesDefaultMask;

    // ---- operations of every kind ----
    virtual std::string ToString() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool IsDefault() const = 0;
    virtual void ProcessProperty() = 0;
    virtual void SetDefault(const std::any& value) = 0;
    virtual void Reset() = 0;
    virtual void SetMin(const std::any& value, bool inclusive) = 0;
    virtual void SetMax(const std::any& value, bool inclusive) = 0;
    virtual void SetDeny(const std::any& value) = 0;
    virtual void SetPossibilities(const std::any& value) = 0;
    virtual void ProcessDependence() = 0;
    virtual void PreCalculeNode() = 0;
    virtual void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                            const Math::CarrierAlias* point) = 0;
    virtual void VerifyProcess() = 0;

    // ---- shared members ----

    // The record's word, or the class name when the word is blank.
    std::string ObjectClass() const;
    // The record's word is not blank: given in the script, or a parameter.
    bool IsAssigned() const;

    // Take a record: unchanged records are not parsed again; changed tokens go
    // to ProcessProperty, a changed block to ProcessBlock.
    void Process(const Dovrakel::ObjectFields& record);
    // The first step of every ProcessProperty: exactly one usable token.
    void IsErrorProperty();
    // A property line has no block of its own: 1141.
    void ProcessBlock();

    // The type of a parameter token by its lexer kind and text; none when it has none.
    static std::optional<PropertyType> DefinePropertyType(ProcessCodeBasic::NodeType kind, const std::string& text);
    // The type of a holder by its class; MoreOfLast for none.
    static PropertyType GetType(const PropertyBase* parameter);

protected:
    IPools* pools() const { return ObjectFields.Pools; }
    bool IsRunCancelled() const;
    // The token of a one-token record (IsErrorProperty has passed).
    const ObjectToken& Token() const { return ObjectFields.Tokens->front(); }
    // A record of this property with the record's line and the class word as source.
    void RecordError(std::int32_t code, const std::string& detail) const;
    // The same through the node-error report, charged to the variables behind the node;
    // without a node, an ordinary record.
    void RecordErrorNode(std::int32_t code, const std::string& detail, Math::Nodes::Node* node) const;
    // The name of the concrete class ("PropertyDecimal").
    std::string ClassName() const;
};

// A bare record: the run state and nothing else, so the holder is not assigned.
Dovrakel::ObjectFields BareRecord(IPools* pools);

// "a, b or c": items separated by ", " except the last, preceded by " or ".
std::string JoinWithOr(const std::vector<std::string>& items);

}  // namespace Dovrakel::Objects
