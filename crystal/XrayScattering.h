#pragma once
// The compiled-in X-ray form-factor table: one row of five-Gaussian coefficients
// per scattering species (neutral atom or ion), found by its key alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Dovrakel::Objects::Atoms {

// One species: f0(s) = C + sum over i of A[i] exp(-B[i] s^2), s = sin(theta)/lambda in
// 1/angstrom, f0 in electrons. Coefficients are used as stored, negative ones included
// (a negative exponent makes its term grow with s). A plain value, copied wherever it
// is handed on; Key views the table's own text, which lives for the whole process.
struct XrayScatteringInfo {
    std::string_view Key;       // upper case: "FE", "HISO", "FE3+", "O2-"
    std::array<double, 5> A{};  // amplitudes, electrons
    std::array<double, 5> B{};  // exponents, square angstrom
    double C = 0.0;             // constant, electrons
    std::int16_t Z = 0;         // atomic number of the key's element
    std::int16_t Charge = 0;    // signed ionic charge, 0 for neutral rows

    friend constexpr bool operator==(const XrayScatteringInfo&, const XrayScatteringInfo&) = default;
};

class XrayScattering {
public:
    XrayScattering() = delete;

    static constexpr std::size_t Count = 210;

    // The rows in their fixed order: "H", "HISO", the neutral atoms HE to CF by atomic
    // number, then the ions by atomic number and charge magnitude. Constant-initialised,
    // so complete before any thread reads it; rows are taken by position only.
    static const std::array<XrayScatteringInfo, Count>& XrayScatteringInfos();
};

}  // namespace Dovrakel::Objects::Atoms
