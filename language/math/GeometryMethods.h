#pragma once
// Lengths and angle cosines of vectors in a metric, and the normalisation of an angle.

#include <Eigen/Dense>

namespace Dovrakel::Math {

class GeometryMethods {
public:
    GeometryMethods() = delete;

    // a + 2π when a < 0 (once only), otherwise a; radians.
    static double PositiveAngle(double a);

    // √(vᵀ G v) for a vector v and a square metric G of the same size.
    static double Length(const Eigen::Ref<const Eigen::VectorXd>& v, const Eigen::Ref<const Eigen::MatrixXd>& G);

    // (uᵀ G v) / (√(uᵀ G u) √(vᵀ G v)).
    static double CosPhi(const Eigen::Vector3d& u, const Eigen::Vector3d& v, const Eigen::Matrix3d& G);
};

} // namespace Dovrakel::Math
