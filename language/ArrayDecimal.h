#pragma once
// A list of decimal values given to a parameter or property: a bracketed list
// of terms separated by blanks, each term an expression ([1.5 (2*a) 0]), or
// one of the names of the data extremes xmin, xmax, ymin, ymax (the abscissa
// and ordinate of that data point).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/nodes/Node.h"

namespace Dovrakel::Math {

class ArrayDecimal {
public:
    using Values_t = std::shared_ptr<const std::vector<double>>;

    explicit ArrayDecimal(Nodes::IPoolNode* pools);

    // Parses a bracketed list or a data-extreme name. A bracketed list keeps
    // its element nodes, which parse again only when their own text changed.
    // Records 1210 for a term that is not an operand, a quoted text or a
    // bracket in the list, and for any unbracketed text but a data-extreme name.
    void Process(const std::string& text, int32_t line);
    // Rebuilds VariablesDependet and the seven context flags from the elements.
    void ProcessDependence();
    // Refreshes the elements' caches; a list that needs no context is
    // computed once and kept in Values.
    void PreCalculeNode();
    // The element values in the given contexts, or none. A context-free list
    // answers its cache; a list that depends on a context is computed for
    // the contexts of each call and never cached. A thread that displaces a
    // variable for itself alone (ThreadDisplacement) always computes afresh,
    // so the list follows the variable in a derivative.
    Values_t GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                      const CarrierAlias* point);

    // Element count; 2 for a data-extreme name.
    int32_t get_Count() const;
    bool get_IsArrayInternal() const { return IsArrayInternal; }
    // A refinable variable is among the elements' variables (after ProcessDependence).
    bool get_IsFit() const;
    bool get_IsInternalDependent() const;
    bool get_IsPeakDependent() const;

    Nodes::IPoolNode* Pools = nullptr;
    std::optional<std::vector<std::unique_ptr<Nodes::Node>>> Elements;  // none for a data-extreme name
    Values_t Values;                       // cache of a context-free list
    std::string Text;                      // the last text parsed, without brackets
    std::optional<std::string> LastText;   // the same, to recognise an unchanged text
    Nodes::VariableList VariablesDependet;  // the elements' variables
    int32_t Line = 0;
    bool IsExpDependent = false;
    bool IsXPeakDependent = false;
    bool IsDReflectionDependent = false;
    bool IsIPeakDependent = false;
    bool IsXDependent = false;
    bool IsHKLDependent = false;
    bool IsFwhmDependent = false;
    bool IsArrayInternal = false;  // a data-extreme name
    uint8_t Kind = 0;              // 8 xmin, 9 xmax, 10 ymin, 11 ymax; 0 otherwise

private:
    bool ElementsNeedContext() const;
    Values_t Compute(const CarrierToCalcule* data, const CarrierReflection* reflection,
                     const CarrierAlias* point) const;
    void SyntaxError();
};

}  // namespace Dovrakel::Math
