#pragma once
// A literal number of an expression, with an optional uncertainty in braces
// ("1.5{0.2}", "1.25{±0.03}"), or one of the named constants (E, PI, NAN,
// HPLANCK, CLIGHT, NAVOG, in any letter case). Its value is fixed at
// construction; it is a source of uncertainty when it carries one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

class Number final : public Node {
public:
    // A malformed token records 1230 "Incorrectly formatted number (token)"
    // with the source "Number" and gives the value 0.
    Number(const std::string& token, int32_t line, IPoolNode* pools);

    // The value of a named constant (upper-cased name); none for other names.
    static std::optional<double> NamedConstant(std::string_view name);

    std::string_view GetTypeName() const override;

    void PreCalculeNode() override;
    // Value, plus Delta while displaced.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;

    // A NaN uncertainty becomes 0; any other stays.
    void CalculeESD(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // Queues itself when its uncertainty is a number other than 0, once.
    void GetNodeWithESD(NodeQueue& queue) override;
    // Keeps the literal's uncertainty.
    void CleanESD() override;
};

}  // namespace Dovrakel::Math::Nodes
