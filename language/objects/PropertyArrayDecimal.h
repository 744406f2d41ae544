#pragma once
// A decimal-array property or parameter: a bracketed list of expressions, or
// one of the data extremes xmin, xmax, ymin, ymax; every element bounded by
// the same minimum and maximum, the array restricted to allowed lengths.

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "language/ArrayDecimal.h"
#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

using Math::ArrayDecimal;

class PropertyArrayDecimal final : public PropertyBase {
public:
    std::shared_ptr<ArrayDecimal> Value;
    std::shared_ptr<ArrayDecimal> Default;
    std::optional<std::vector<double>> Deny;                 // accepted from the tables; no check reads it
    std::optional<std::vector<std::int32_t>> Possibilities;  // the allowed lengths
    double Min = -std::numeric_limits<double>::infinity();
    double Max = std::numeric_limits<double>::infinity();
    bool IsMinInclusive = true;
    bool IsMaxInclusive = true;

    // The element nodes of the value, in order; empty without value or for a data extreme.
    std::vector<Math::Nodes::Node*> ElementNodes() const;

    std::string ToString() const override;
    bool IsNull() const override { return Value == nullptr; }
    bool IsDefault() const override { return Value == Default; }
    // An array or a data-extreme name (any letter case); another token records 1131.
    void ProcessProperty() override;
    // None, or an ObjectFields record whose first token is the array text.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any& value, bool inclusive) override;
    void SetMax(const std::any& value, bool inclusive) override;
    void SetDeny(const std::any& value) override;
    void SetPossibilities(const std::any& value) override;
    void ProcessDependence() override;
    void PreCalculeNode() override;
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                    const Math::CarrierAlias* point) override;
    void VerifyProcess() override;
    // The first element that is NaN (2210) or outside the bounds (2220).
    void VerifyPreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection,
                          const Math::CarrierAlias* point);
    // The length against the allowed lengths: 2310.
    void VerifyArrayLength();

private:
    std::string Subject() const;
};

}  // namespace Dovrakel::Objects
