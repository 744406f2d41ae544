#pragma once
// The lattice values of one phase that its profile terms need, filled by the
// phase from its cell at each pre-calculation.
//
// Names used elsewhere for these fields: latticeParameters is
// LatticeParameters, metricTensor and reciprocalMetricTensor are G and GStar,
// profiles is Profiles, laueIndex is LaueIndex, AxisSetting (axisChoice) is
// LatticeSetting, latticeIndex is LatticeIndex.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <Eigen/Core>

#include "language/ProfileList.h"

namespace Dovrakel::Objects::AllCarriers {

class CarrierPhase {
public:
    // a, b, c (Å), α, β, γ (degrees); none before the first cell pre-calculation.
    std::optional<std::array<double, 6>> LatticeParameters;
    // Metric matrices of the direct and of the reciprocal lattice, as the
    // lattice had them at the last filling.
    std::optional<Eigen::Matrix3d> G;
    std::optional<Eigen::Matrix3d> GStar;
    // The phase's profile terms: its very list.
    std::shared_ptr<Objects::Profiles::ProfileList> Profiles;
    std::uint8_t LaueIndex = 0;       // 255 when the cell has no Laue class
    std::uint8_t LatticeSetting = 0;  // monoclinic axis choice, hexagonal setting; 255 for none
    std::uint8_t LatticeIndex = 0;
    // The reflections of the cell at the last pre-calculation: a large phase
    // keeps its drawn profiles compact.
    std::size_t ReflectionCount = 0;

    // The lattice parameter a; NaN without lattice parameters.
    double get_A() const;
};

}  // namespace Dovrakel::Objects::AllCarriers
