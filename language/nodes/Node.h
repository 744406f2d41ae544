#pragma once
// Expression node: the root of an expression tree as its owner holds it, and the
// base class of every node kind inside such a tree. A node caches its value
// (NaN = not computed), answers which evaluation contexts and which declared
// variables it depends on, and carries the fields of uncertainty propagation.

#include <any>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/NodeType.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
class CarrierReflection;
class CarrierAlias;
}  // namespace Dovrakel::Math

namespace Dovrakel::Math::Nodes {

class IPoolNode;
class Variable;
class Node;

// The declared variables an expression refers to, in the order of the text, one
// entry per occurrence. The list object is shared: a root node holds the very
// list of its child. Variables are owned by the run state, which keeps every
// variable it ever held alive until it is destroyed, so the pointers stay valid
// for as long as any tree of that run state exists.
using VariableList = std::vector<Variable*>;
using VariableListPtr = std::shared_ptr<VariableList>;

// Sources of uncertainty gathered by GetNodeWithESD, in tree order.
using NodeQueue = std::deque<Node*>;

class Node {
public:
    explicit Node(IPoolNode* pools);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // ---- data model (read and written by the owners and the node kinds) ----
    IPoolNode* Pools = nullptr;                 // errors, cancellation, declared variables
    std::optional<std::string> Text;            // text of the last parse; none before the first
    std::unique_ptr<Node> Child;                // the parsed tree (root, group, one-argument function)
    VariableListPtr VariablesDependet;          // filled by ProcessDependence; none until then
    double Value = std::numeric_limits<double>::quiet_NaN();  // cache; NaN = not computed
    double ESD = 0.0;                           // standard uncertainty
    double Delta = 0.0;                         // derivative step while displaced
    int32_t Line = 0;                           // script line of this node's errors
    uint8_t TerminalLevel = 5;                  // indentation of terminal hints
    bool ParseError = false;                    // an operand error was met while parsing
    bool InDerivative = false;                  // displaced by Delta for a numerical derivative
    // Height of the tree the last parse of this node built, counting this
    // node (0 before a parse); while a parse runs, the height of the subtree
    // that its last step returned.
    int32_t Depth = 0;

    // The deepest tree an expression may have. Every operation on a tree
    // (evaluation, the dependence flags, pre-calculation, destruction) walks
    // it recursively, on any thread, the thread pool's workers included, whose
    // stacks are the smallest; the parser refuses a deeper tree with error
    // 1210 rather than let a later walk overflow the stack.
    static constexpr int32_t MaximumDepth = 1000;

    // ---- virtual operations, in slot order ----

    // The class name of the node kind, used as the source of its error records
    // and in messages ("Node", "Sum", "Parenthesis", "Variable", ...).
    virtual std::string_view GetTypeName() const;
    // Text form; the default is the qualified class name.
    virtual std::string ToString() const;

    virtual double get_Value() const;
    virtual double get_ESD() const;
    virtual void set_ESD(double esd);

    // Context dependence: a plain node answers its Child's flag, false without one.
    virtual bool get_IsExpDependent() const;
    virtual bool get_IsXPeakDependent() const;
    virtual bool get_IsDReflectionDependent() const;
    virtual bool get_IsIPeakDependent() const;
    virtual bool get_IsXDependent() const;
    virtual bool get_IsHKLDependent() const;
    virtual bool get_IsFwhmDependent() const;

    virtual bool get_IsFit() const;
    virtual bool get_IsCalculeDerivative() const;
    virtual bool get_IsDependentOtherInternalVariable() const;
    virtual bool get_IsJustAVariableDecimal() const;

    // Parse text into Child (the expression parser). Re-parses only when the
    // text differs from the last one.
    virtual void Process(const std::optional<std::string>& text, int32_t line);

    // Refresh the cache of context-free values: children first, then
    // Value := NaN, then Value := GetValue() when no context is needed.
    virtual void PreCalculeNode();

    // Evaluate; any context may be null. Writes nothing into the tree.
    virtual double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                            const CarrierAlias* point);

    virtual void ClearDependence();
    virtual void ProcessDependence();

    // Uncertainty propagation by numerical differentiation.
    virtual void CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                            const CarrierAlias* point);
    virtual void GetNodeWithESD(NodeQueue& queue);
    virtual void CalculeDeltaDerivative(bool backward);
    virtual void CleanESD();

    // The text of the expression; with resolve set and a reference as Child,
    // the reference's own answer. An unparsed node answers the empty text.
    virtual std::string GetNodeString(bool resolve);

    // Ordering by value, NaN smallest: -1, 0 or 1. `other` is untyped: empty
    // (null), a node pointer (Node*, const Node*, Variable*, const Variable*),
    // double, int32_t or int16_t. Anything else throws std::invalid_argument
    // "Object is not a double".
    virtual int CompareTo(const std::any& other) const;

    virtual void VerifyVariableAlias();

    // ---- non-virtual members ----
    int32_t get_CountVariablesDependet() const;
    bool get_IsInternalDependent() const;
    bool get_IsPeakDependent() const;
    void BeforeCalculeDerivative(const CarrierToCalcule* data, const CarrierReflection* reflection,
                                 const CarrierAlias* point, bool backward);

    // Order of doubles with NaN smallest (NaN equals NaN).
    static int CompareDoubles(double a, double b);

    // ---- the parser steps (recursive descent: sums, products, powers,
    // operands). Process and these four are defined with the expression parser
    // in language/nodes/NodeParser.cpp; each advances `position` past what it
    // read, leaves the height of what it read in Depth and returns the new
    // subtree or null. `text` is the text of the group being parsed, a view
    // into the text of the root: groups are parsed in place, not copied.
    std::unique_ptr<Node> ProcessBin1(std::string_view text, int32_t& position);
    std::unique_ptr<Node> ProcessBin2(std::string_view text, int32_t& position);
    std::unique_ptr<Node> ProcessBin3(std::string_view text, int32_t& position);
    std::unique_ptr<Node> ProcessUni(std::string_view text, int32_t& position);

protected:
    // Parses the text of a parenthesised group or of the argument of a
    // one-argument function into Child, as Process does, but in place: the
    // node keeps no copy of the text (Text stays none).
    void ProcessGroup(std::string_view text, int32_t line);
    // Records the error of a tree deeper than MaximumDepth and stops the parse.
    std::unique_ptr<Node> TooDeep(std::string_view text);
    // The body shared by Process and ProcessGroup.
    void Parse(std::string_view text);
    // Parts of ProcessUni, apart so that the frames of the parser's recursion
    // through groups stay small: an operand that is no group, the node of a
    // function name, a group or a call (`open` at its "("), and an error
    // (prefix + text + suffix) that stops the parse.
    std::unique_ptr<Node> ProcessLeaf(std::string_view text, int32_t position,
                                      const std::pair<std::optional<std::string>, ProcessCodeBasic::NodeType>& read);
    std::unique_ptr<Node> MakeFunction(const std::string& name);
    std::unique_ptr<Node> ProcessCall(std::string_view text, int32_t open, int32_t position, bool call,
                                      std::unique_ptr<Node> function);
    std::unique_ptr<Node> Fail(int32_t code, std::string_view text, std::string_view prefix,
                               std::string_view suffix = {});
    // Error 1210 "Expression formatting error: " + text, with the bracket
    // diagnosis of the text; with `stop` the parse stops there.
    std::unique_ptr<Node> FormattingFailure(std::string_view text, bool stop);

    bool IsRunCancelled() const;
    // False on a thread that computes a derivative row with a variable
    // displaced for it alone (ThreadDisplacement): the caches of the shared
    // trees hold undisplaced values, so such a thread evaluates afresh.
    static bool IsCacheUsable();
};

}  // namespace Dovrakel::Math::Nodes
