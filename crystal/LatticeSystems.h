#pragma once
// The seven lattice systems: which cell parameters are free, closed forms of
// d and of the volume, the enumeration region of the reflections and the Laue
// equivalents of a triple.

#include "crystal/LatticeBase.h"

namespace Dovrakel::Objects::Crystallography {

#define DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Name)                                                               \
public:                                                                                                    \
    using LatticeBase::LatticeBase;                                                                        \
    using LatticeBase::CalculeD;                                                                           \
    std::string_view ClassName() const override { return #Name; }                                         \
    void CalculeLatticeParameters() override;                                                              \
    void CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,         \
                               bool everyTriple = false) override;                                         \
    FamilyList LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const override; \
    void CalculeMaxOrdem(double dMin);

// a; b = c = a, right angles.
class Cubic final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Cubic)
    std::int32_t TotalParameters() const override { return 1; }
    double CalculeD(const HKLTriple& hkl) const override;
    void CalculeVolume() override;
};

// a, c; γ = 120°.
class Hexagonal final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Hexagonal)
    std::int32_t TotalParameters() const override { return 2; }
    double Gamma() const override { return std::isnan(gamma) ? 120.0 : gamma; }
    double CalculeD(const HKLTriple& hkl) const override;
    void CalculeVolume() override;
};

// a, c.
class Tetragonal final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Tetragonal)
    std::int32_t TotalParameters() const override { return 2; }
    double CalculeD(const HKLTriple& hkl) const override;
    void CalculeVolume() override;
};

// a, α on rhombohedral axes; β = γ = α.
class Rhombohedral final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Rhombohedral)
    std::int32_t TotalParameters() const override { return 2; }
    std::size_t FirstAngleParameter() const override { return 1; }
    double CalculeD(const HKLTriple& hkl) const override;
    void CalculeVolume() override;
};

// a, b, c.
class Orthorhombic final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Orthorhombic)
    std::int32_t TotalParameters() const override { return 3; }
    double CalculeD(const HKLTriple& hkl) const override;
    void CalculeVolume() override;
};

// a, b, c and the unique angle of the axis choice (0: β, 1: γ, 2: α).
class Monoclinic final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Monoclinic)
    std::int32_t TotalParameters() const override { return 4; }
};

// a, b, c, α, β, γ.
class Triclinic final : public LatticeBase {
    DOVRAKEL_LATTICE_SYSTEM_MEMBERS(Triclinic)
};

#undef DOVRAKEL_LATTICE_SYSTEM_MEMBERS

}  // namespace Dovrakel::Objects::Crystallography
