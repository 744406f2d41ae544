#pragma once
// Differences of the modified Bessel and modified Struve functions, I0 − L0 and I1 − L1,
// computed from their integral form so that no digits are lost at large arguments.

namespace Dovrakel::Math {

class StruveDifference {
public:
    StruveDifference() = delete;

    // M0(x) = I0(x) − L0(x) = (2/π) ∫₀^{π/2} exp(−x sin φ) dφ.
    static double I0MinusL0(double x);

    // M1(x) = I1(x) − L1(x) = (2x/π) ∫₀^{π/2} exp(−x sin φ) cos²φ dφ.
    static double I1MinusL1(double x);
};

} // namespace Dovrakel::Math
