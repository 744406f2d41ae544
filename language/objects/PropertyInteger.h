#pragma once
// An integer property or parameter: a 32-bit integer with bounds (each
// inclusive or not) and denied values.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

class PropertyInteger final : public PropertyBase {
public:
    std::optional<std::int32_t> Value;
    std::optional<std::int32_t> Default;
    std::optional<std::vector<std::int32_t>> Deny;
    std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    bool IsMinInclusive = true;
    bool IsMaxInclusive = true;

    // The value; 0 when there is none.
    std::int32_t get_Value() const { return Value.value_or(0); }

    std::string ToString() const override;
    bool IsNull() const override { return !Value.has_value(); }
    bool IsDefault() const override { return Value == Default; }
    // A token that is no 32-bit integer records 1131 and keeps the value.
    void ProcessProperty() override;
    // None or an int32_t; another type is a programming fault.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any& value, bool inclusive) override;
    void SetMax(const std::any& value, bool inclusive) override;
    void SetDeny(const std::any& value) override;
    void SetPossibilities(const std::any&) override {}
    void ProcessDependence() override {}
    void PreCalculeNode() override {}
    void PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*, const Math::CarrierAlias*) override
    {
        VerifyPreCalcule();
    }
    void VerifyProcess() override {}
    // The value against the bounds (2220) and the denied values (2230).
    void VerifyPreCalcule();
};

// A table integer: an int32_t; none stays none. Another type is a programming fault.
std::optional<std::int32_t> TableInteger(const std::any& value);

}  // namespace Dovrakel::Objects
