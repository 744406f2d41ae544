#pragma once
// A set of real spherical harmonics symmetrised for one Laue class, as used
// for preferred orientation and anisotropic crystallite size: the harmonic
// terms a Laue class allows (in the order coefficients are matched to them),
// the weighted sum of those terms for a direction, and the direction of a
// reflection hkl as its polar and azimuthal angle about the lattice's
// reference axis (c; b for monoclinic unique b; a for unique a; [111] for
// rhombohedral). Evaluation only reads the set, so many threads may evaluate
// one set at once; building it is for one thread, before they start.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "language/math/CrystalCodes.h"

namespace Dovrakel::Math {

class SHJarvinen {
public:
    // One harmonic: even order l, azimuthal index m (0 ≤ m ≤ l) and parity
    // (1 the cosine, 0 the sine of mφ); for the cubic classes m numbers the
    // cubic harmonic of order l and parity is 0.
    struct Index {
        std::uint8_t L = 0;
        std::uint8_t M = 0;
        std::uint8_t Parity = 0;
        bool operator==(const Index&) const = default;
    };

    // The outcome of a build: the terms built and the order reached; a failure
    // when the class has no list of exactly the wanted length.
    struct IndexBuild {
        bool IsSuccess = false;
        std::uint8_t Terms = 0;
        std::uint8_t Order = 0;
    };

    static constexpr std::uint8_t NoOrder = 255;

    std::vector<Index> Indexes;           // empty for a new set
    std::uint8_t LaueIndex = 0;            // Laue class code, 0-10
    std::uint8_t LatticeIndex = 0;         // lattice index; 6 (cubic) switches to cubic harmonics
    std::uint8_t AxisChoice = 0;           // the lattice's axis code; 10 or 11 (-31m) selects sin 3φ
    std::uint8_t Order = NoOrder;          // highest l after a successful build

    // Builds the list of n terms (the constant term included) for the Laue
    // and lattice indexes and the axis code stored first: for "-3m" the -31m
    // groups (axis code 10 or 11) take sin mφ where m ≡ 3 (mod 6) and the
    // -3m1 groups cos mφ, the harmonics that each class's mirrors leave
    // unchanged. The list built so far stays after a failure. A Laue index
    // outside 0-10 fails with (0, 255) and an empty list.
    IndexBuild ProcessIndexFromLaue(int n);

    // The weighted sum for a reflection: 0 for an hkl that is not three
    // indices, 1 without coefficients. ω is the specimen angle in degrees
    // (NaN or 0: none), d the spacing in ångström (NaN or 0: from G*).
    double CalculeSH(std::span<const int> hkl, std::span<const double> coefficients, const Eigen::Matrix3d& G,
                     const Eigen::Matrix3d& GStar, std::uint8_t axisChoice, double omega, double d) const;
    // The weighted sum for a direction (cos θ, φ in radians).
    double CalculeSHFromAngles(std::span<const double> coefficients, double cosTheta, double phi, double omega) const;

    // One term; NaN for an (l, m) the set does not know.
    static double SphericalHarmonic(int l, int m, int parity, bool cubic, double x, double s, double phi);
    // The Legendre polynomial (m = 0) or the associated function scaled to a
    // largest magnitude of 1 on [−1, 1]; x = cos θ, s = sin θ; NaN for others.
    static double Legendre(int l, int m, double x, double s);

    // (cos θ, φ) of a reflection; an hkl that is not three indices is a
    // programming fault (std::invalid_argument).
    std::pair<double, double> CalculeSphericalAngles(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                     const Eigen::Matrix3d& GStar, std::uint8_t latticeIndex,
                                                     std::uint8_t axisChoice, double d) const;
    // The same without an instance: (NaN, NaN) for a malformed hkl.
    static std::pair<double, double> GetSphericalAngles(std::span<const int> hkl, const Eigen::Matrix3d& G,
                                                        const Eigen::Matrix3d& GStar, std::uint8_t latticeIndex,
                                                        std::uint8_t axisChoice, double d);
    // cos θ of the direction u (on the direct axes) of length q.
    static double PolarAngle(const std::array<double, 3>& u, const Eigen::Matrix3d& G, std::uint8_t latticeIndex,
                             double q);
    // φ in [0, 2π) of the direction u of length q.
    static double AzimutalAngle(const std::array<double, 3>& u, const Eigen::Matrix3d& G, std::uint8_t latticeIndex,
                                std::uint8_t axisChoice, double q);
};

}  // namespace Dovrakel::Math
