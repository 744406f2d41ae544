/*
 * Evaluates the closed formulas behind the direction-dependent broadening: the contrast factor,
 * the fourth-degree invariant of each Laue class and the Wilkens function. InvariantPopa puts the
 * indices and coefficients into a Terms, then picks the polynomial by Laue index and, where a
 * class has several settings, by axis code. The functions keep no state between calls. In the
 * invariants an unknown code or a missing coefficient comes back as NaN, which spreads into
 * whatever is computed from it.
 */
#include "profiles/DislocationMethods.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;
constexpr double Ln2 = 0.6931471805599453;
constexpr double InnerCubic = 0.045270739368361346;  // 32 / (225π)
constexpr double OuterFirst = 1.8108295747344536;    // 256 / (45π)
constexpr double OuterSecond = 0.6316201284733196;   // 11/24 + ln 2 / 4
constexpr double FourThirds = 1.3333333333333333;

// The order is fixed: the values are compared with the phase's LaueIndex, index Amounts, and are
// repeated as the literals 9 and 10 in DislocationBase::IsCubic.
enum Laue : std::uint8_t {
    Minus1 = 0, TwoM, Mmm, FourM, FourMmm, Minus3, Minus3M, SixM, SixMmm, MMinus3, MMinus3M
};

// Each entry is one more than the highest E index its class reads: Triclinic goes up to E(14),
// hence 15. A term added to a polynomial needs its entry changed too.
constexpr std::uint8_t Amounts[] = {15, 9, 6, 5, 4, 5, 4, 3, 3, 2, 2};

// The Miller indices in double precision and the coefficients of one class.
struct Terms {
    double h, k, l;
    std::span<const double> e;

    // A missing coefficient spoils the whole sum, even where its index product is zero, since NaN
    // times 0 is NaN.
    double E(std::size_t i) const { return i < e.size() ? e[i] : NaN; }
    // The two forms differ in the sign of hk and are exchanged by k → −k: (1 1 0) gives 3 here and
    // 1 in SMinus.
    double SPlus() const { return h * h + h * k + k * k; }
    double SMinus() const { return h * h - h * k + k * k; }

    // E0 h⁴ + E1 k⁴ + E2 l⁴ + 2E3 h²k² + 2E4 k²l² + 2E5 h²l²: the part every
    // class up to mmm shares.
    double Orthorhombic() const
    {
        const double h2 = h * h, k2 = k * k, l2 = l * l;
        return E(0) * h2 * h2 + E(1) * k2 * k2 + E(2) * l2 * l2 + 2.0 * E(3) * h2 * k2 + 2.0 * E(4) * k2 * l2 +
               2.0 * E(5) * h2 * l2;
    }
    // E0 S² + 2E1 S l² + E2 l⁴ with S = h² ± hk + k²: the hexagonal part.
    double Hexagonal(double s) const
    {
        const double l2 = l * l;
        return E(0) * s * s + 2.0 * E(1) * s * l2 + E(2) * l2 * l2;
    }
    // E0 (h⁴ + k⁴ + l⁴) + 2E1 (h²k² + h²l² + k²l²): the cubic part.
    double Cubic() const
    {
        const double h2 = h * h, k2 = k * k, l2 = l * l;
        return E(0) * (h2 * h2 + k2 * k2 + l2 * l2) + 2.0 * E(1) * (h2 * k2 + h2 * l2 + k2 * l2);
    }

    // All 15 fourth-degree products of h, k and l occur: the six even ones from Orthorhombic and
    // nine with odd powers. The order of E(6) to E(14) is the order in which the coefficients must
    // be supplied.
    double Triclinic() const
    {
        const double h3 = h * h * h, k3 = k * k * k, l3 = l * l * l;
        return Orthorhombic() + 4.0 * E(6) * h3 * k + 4.0 * E(7) * h3 * l + 4.0 * E(8) * h * k3 +
               4.0 * E(9) * k3 * l + 4.0 * E(10) * h * l3 + 4.0 * E(11) * k * l3 + 4.0 * E(12) * h * h * k * l +
               4.0 * E(13) * h * k * k * l + 4.0 * E(14) * h * k * l * l;
    }

    // The axis code decides which index occurs only in even powers: k for 0, l for 1, h for 2.
    // Reversing the sign of that index leaves the value unchanged.
    double Monoclinic(std::uint8_t axis) const
    {
        switch (axis) {
        case 0: return Orthorhombic() + 4.0 * E(6) * h * h * h * l + 4.0 * E(7) * h * l * l * l + 4.0 * E(8) * h * k * k * l;
        case 1: return Orthorhombic() + 4.0 * E(6) * h * h * h * k + 4.0 * E(7) * h * k * k * k + 4.0 * E(8) * h * k * l * l;
        case 2: return Orthorhombic() + 4.0 * E(6) * k * k * k * l + 4.0 * E(7) * k * l * l * l + 4.0 * E(8) * h * h * k * l;
        default: return NaN;
        }
    }

    double Tetragonal(bool withFourFold) const
    {
        const double h2 = h * h, k2 = k * k, l2 = l * l;
        const double sum = E(0) * (h2 * h2 + k2 * k2) + E(1) * l2 * l2 + 2.0 * E(2) * h2 * k2 + 2.0 * E(3) * (h2 + k2) * l2;
        // The extra term changes sign when h and k are swapped: it adds 24 E(4) for (2 1 l) and
        // takes away as much for (1 2 l).
        return withFourFold ? sum + 4.0 * E(4) * h * k * (h2 - k2) : sum;
    }

    // E0 (h⁴ + k⁴ + l⁴) + 2E1 (h²k² + h²l² + k²l²) plus the terms of the
    // 3-fold axis along the body diagonal of rhombohedral axes.
    double RhombohedralMinus3() const
    {
        const double h3 = h * h * h, k3 = k * k * k, l3 = l * l * l;
        // A cyclic exchange of h, k and l leaves the sum unchanged, while swapping two indices
        // exchanges the products of E(2) and E(3). Minus3M joins both groups under one
        // coefficient.
        return Cubic() + 4.0 * E(2) * (h3 * k + k3 * l + h * l3) + 4.0 * E(3) * (h * k3 + h3 * l + k * l3) +
               4.0 * E(4) * h * k * l * (h + k + l);
    }

    double Minus3(std::uint8_t axis) const
    {
        const double h3 = h * h * h, k3 = k * k * k;
        switch (axis) {
        case 0:
            // The cubic factors keep their value under the 3-fold axis: for (1 0 l), (0 −1 l) and
            // (−1 1 l) the first is 1 each time and the second −1.
            return Hexagonal(SPlus()) + FourThirds * E(3) * l * (h3 + 3.0 * h * h * k - k3) +
                   FourThirds * E(4) * l * (-h3 + 3.0 * h * k * k + k3);
        case 1: return Hexagonal(SMinus()) + 4.0 * E(3) * l * (h3 - 3.0 * h * k * k + k3) + 4.0 * E(4) * h * k * l * (h - k);
        case 2: return RhombohedralMinus3();
        default: return NaN;
        }
    }

    // The −3m sets: the −3m1 groups on γ = 120° axes (0, and 10, 20), the
    // −31m groups on γ = 60° axes (1), the −3m1 groups on γ = 60° axes (21),
    // the −31m groups on γ = 120° axes (11), rhombohedral axes (2, 22).
    double Minus3M(std::uint8_t axis) const
    {
        const double h3 = h * h * h, k3 = k * k * k, l3 = l * l * l;
        switch (axis) {
        case 0:
        case 10:
        case 20:
            // Equals the axis 0 form of Minus3 with E(4) = −E(3), which is why one coefficient
            // fewer is needed.
            return Hexagonal(SPlus()) + FourThirds * E(3) * l * (2.0 * h3 + 3.0 * h * h * k - 3.0 * h * k * k - 2.0 * k3);
        case 1: return Hexagonal(SMinus()) + 4.0 * E(3) * h * k * l * (h - k);
        case 21: return Hexagonal(SMinus()) + 2.0 * E(3) * l * (2.0 * h3 - 3.0 * h * h * k - 3.0 * h * k * k + 2.0 * k3);
        case 11: return Hexagonal(SPlus()) + 4.0 * E(3) * h * k * l * (h + k);
        case 2:
        case 22:
            return Cubic() + 4.0 * E(2) * (h3 * k + h * k3 + h3 * l + h * l3 + k3 * l + k * l3) +
                   4.0 * E(3) * h * k * l * (h + k + l);
        default: return NaN;
        }
    }

    double Hexagonal6(std::uint8_t axis) const
    {
        switch (axis) {
        case 0: return Hexagonal(SPlus());
        case 1: return Hexagonal(SMinus());
        default: return NaN;
        }
    }
};

}  // namespace

// Runs from 0 for (1 0 0) to 1/3 for (1 1 1), as 3 / 9. The indices (0 0 0) give 0 / 0, hence NaN.
// Casting the first factor makes the product a double one, so large indices cannot overflow an
// integer.
double DislocationMethods::DislocationH2(const MillerIndices& hkl)
{
    const double h2 = static_cast<double>(hkl[0]) * hkl[0];
    const double k2 = static_cast<double>(hkl[1]) * hkl[1];
    const double l2 = static_cast<double>(hkl[2]) * hkl[2];
    const double sum = h2 + k2 + l2;
    return (h2 * k2 + l2 * h2 + l2 * k2) / (sum * sum);
}

double DislocationMethods::DislocationC(double aegde, double begde, double ascrew, double bscrew, double fracegde,
                                        double H2)
{
    // With H2 = 1/3, edge values 0.3 and −0.3 give 0.2, screw values 0.6 and −0.9 give 0.3, and a
    // fraction of 0.5 mixes them to 0.25.
    return fracegde * (aegde + begde * H2) + (1.0 - fracegde) * (ascrew + bscrew * H2);
}

// Source: Wilkens, in Fundamental Aspects of Dislocation Theory, NBS Special
// Publication 317, vol. II (1970) 1195–1221 (the function f*(η)); Wilkens,
// phys. stat. sol. (a) 2 (1970) 359–370.
double DislocationMethods::WilkensFunctionSimplified(double eta)
{
    // η has to be positive: 0 gives infinity through the logarithm, a negative value NaN.
    if (eta <= 1.0) return ((eta * eta / 6.0 + 1.75) - Ln2) - std::log(eta) - eta * eta * eta * InnerCubic;
    // The branches nearly meet at η = 1, with about 1.1782 from the inner one and 1.1792 from this
    // one.
    return OuterFirst / eta - 1.0 / (eta * eta) * (0.25 * std::log(eta) + OuterSecond);
}

std::uint8_t DislocationMethods::AmountParameterPopa(std::uint8_t laueIndex)
{
    // For an unknown index, 255 makes VerifyPopaAmount report any ordinary parameter count as a
    // mismatch.
    return laueIndex <= MMinus3M ? Amounts[laueIndex] : 255;
}

double DislocationMethods::InvariantPopa(const MillerIndices& hkl, std::span<const double> coefficients,
                                         std::uint8_t laueIndex, std::uint8_t axisSetting)
{
    // Terms only views the coefficients, so they must outlive the call, which they do as the
    // caller's argument.
    const Terms t{static_cast<double>(hkl[0]), static_cast<double>(hkl[1]), static_cast<double>(hkl[2]), coefficients};
    switch (laueIndex) {
    case Minus1: return t.Triclinic();
    case TwoM: return t.Monoclinic(axisSetting);
    case Mmm: return t.Orthorhombic();
    case FourM: return t.Tetragonal(true);
    case FourMmm: return t.Tetragonal(false);
    case Minus3: return t.Minus3(axisSetting);
    case Minus3M: return t.Minus3M(axisSetting);
    case SixM:
    case SixMmm: return t.Hexagonal6(axisSetting);
    case MMinus3:
    case MMinus3M: return t.Cubic();
    default: return NaN;
    }
}

// This sum and that of DislocationH2Popa are the ones Cubic multiplies by E(0) and 2 E(1).
double DislocationMethods::DislocationH1Popa(const MillerIndices& hkl)
{
    const double h2 = static_cast<double>(hkl[0]) * hkl[0];
    const double k2 = static_cast<double>(hkl[1]) * hkl[1];
    const double l2 = static_cast<double>(hkl[2]) * hkl[2];
    return h2 * h2 + k2 * k2 + l2 * l2;
}

// Unlike DislocationH2 this is not divided by the squared index sum: (2 1 0) gives 4 here and 4 /
// 25 = 0.16 there.
double DislocationMethods::DislocationH2Popa(const MillerIndices& hkl)
{
    const double h2 = static_cast<double>(hkl[0]) * hkl[0];
    const double k2 = static_cast<double>(hkl[1]) * hkl[1];
    const double l2 = static_cast<double>(hkl[2]) * hkl[2];
    return h2 * k2 + l2 * h2 + l2 * k2;
}

}  // namespace Dovrakel::Objects::Profiles
