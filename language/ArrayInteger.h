#pragma once
// A list of 32-bit integers given to a parameter or property: a bracketed
// list such as [1 0 -2], or the name hkl, which stands for the Miller indices
// of the reflection being computed (three integers read from the reflection
// context).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dovrakel::Math {

class CarrierReflection;

namespace Nodes {
class IPoolNode;
}

class ArrayInteger {
public:
    // Kind of the name hkl (the number of that identifier kind of the references).
    static constexpr uint8_t HklKind = 7;

    explicit ArrayInteger(Nodes::IPoolNode* pools);

    // Parses a list of integers (blanks and brackets around it ignored) or
    // the name hkl. Records 1131 for a quoted text or a bracket in the list
    // (detail with the whole text) and for any other term that is not an
    // integer (detail with that term); the integers read before it are kept.
    void Process(const std::string& text, int32_t line);
    // Takes the given integers; none empties the list.
    void Process(const std::optional<std::vector<int32_t>>& values);
    // Copies Elements into Values when the list is not empty.
    void PreCalculeNode();
    // The integers: for hkl the indices of the reflection context (none
    // without a reflection or its indices); otherwise Values, or Elements
    // before the first PreCalculeNode. The view lives as long as the array
    // and the context.
    std::optional<std::span<const int32_t>> GetValue(const CarrierReflection* reflection) const;

    // Number of integers: 3 for hkl.
    int32_t get_Count() const;
    bool get_IsArrayInternal() const { return IsArrayInternal; }
    // hkl reads the reflection context.
    bool get_IsHKLDependent() const { return IsArrayInternal; }

    // [1 0 -2]; hkl for the reflection indices.
    std::string ToString() const;

    Nodes::IPoolNode* Pools = nullptr;
    std::vector<int32_t> Elements;
    std::optional<std::vector<int32_t>> Values;  // copy made by PreCalculeNode
    std::string Text;                            // the text last parsed, trimmed
    std::optional<std::string> LastText;         // the same, to recognise an unchanged text
    int32_t Line = 0;
    bool IsArrayInternal = false;  // the name hkl
    uint8_t Kind = 0;              // HklKind for hkl, 0 otherwise

private:
    void SyntaxError(const std::string& what);
};

}  // namespace Dovrakel::Math
