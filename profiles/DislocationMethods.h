#pragma once
// Formulas of the dislocation and anisotropic-strain terms: the cubic
// contrast invariant H², the edge/screw contrast mixture, the Wilkens
// function of the dislocation transform, and the fourth-order invariants
// in the Miller indices (one coefficient per invariant the Laue class
// allows) that give the contrast factor for phases of any symmetry.
//
// Laue index: 0 "-1", 1 "2/m", 2 "mmm", 3 "4/m", 4 "4/mmm", 5 "-3",
// 6 "-3m", 7 "6/m", 8 "6/mmm", 9 "m-3", 10 "m-3m"; anything above 10 is a
// phase without a Laue class. The axis code is the lattice's: for 2/m the
// unique axis (0 b, 1 c, 2 a); for the trigonal and hexagonal classes 0 for
// axes with γ = 120°, 1 for γ = 60°, 2 for rhombohedral axes; for −3m also
// 11 (the −31m groups, γ = 120°) and 21 (the −3m1 groups, γ = 60°), besides
// the codes 10, 20, 22 that stand for 0, 0 and 2.

#include <array>
#include <cstdint>
#include <span>

namespace Dovrakel::Objects::Profiles {

using MillerIndices = std::array<std::int32_t, 3>;

class DislocationMethods {
public:
    DislocationMethods() = delete;

    // (h²k² + l²h² + l²k²) / (h² + k² + l²)²; NaN for 000.
    static double DislocationH2(const MillerIndices& hkl);
    // fracegde · (aegde + begde · H2) + (1 − fracegde) · (ascrew + bscrew · H2).
    static double DislocationC(double aegde, double begde, double ascrew, double bscrew, double fracegde, double H2);
    // The Wilkens function f(η), η = L / Re: the inner form up to η = 1, the
    // outer form above it and for a NaN η.
    static double WilkensFunctionSimplified(double eta);

    // The number of invariant coefficients of a Laue class; 255 without a class.
    static std::uint8_t AmountParameterPopa(std::uint8_t laueIndex);
    // Σ Eᵢ · invariantᵢ(hkl) for the class and axis code; reads only the
    // coefficients the class uses (a missing one counts as NaN). NaN for an
    // index above 10 and for an axis code the class does not know.
    static double InvariantPopa(const MillerIndices& hkl, std::span<const double> coefficients,
                                std::uint8_t laueIndex, std::uint8_t axisSetting);
    // h⁴ + k⁴ + l⁴.
    static double DislocationH1Popa(const MillerIndices& hkl);
    // h²k² + l²h² + l²k².
    static double DislocationH2Popa(const MillerIndices& hkl);
};

}  // namespace Dovrakel::Objects::Profiles
