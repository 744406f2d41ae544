/*
 * Evaluates the one-argument functions of the expression language. The shared GetValue takes the
 * child's value, applies the class's Function and, when a number gave NaN, asks the class's Fails
 * for the code and text to report through the run state. Fails therefore runs only after a NaN
 * result, which is why several overrides return an error without testing x. Trigonometric
 * arguments and inverse results are in radians.
 */
#include "language/nodes/Functions.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "foundation/NumberFormat.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Plinthos::NaN;

// Makes an owned string, since a string_view cannot be joined to the message texts with +.
std::string Name(const Node& node) { return std::string(node.GetTypeName()); }

// The texts are the system's own: LOG shares the natural-logarithm text, and
// only TAN's NaN text ends with a full stop.
std::string OutsideUnitRange(const Node& node, double x)
{
    return "The function " + Name(node) + " calcule number between -1 and 1. Current value: " +
           Plinthos::Numbers::ShortestText(x);
}

constexpr const char* NegativeLogarithm = "There is no Natural Logarithm of a negative number";

}  // namespace

double OneArgumentFunction::GetValue(const CarrierToCalcule* data, const CarrierReflection* reflection,
                                     const CarrierAlias* point)
{
    // NaN in Value stands for nothing cached, so a NaN result is worked out again at the next
    // call. The result below is not stored in Value here.
    if (!std::isnan(Value) && IsCacheUsable()) return Value;
    if (!Child) return NaN;
    const double x = Child->GetValue(data, reflection, point);
    const double r = Function(x);
    // Infinity is not NaN and passes as a result: LN of 0 gives minus infinity and records no
    // error. A NaN argument also leaves here, so one fault deep in an expression is not reported
    // again by the functions around it.
    if (!std::isnan(r) || std::isnan(x)) return r;
    // The error carries this node's level and line but points to the child, whose value caused it.
    if (const auto failure = Fails(x))
        Pools->AddErrorNode(TerminalLevel, Line, failure->Code, Name(*this), failure->Detail, Child.get());
    return NaN;
}

std::optional<OneArgumentFunction::Failure> OneArgumentFunction::Fails(double) const { return std::nullopt; }

std::string_view Absolute::GetTypeName() const { return "Absolute"; }
double Absolute::Function(double x) const { return std::fabs(x); }
std::optional<OneArgumentFunction::Failure> Absolute::Fails(double) const { return std::nullopt; }

std::string_view ArcCossine::GetTypeName() const { return "ArcCossine"; }
double ArcCossine::Function(double x) const { return std::acos(x); }
std::optional<OneArgumentFunction::Failure> ArcCossine::Fails(double x) const
{
    // No range test is needed: acos gives NaN for a number only outside [-1, 1]. For x = 1.5 the
    // text ends with "Current value: 1.5", while x = 1 gives 0 and never gets here.
    return Failure{2220, OutsideUnitRange(*this, x)};
}

std::string_view ArcSine::GetTypeName() const { return "ArcSine"; }
double ArcSine::Function(double x) const { return std::asin(x); }
std::optional<OneArgumentFunction::Failure> ArcSine::Fails(double x) const
{
    return Failure{2220, OutsideUnitRange(*this, x)};
}

std::string_view ArcTangent::GetTypeName() const { return "ArcTangent"; }
double ArcTangent::Function(double x) const { return std::atan(x); }
std::optional<OneArgumentFunction::Failure> ArcTangent::Fails(double) const { return std::nullopt; }

std::string_view Cossine::GetTypeName() const { return "Cossine"; }
double Cossine::Function(double x) const { return std::cos(x); }
std::optional<OneArgumentFunction::Failure> Cossine::Fails(double) const
{
    // Among numbers only an infinite x brings cos to NaN, for example when the argument
    // overflowed; sin and tan behave alike.
    return Failure{2210, "The operation " + Name(*this) + " returns NaN"};
}

std::string_view Degree::GetTypeName() const { return "Degree"; }
double Degree::Function(double x) const { return x * Plinthos::RadToDeg; }
std::optional<OneArgumentFunction::Failure> Degree::Fails(double) const { return std::nullopt; }

std::string_view Logarithm::GetTypeName() const { return "Logarithm"; }
double Logarithm::Function(double x) const { return std::log10(x); }
std::optional<OneArgumentFunction::Failure> Logarithm::Fails(double x) const
{
    // Zero and -0.0 do not reach this test, as their logarithm is minus infinity and not NaN.
    if (x < 0.0) return Failure{2210, NegativeLogarithm};
    return std::nullopt;
}

std::string_view LogarithmNatural::GetTypeName() const { return "LogarithmNatural"; }
double LogarithmNatural::Function(double x) const { return std::log(x); }
std::optional<OneArgumentFunction::Failure> LogarithmNatural::Fails(double x) const
{
    if (x < 0.0) return Failure{2210, NegativeLogarithm};
    return std::nullopt;
}

std::string_view Radian::GetTypeName() const { return "Radian"; }
double Radian::Function(double x) const { return x * Plinthos::DegToRad; }
std::optional<OneArgumentFunction::Failure> Radian::Fails(double) const { return std::nullopt; }

std::string_view Sine::GetTypeName() const { return "Sine"; }
double Sine::Function(double x) const { return std::sin(x); }
std::optional<OneArgumentFunction::Failure> Sine::Fails(double) const
{
    return Failure{2210, "The operation " + Name(*this) + " returns NaN"};
}

std::string_view SquareRoot::GetTypeName() const { return "SquareRoot"; }
double SquareRoot::Function(double x) const { return std::sqrt(x); }
std::optional<OneArgumentFunction::Failure> SquareRoot::Fails(double x) const
{
    // The square root of -0.0 is -0.0, so a negative zero is accepted, whereas -4 gives NaN and
    // this error.
    if (x < 0.0) return Failure{2210, "There is no SquareRoot of a negative number"};
    return std::nullopt;
}

std::string_view Tangent::GetTypeName() const { return "Tangent"; }
double Tangent::Function(double x) const { return std::tan(x); }
std::optional<OneArgumentFunction::Failure> Tangent::Fails(double) const
{
    return Failure{2210, "The operation " + Name(*this) + " returns NaN."};
}

}  // namespace Dovrakel::Math::Nodes
