#pragma once
// Stand-ins for the array values of the variables work (Math::ArrayDecimal,
// Math::ArrayInteger) with the members the array properties use, so that the
// properties build and run before those land. Swap the two aliases in
// PropertyArrayDecimal.h and PropertyArrayInteger.h for the real classes and
// delete this file and its source.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/nodes/Node.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects {

class PendingArrayDecimal {
public:
    explicit PendingArrayDecimal(IPools* pools) : Pools(pools) {}

    IPools* Pools = nullptr;
    std::optional<std::vector<std::shared_ptr<Math::Nodes::Node>>> Elements;
    std::optional<std::vector<double>> Values;
    std::string Text;
    std::optional<std::string> LastText;
    Math::Nodes::VariableList VariablesDependet;
    std::int32_t Line = 0;
    bool IsExpDependent = false, IsXPeakDependent = false, IsDReflectionDependent = false, IsIPeakDependent = false,
         IsXDependent = false, IsHKLDependent = false, IsFwhmDependent = false;
    bool IsArrayInternal = false;
    std::uint8_t Kind = 0;

    void Process(const std::string& text, std::int32_t line);
    void ProcessDependence();
    void PreCalculeNode();
    const std::optional<std::vector<double>>& GetValue(const Math::CarrierToCalcule* data,
                                                      const Math::CarrierReflection* reflection,
                                                      const Math::CarrierAlias* point);
    std::int32_t Count() const;
    bool IsFit() const;
    bool IsInternalDependent() const;
    bool IsPeakDependent() const;

private:
    void SyntaxError();
};

class PendingArrayInteger {
public:
    explicit PendingArrayInteger(IPools* pools) : Pools(pools) {}

    IPools* Pools = nullptr;
    std::vector<std::int32_t> Elements;
    std::optional<std::vector<std::int32_t>> Values;
    std::string Text;
    std::optional<std::string> LastText;
    std::int32_t Line = 0;

    void Process(const std::string& text, std::int32_t line);
    void Process(const std::optional<std::vector<std::int32_t>>& values);
    void PreCalculeNode();
    std::int32_t Count() const { return static_cast<std::int32_t>(Elements.size()); }
    std::string ToString() const;
};

}  // namespace Dovrakel::Objects
