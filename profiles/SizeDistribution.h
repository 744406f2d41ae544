#pragma once
// SIZEDISTRIBUTION: broadening by a distribution of crystallite sizes D
// (ångström) of one shape. For every Fourier variable L the term gives the
// size coefficient A(L) of the population: a polynomial of the shape (whose
// coefficients follow the reflection's direction) weighted by the partial
// moments of a lognormal, gamma or York distribution. Real, symmetric,
// Fourier space only.

#include <array>
#include <atomic>
#include <limits>
#include <utility>

#include <Eigen/Dense>

#include "language/math/SHJarvinen.h"
#include "language/results/Results3DData.h"
#include "profiles/FourierSpaceTerm.h"
#include "profiles/VoigtianMStructBase.h"

namespace Dovrakel::Objects::Profiles {

class SizeDistribution final : public FourierSpaceTerm, public I3DImage {
public:
    enum ParameterIndex : std::int32_t { Mu = 0, Sigma = 1 };
    enum PropertyIndex : std::int32_t { ShapeProperty = 0, DistributionTypeProperty = 1, MeanStandardDeviationProperty = 2 };

    // The distribution's own pair: lognormal μ and σ of ln D, gamma mean size
    // m and shape k, York size m and exponent k.
    double DistributionA = 0.0;
    double DistributionB = 0.0;
    // Lognormal only: W_i = 0.5 · E[D^(3−i)] / E[D³].
    std::array<double, 4> LogMomentWeights{0.0, 0.0, 0.0, 0.0};
    // The size a spherical term reports (mu's cached value); NaN for other
    // shapes. Written by every peak with the same value, hence atomic.
    mutable std::atomic<double> MeanSize{std::numeric_limits<double>::quiet_NaN()};

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<ValueEntry>* PropertyPossibilities() const override;

    // The base's flags; a shape other than the sphere depends on the reflection's direction.
    void AfterProcess() override;
    // The base's pre-calculation, then the distribution pair and the moment
    // weights. York from a mean and a deviation needs sigma below mu (2220).
    void PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection) override;

    bool get_IsSymmetric() const override { return true; }

    // Never sampled in real space.
    void CalculeYc(const CarrierExperimental& experimental, const CarrierPhase* phase,
                   const CarrierReflection* reflection, ProfileInfo& info, const DrawnExtent*) const override;
    using ProfileBase::CalculeYc;
    // The shape coefficients c0 … c4 of the reflection into ExtraValues.
    void PreCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                        const CarrierReflection* reflection, ProfileInfo& info) const override;
    // A(L) + 0i for L ≥ 0; NaN when the run is cancelled.
    Complex CalculeProfileFT(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, const ProfileInfo& info, double L) const override;

    // The mean size of a spherical term with its uncertainty, (NaN, NaN) for other shapes.
    std::pair<double, double> GetSize() const;
    // The surface of the mean real size, for a sphere or a cube (none for the
    // other shapes), with the phase's lattice matrix and codes.
    std::vector<Results::Results3DData> GetResults3DData(const Math::CarrierToCalcule* context,
                                                         const Eigen::Matrix3d& m1, const Eigen::Matrix3d& m2,
                                                         std::uint8_t lattice, std::uint8_t axis,
                                                         std::uint8_t laue) override;
    // The harmonic set handed to the surface records: made at the first surface.
    std::shared_ptr<Math::SHJarvinen> Harmonics;

    EnumeratorProperty get_Shape() const;
    EnumeratorProperty get_Type() const;
    bool get_MeanStandardDeviation() const;

    // c0 … c4 of a shape for the indices: the common volume of a crystallite
    // and its copy shifted by L along the normal is c0 + c1·x + c2·x² + c3·x³
    // with x = L/D, zero at the longest column x = 1/c4.
    static std::array<double, 5> ShapeCoefficients(EnumeratorProperty shape, const std::array<std::int32_t, 3>& hkl);
    // A(L) for a distribution, its pair, the lognormal weights and the coefficients.
    static double SizeCoefficient(EnumeratorProperty type, double a, double b, const std::array<double, 4>& weights,
                                  const double* c, double L);

private:
    // The mean size of the distribution with the uncertainty of mu when mu
    // and sigma are the mean and the deviation; NaN without parameters.
    std::pair<double, double> MeanOfDistribution() const;
};

}  // namespace Dovrakel::Objects::Profiles
