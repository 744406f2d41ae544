#pragma once
// The view of the run state that expression nodes and variables hold: errors
// and the node-error reports, cancellation, the declared variables, the key
// snapshot, the build flag, terminal lines and the lexer the parser reads with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/nodes/Node.h"
#include "language/Error.h"
#include "language/ProcessTextServices.h"

namespace Dovrakel::Math::Nodes {

class Node;
class Variable;

using KeySnapshot = std::shared_ptr<const std::vector<int32_t>>;

class IPoolNode {
public:
    virtual ~IPoolNode() = default;

    // Errors. ErrorsRead answers a copy taken under the read lock.
    virtual void ErrorsWrite(int32_t line, int32_t code, const std::string& source,
                             const std::string& detail) = 0;
    virtual std::vector<Error> ErrorsRead() const = 0;
    virtual int32_t ErrorsCount() const = 0;

    // The node-error report: outside a refinement an ordinary error record;
    // while refining, the error is charged to the refinable variables behind
    // the node(s). True when at least one refinable variable was charged.
    virtual bool AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                              const std::string& detail, Node* node) = 0;
    virtual bool AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                              const std::string& detail, const std::vector<Node*>* nodes,
                              bool nested) = 0;

    // Any recorded error, a cancelled optimisation while refining, or an
    // asynchronous cancel request.
    virtual bool get_IsCancel() const = 0;

    // Declared variables. A missing key throws std::out_of_range.
    virtual Variable* VariablesRead(int32_t key) const = 0;
    // The variable under key; null when the key is missing or its entry holds none.
    virtual Variable* FindVariable(int32_t key) const = 0;
    virtual double VariablesValue(int32_t key, const CarrierToCalcule* data,
                                  const CarrierReflection* reflection, const CarrierAlias* point) = 0;
    virtual int32_t VariablesCount() const = 0;
    virtual bool VariablesIsNull(int32_t key) const = 0;
    virtual bool VariablesContainsKey(int32_t key) const = 0;
    // The Identifier of the variable under key; none when the entry holds none.
    virtual std::optional<std::string> VariablesIdentifier(int32_t key) const = 0;
    // The key snapshot of the last VariablesProcessKeyList (empty before the
    // first); shared and never changed once published, so it is walked freely.
    virtual KeySnapshot get_VariableKeys() const = 0;

    // Lookups by name over the key snapshot, each costing a hash lookup: the
    // first key of the snapshot whose entry holds a variable with a
    // non-blank identifier equal to `identifier` after upper-casing, none
    // when there is no such key; and whether one of the first `limit` keys
    // of the snapshot holds a variable whose identifier is `identifier`
    // exactly (letter case significant).
    virtual std::optional<int32_t> VariablesFindKey(std::string_view identifier) const = 0;
    virtual bool VariablesIsDeclared(std::string_view identifier, size_t limit) const = 0;

    // Counters that change whenever the answers above may change (the table,
    // the snapshot or an identifier changed: NamesGeneration) and whenever
    // what a variable depends on may change (the same, or a declaration was
    // processed anew: DependenceGeneration). Never 0. What is worked out
    // from the variables' dependences is kept for one dependence generation.
    virtual uint64_t get_NamesGeneration() const = 0;
    virtual uint64_t get_DependenceGeneration() const = 0;
    // A declaration was processed anew; `names` when an identifier changed.
    virtual void DeclarationsChanged(bool names) = 0;

    virtual bool get_IsBuilding() const = 0;

    virtual void TerminalWrite(int32_t level, const std::string& text) = 0;

    // The lexer that the expression parser reads tokens with.
    virtual ProcessCodeBasic::IProcessTextServices* get_ProcessTextServices() const = 0;
};

}  // namespace Dovrakel::Math::Nodes
