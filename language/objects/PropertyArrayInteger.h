#pragma once
// An integer-array property or parameter: a bracketed list of integers, or
// the reflection indices hkl; the array restricted to allowed lengths.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "language/ArrayInteger.h"
#include "language/objects/PropertyBase.h"

namespace Dovrakel::Objects {

using Math::ArrayInteger;

class PropertyArrayInteger final : public PropertyBase {
public:
    std::shared_ptr<ArrayInteger> Value;
    std::shared_ptr<ArrayInteger> Default;
    std::optional<std::vector<std::int32_t>> Deny;           // accepted from the tables; no check reads it
    std::optional<std::vector<std::int32_t>> Possibilities;  // the allowed lengths
    std::int32_t Min = std::numeric_limits<std::int32_t>::min();  // accepted from the tables; no check reads it
    std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    bool IsMinInclusive = true;
    bool IsMaxInclusive = true;

    std::string ToString() const override { return Value ? Value->ToString() : std::string(); }
    bool IsNull() const override { return Value == nullptr; }
    bool IsDefault() const override { return Value == Default; }
    // An array or the name hkl (any letter case); another token records 1131.
    void ProcessProperty() override;
    // None, or a std::vector<int32_t>.
    void SetDefault(const std::any& value) override;
    void Reset() override;
    void SetMin(const std::any& value, bool inclusive) override;
    void SetMax(const std::any& value, bool inclusive) override;
    void SetDeny(const std::any& value) override;
    void SetPossibilities(const std::any& value) override;
    void ProcessDependence() override {}
    void PreCalculeNode() override;
    void PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*, const Math::CarrierAlias*) override;
    void VerifyProcess() override {}
    // The length against the allowed lengths: 2310.
    void VerifyArrayLength();
};

}  // namespace Dovrakel::Objects
