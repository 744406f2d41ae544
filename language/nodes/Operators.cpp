/*
 * Supplies the name and the arithmetic of each binary operator, while the operands are held by the
 * NodeBin base. Operate depends on its two arguments alone and records no error, so an undefined
 * operation shows only as infinity or NaN in the result.
 */
#include "language/nodes/Operators.h"

#include <cmath>

namespace Dovrakel::Math::Nodes {

std::string_view Sum::GetTypeName() const { return "Sum"; }
double Sum::Operate(double left, double right) const { return left + right; }

std::string_view Subtract::GetTypeName() const { return "Subtract"; }
double Subtract::Operate(double left, double right) const { return left - right; }

std::string_view Multiply::GetTypeName() const { return "Multiply"; }
double Multiply::Operate(double left, double right) const { return left * right; }

std::string_view Divide::GetTypeName() const { return "Divide"; }
double Divide::Operate(double left, double right) const { return left / right; }

std::string_view Power::GetTypeName() const { return "Power"; }
double Power::Operate(double left, double right) const { return std::pow(left, right); }

}  // namespace Dovrakel::Math::Nodes
