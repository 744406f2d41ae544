#pragma once
// The random and log-normal list functions:
//   RANDON(centre half-width)   uniform over [centre - half-width, centre + half-width)
//   RANDONGAUSS(mean sigma)     normal of that mean and standard deviation
//   LOGDIST(mu sigma x)         the log-normal density with the program's constant
// The random functions draw from the evaluating thread's own generator, so
// one tree may be evaluated from many threads at once. A context-free call is
// drawn once per pre-calculation and answers from the cache until the next.

#include <string_view>

#include "language/nodes/NodeList.h"

namespace Dovrakel::Math::Nodes {

class Randon final : public NodeList {
public:
    using NodeList::NodeList;
    std::string_view GetTypeName() const override;
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // Two arguments, else 2220.
    void verifyCondictionsProcess() override;
};

class RandonGauss final : public NodeList {
public:
    using NodeList::NodeList;
    std::string_view GetTypeName() const override;
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // Two arguments, else 2220.
    void verifyCondictionsProcess() override;
};

class LogDistribution final : public NodeList {
public:
    using NodeList::NodeList;
    std::string_view GetTypeName() const override;
    // exp(-(ln x - mu)^2 / (2 sigma^2)) / ((2 pi)^2 sigma x). Scripts rely on
    // this constant: it is (2 pi)^2, not the sqrt(2 pi) of the textbook
    // density. A negative mu or sigma records 2220 and gives NaN.
    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;
    // Three arguments, else 2430.
    void verifyCondictionsProcess() override;
};

}  // namespace Dovrakel::Math::Nodes
