#pragma once
// The surface record of a preferred-orientation, size or strain object: a
// function of the polar and azimuthal angles (radians) giving a radius, the
// lattice the object belongs to, its two symmetry settings and its harmonic
// set, with the title and caption its producer gives it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <Eigen/Dense>

#include "language/math/SHJarvinen.h"

namespace Dovrakel::Results {

class Results3DData {
public:
    using SphericalFunction = std::function<double(double polar, double azimuth)>;
    using Matrix = std::array<std::array<double, 3>, 3>;

    // The matrix of an Eigen 3×3 matrix, row by row.
    static Matrix ToMatrix(const Eigen::Matrix3d& m);

    // A missing function is an ArgumentException naming "sphericalFunction".
    explicit Results3DData(SphericalFunction sphericalFunction);

    // Stores the four; a null harmonic set is replaced by a new empty one.
    void SetLatticeInfo(const Matrix& lattice, std::uint8_t firstSetting, std::uint8_t secondSetting,
                        std::shared_ptr<Math::SHJarvinen> harmonics);

    const SphericalFunction& Function() const { return function_; }
    const Matrix& Lattice() const { return lattice_; }
    std::uint8_t FirstSetting() const { return firstSetting_; }
    std::uint8_t SecondSetting() const { return secondSetting_; }
    const std::shared_ptr<Math::SHJarvinen>& Harmonics() const { return harmonics_; }

    std::string Title;
    std::string Caption;
    // The producer's name for the surface and its kind: 1 a real size (or a
    // strain), 2 an apparent size, 0 an orientation surface.
    std::string Name;
    std::int32_t Kind = 0;

private:
    SphericalFunction function_;
    Matrix lattice_{};
    std::uint8_t firstSetting_ = 0;
    std::uint8_t secondSetting_ = 0;
    std::shared_ptr<Math::SHJarvinen> harmonics_;
};

}  // namespace Dovrakel::Results
