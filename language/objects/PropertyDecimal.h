#pragma once
// A decimal property or parameter: its value is an expression node, bounded
// by a minimum and a maximum (each inclusive or not), with denied values and
// a mask of the quantities the expression may depend on.

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

class PropertyDecimal final : public PropertyBase {
public:
    std::shared_ptr<Math::Nodes::Node> Value;    // the current expression; may be the default node itself
    std::shared_ptr<Math::Nodes::Node> Default;  // the default expression, or none
    std::optional<std::vector<double>> Deny;     // values the result may not take
    double Min = -std::numeric_limits<double>::infinity();
    double Max = std::numeric_limits<double>::infinity();
    bool IsMinInclusive = true;
    bool IsMaxInclusive = true;

    // The value node, or the default node when there is no value.
    Math::Nodes::Node* get_Value() const { return Value ? Value.get() : Default.get(); }

    std::string ToString() const override;
    bool IsNull() const override { return Value == nullptr; }
    bool IsDefault() const override { return Value == Default; }
    void ProcessProperty() override;
    // None, a shared node, a double or an int32_t; anything else is a programming fault.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any& value, bool inclusive) override;
    void SetMax(const std::any& value, bool inclusive) override;
    void SetDeny(const std::any& value) override;
    void SetPossibilities(const std::any&) override {}
    void ProcessDependence() override;
    void PreCalculeNode() override;
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                    const Math::CarrierAlias* point) override;
    // The dependences of the expression against the mask: 2100.
    void VerifyProcess() override;
    // The value in a context against NaN (2210), the bounds (2220) and the denied values (2230).
    void VerifyPreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                          const Math::CarrierAlias* point);

private:
    std::shared_ptr<Math::Nodes::Node> NewRootNode(const std::string& text, std::int32_t line) const;
};

// A table number: an int32_t or a double; none stays none. Another type is a programming fault.
std::optional<double> TableNumber(const std::any& value);

}  // namespace Dovrakel::Objects
