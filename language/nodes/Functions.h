#pragma once
// The twelve one-argument functions of the expression language. Each parses
// its whole argument text as one expression into Child (the plain node's
// parser, so argument errors name the function's class) and applies its
// function to the child's value. Angles are in radians; DEG and RAD convert.
//
// A NaN result from an argument that is a number records the function's own
// error (code and text per class below, {0} being the class name, {1} the
// argument) naming the argument's node; a NaN argument gives NaN silently.

#include <optional>
#include <string>
#include <string_view>

#include "language/nodes/Node.h"

namespace Dovrakel::Math::Nodes {

// The evaluation rule shared by the twelve: the cached value, else f(child).
class OneArgumentFunction : public Node {
public:
    using Node::Node;

    double GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                    const CarrierAlias* point) override;

protected:
    struct Failure {
        int32_t Code;
        std::string Detail;
    };

    virtual double Function(double x) const = 0;
    // The error recorded when Function(x) is NaN for a number x; none where
    // NaN cannot arise from a number.
    virtual std::optional<Failure> Fails(double x) const;
};

#define DOVRAKEL_ONE_ARGUMENT_FUNCTION(Class)                                    \
    class Class final : public OneArgumentFunction {                             \
    public:                                                                      \
        using OneArgumentFunction::OneArgumentFunction;                          \
        std::string_view GetTypeName() const override;                           \
                                                                                 \
    protected:                                                                   \
        double Function(double x) const override;                                \
        std::optional<Failure> Fails(double x) const override;                   \
    };

DOVRAKEL_ONE_ARGUMENT_FUNCTION(Absolute)          // ABS
DOVRAKEL_ONE_ARGUMENT_FUNCTION(ArcCossine)        // ACOS
DOVRAKEL_ONE_ARGUMENT_FUNCTION(ArcSine)           // ASIN
DOVRAKEL_ONE_ARGUMENT_FUNCTION(ArcTangent)        // ATAN
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Cossine)           // COS
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Degree)            // DEG
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Logarithm)         // LOG, base 10
DOVRAKEL_ONE_ARGUMENT_FUNCTION(LogarithmNatural)  // LN
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Radian)            // RAD
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Sine)              // SIN
DOVRAKEL_ONE_ARGUMENT_FUNCTION(SquareRoot)        // SQRT
DOVRAKEL_ONE_ARGUMENT_FUNCTION(Tangent)           // TAN

#undef DOVRAKEL_ONE_ARGUMENT_FUNCTION

}  // namespace Dovrakel::Math::Nodes
