#pragma once
// The expression node of an identifier: a reference to a declared variable,
// found by name (any letter case) in the run state's table, or one of the
// internal identifiers whose values come from the evaluation contexts (peak
// position, intensity and d-spacing, profile width, abscissa, reflection
// indices, data extremes).

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class VariableAlias final : public Node {
public:
    static constexpr int32_t Unresolved = std::numeric_limits<int32_t>::min();

    // What the identifier names.
    enum Kinds : uint8_t {
        Declared = 0,  // a declared variable, through the run state
        XPeak = 1,     // reflection: peak position
        IPeak = 2,     // reflection: peak intensity
        DRef = 3,      // reflection: d-spacing
        Fwhm = 4,      // point: profile width
        X = 5,         // point: abscissa
        XL = 6,        // point: second abscissa (sets no dependence flag)
        HKL = 7,       // reflection: element Index of the indices
        XMin = 8,      // data: point of smallest abscissa, X (Index 0) or Y (Index 1)
        XMax = 9,
        YMin = 10,
        YMax = 11,
    };

    // A blank identifier records 1240 and leaves a reference to nothing. A
    // declared variable is looked up at once (silently while building).
    VariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools, int32_t index = -1);

    // The parser's maker: an identifier, a hidden variable "$n" or an array
    // element name[i].
    static std::unique_ptr<Node> Make(const std::string& identifier, int32_t line, IPoolNode* pools,
                                      std::optional<int32_t> arrayIndex);

    // The kind an identifier names (compared upper-cased).
    static uint8_t KindOf(std::string_view identifier);

    std::string Identifier;
    // Key of the referenced variable; Unresolved when not found. Written by
    // concurrent evaluations (all write the same key for the same name).
    mutable std::atomic<int32_t> Key{Unresolved};
    int32_t Index = -1;  // element of HKL[i], XMIN[i], ...; -1 otherwise
    uint8_t Kind = Declared;

    // Resolves Key: keeps a cached key that still names the variable, else
    // looks the name up in the key snapshot; records 1240 for an undeclared
    // name unless the builder is running.
    void FindVariable() const;
    // The referenced variable, or none.
    Variable* ReadVariable() const;

    std::string_view GetTypeName() const override;
    // "VarAlias " followed by Identifier.
    std::string ToString() const override;
    // Always NaN; the set accessor stores the value.
    double get_ESD() const override;
    void set_ESD(double esd) override;

    bool get_IsExpDependent() const override;
    bool get_IsXPeakDependent() const override;
    bool get_IsDReflectionDependent() const override;
    bool get_IsIPeakDependent() const override;
    bool get_IsXDependent() const override;
    bool get_IsHKLDependent() const override;
    bool get_IsFwhmDependent() const override;
    bool get_IsJustAVariableDecimal() const override;

    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    void ProcessDependence() override;
    void CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    void GetNodeWithESD(NodeQueue& queue) override;
    std::string GetNodeString(bool resolve) override;
    void VerifyVariableAlias() override;

private:
    // The names generation (IPoolNode) at which Key was last found right; 0
    // for none.
    mutable std::atomic<uint64_t> checked_{0};
    // The variable under Key at that generation.
    mutable std::atomic<Variable*> variable_{nullptr};

    bool Resolved(int32_t key) const;
    // A declared variable's flag; false for an unresolved reference and for
    // a variable already being asked on this thread (a dependence cycle).
    bool VariableFlag(bool (Node::*flag)() const) const;
};

}  // namespace Dovrakel::Math::Nodes
