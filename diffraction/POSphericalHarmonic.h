#pragma once
// POSPHERICALHARMONIC cs…: preferred orientation as an expansion in the
// spherical harmonics the phase's Laue class allows,
//   PO(hkl) = k · Σ c_i · Y_i(θ, φ) [· P_l_i(cos ω)],
// c_0 = 1 for the constant term and c_1 … c_N the written coefficients; the
// number of coefficients selects the order. ω is the optional specimen angle.

#include <cstdint>
#include <optional>
#include <vector>

#include "diffraction/PreferredOrientation.h"

namespace Dovrakel::Objects::Diffraction {

class POSphericalHarmonic final : public PreferredOrientationBase {
public:
    enum PropertyIndex : std::int32_t { KProperty = 0, SpecimenAngleProperty = 1 };

    std::optional<std::vector<double>> Coefficients;  // 1 then the N values; none before the first pre-calculation
    double SpecimenAngle = 0.0;                       // degrees; NaN: evaluated per reflection
    std::optional<std::uint8_t> LaueCode;             // the Laue class last given
    std::uint8_t AxisChoice = 0;

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    const std::vector<BoundEntry>* PropertyMax() const override;

    Node* get_nK() const override;
    std::int32_t get_KIndex() const override { return 0; }
    void PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection) override;
    void CalculeYc() override;
    double CalculeIntensity(const CarrierToCalcule* data, const CarrierPhase* phase,
                            const CarrierReflection* reflection) const override;
    // One surface, k times the expansion at every direction, described
    // "Spherical Harmonic PO "<Laue>" order n"; none (with the k error) for a
    // k that is not above 0.
    std::vector<Results::Results3DData> GetResults3DData(const CarrierToCalcule* data, const Eigen::Matrix3d& G,
                                                         const Eigen::Matrix3d& GStar, std::uint8_t lattice,
                                                         std::uint8_t axis, std::uint8_t laue) override;

    // Stores the phase's symmetry in the harmonic set and builds its index
    // list; 4120 without a Laue class. Rebuilt at every call, so that a wrong
    // coefficient count is reported on every run.
    void SetSymmetry(std::optional<std::uint8_t> laueCode, std::uint8_t latticeIndex, std::uint8_t axisChoice);
    // Builds the index list for N + 1 terms; 1132 when N fits no order.
    void processSHParameters();

private:
    // Records the error of a k that is not above 0.
    void KError(double k) const;
    std::size_t CountCoefficients() const;
    Node* Coefficient(std::size_t index) const;
    Node* PropertyNode(PropertyIndex index) const;
};

}  // namespace Dovrakel::Objects::Diffraction
