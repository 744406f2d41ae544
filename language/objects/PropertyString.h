#pragma once
// A text property or parameter: a quoted text, its escaped quotes unescaped.

#include <optional>
#include <string>

#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

class PropertyString final : public PropertyBase {
public:
    std::optional<std::string> Value;
    std::optional<std::string> Default;

    std::string ToString() const override { return Value.value_or(std::string()); }
    bool IsNull() const override { return !Value.has_value(); }
    bool IsDefault() const override { return Value == Default; }
    // The token trimmed, every backslash-quote pair made one quote, then one
    // leading and one trailing quote removed.
    void ProcessProperty() override;
    // None or a std::string; another type is a programming fault.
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
