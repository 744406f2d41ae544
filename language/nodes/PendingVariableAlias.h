#pragma once
// Stand-in for the reference to a declared variable or an internal identifier
// until the variable references are written, and the hook through which the
// parser makes every identifier node.
//
// The parser never constructs a reference itself: it calls MakeVariableAlias,
// which asks the installed maker. The stand-in maker builds a
// PendingVariableAlias, which resolves nothing: it keeps the identifier and
// the array index, evaluates to NaN, depends on no context and no variable,
// and records no error. The variable references replace the maker
// (SetVariableAliasMaker) and this file goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

// Makes the node for an identifier, a hidden variable ("$" n) or an array
// element (identifier with arrayIndex), on the parser's line and run state.
using VariableAliasMaker = std::unique_ptr<Node> (*)(const std::string& identifier, int32_t line,
                                                     IPoolNode* pools, std::optional<int32_t> arrayIndex);

// Installs the maker; nullptr restores the stand-in. Meant for start-up (and
// tests): any thread may parse while it is read, it is an atomic pointer.
void SetVariableAliasMaker(VariableAliasMaker maker);

std::unique_ptr<Node> MakeVariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools,
                                        std::optional<int32_t> arrayIndex);

class PendingVariableAlias final : public Node {
public:
    PendingVariableAlias(const std::string& identifier, int32_t line, IPoolNode* pools,
                         std::optional<int32_t> arrayIndex);

    std::string Identifier;
    std::optional<int32_t> ArrayIndex;

    std::string_view GetTypeName() const override;
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
};

}  // namespace Dovrakel::Math::Nodes
