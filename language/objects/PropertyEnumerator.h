#pragma once
// An enumerated property or parameter: one word of the language's
// enumeration, restricted to the allowed members the class lists.

#include <optional>
#include <vector>

#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

class PropertyEnumerator final : public PropertyBase {
public:
    std::optional<EnumeratorProperty> Value;
    std::optional<EnumeratorProperty> Default;
    std::optional<std::vector<EnumeratorProperty>> Possibilities;

    // The value; Null when there is none.
    EnumeratorProperty get_Value() const { return Value.value_or(EnumeratorProperty::Null); }

    std::string ToString() const override;
    bool IsNull() const override { return !Value.has_value(); }
    bool IsDefault() const override { return Value == Default; }
    // A word that is no member records 2420 and keeps the value.
    void ProcessProperty() override;
    // None or an EnumeratorProperty; another type is a programming fault.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any&, bool) override {}
    void SetMax(const std::any&, bool) override {}
    void SetDeny(const std::any&) override {}
    void SetPossibilities(const std::any& value) override;
    void ProcessDependence() override {}
    void PreCalculeNode() override {}
    void PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*, const Math::CarrierAlias*) override
    {
        VerifyPreCalcule();
    }
    void VerifyProcess() override {}
    // The value against the allowed members: 2220.
    void VerifyPreCalcule();
};

}  // namespace Dovrakel::Objects
