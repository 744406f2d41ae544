#pragma once
// A boolean property or parameter: the words TRUE and FALSE in any letter case.

#include <optional>

#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

class PropertyBoolean final : public PropertyBase {
public:
    std::optional<bool> Value;
    std::optional<bool> Default;

    // The value; false when there is none.
    bool get_Value() const { return Value.value_or(false); }

    std::string ToString() const override;
    bool IsNull() const override { return !Value.has_value(); }
    bool IsDefault() const override { return Value == Default; }
    // Another word records 1131 and keeps the value.
    void ProcessProperty() override;
    // None or a bool; another type is a programming fault.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any&, bool) override {}
    void SetMax(const std::any&, bool) override {}
    void SetDeny(const std::any&) override {}
    void SetPossibilities(const std::any&) override {}
    void ProcessDependence() override {}
    void PreCalculeNode() override {}
    void PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*, const Math::CarrierAlias*) override {}
    void VerifyProcess() override {}
};

}  // namespace Dovrakel::Objects
