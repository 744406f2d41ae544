#include "language/math/GeometryMethods.h"

#include <cmath>

namespace Dovrakel::Math {

double GeometryMethods::PositiveAngle(double a)
{
    return a < 0.0 ? a + 6.283185307179586 : a;
}

double GeometryMethods::Length(const Eigen::Ref<const Eigen::VectorXd>& v, const Eigen::Ref<const Eigen::MatrixXd>& G)
{
    return std::sqrt(v.dot(G * v));
}

// Angle between two vectors whose components are given in the basis of the metric G:
// cos φ = u·v / (|u| |v|) with u·v = uᵀ G v.
double GeometryMethods::CosPhi(const Eigen::Vector3d& u, const Eigen::Vector3d& v, const Eigen::Matrix3d& G)
{
    return u.dot(G * v) / (std::sqrt(u.dot(G * u)) * std::sqrt(v.dot(G * v)));
}

} // namespace Dovrakel::Math
