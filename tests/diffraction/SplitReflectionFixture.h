#pragma once
// The (1 1 1) reflection of a cubic cell (a = 4 Å, m-3m) with its four Laue
// equivalents, and that cell's phase carrier: with a FAULT term among the
// profiles the reflection splits into sub-reflections.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "crystal/ReflectionHKL.h"
#include "language/CarrierPhase.h"

namespace DiffractionTest {

inline std::shared_ptr<Dovrakel::Objects::Crystallography::ReflectionHKL> CubicReflection111()
{
    auto record = std::make_shared<Dovrakel::Objects::Crystallography::ReflectionHKL>();
    record->ownHKL = {1, 1, 1};
    record->D = 4.0 / std::sqrt(3.0);
    record->F2 = 1.0;
    record->computedMultiplicity = 8;
    record->Equivalents = std::make_shared<const std::vector<std::array<std::int32_t, 3>>>(
        std::vector<std::array<std::int32_t, 3>>{{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}});
    return record;
}

inline Dovrakel::Objects::AllCarriers::CarrierPhase CubicPhase()
{
    Dovrakel::Objects::AllCarriers::CarrierPhase carrier;
    carrier.LaueIndex = 10;  // m-3m
    carrier.LatticeParameters = std::array<double, 6>{4, 4, 4, 90, 90, 90};
    return carrier;
}

}  // namespace DiffractionTest
