#pragma once
// The five arithmetic operators "+", "-", "*", "/" and "^". Arithmetic is
// IEEE 754: 1/0 is +infinity, 0/0 and infinity - infinity are NaN, and the
// power is std::pow (a negative base with a non-integer exponent is NaN).

#include <string_view>

#include "language/nodes/NodeBin.h"

namespace Dovrakel::Math::Nodes {

class Sum final : public NodeBin {
public:
    using NodeBin::NodeBin;
    std::string_view GetTypeName() const override;

protected:
    double Operate(double left, double right) const override;
};

class Subtract final : public NodeBin {
public:
    using NodeBin::NodeBin;
    std::string_view GetTypeName() const override;

protected:
    double Operate(double left, double right) const override;
};

class Multiply final : public NodeBin {
public:
    using NodeBin::NodeBin;
    std::string_view GetTypeName() const override;

protected:
    double Operate(double left, double right) const override;
};

class Divide final : public NodeBin {
public:
    using NodeBin::NodeBin;
    std::string_view GetTypeName() const override;

protected:
    double Operate(double left, double right) const override;
};

class Power final : public NodeBin {
public:
    using NodeBin::NodeBin;
    std::string_view GetTypeName() const override;

protected:
    double Operate(double left, double right) const override;
};

}  // namespace Dovrakel::Math::Nodes
