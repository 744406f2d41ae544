#pragma once
// Preferred orientation of a phase: crystallites that are not randomly
// oriented change the relative intensities of the reflections. A phase holds
// any number of models; each gives, per reflection, its value already
// multiplied by its fraction k, and the phase combines them into one factor:
//   Σ k·P + (1 − Σ k)   while Σ k ≤ 1 (the rest of the powder is random),
//   Σ k·P / Σ k         otherwise.
// MARCHDOLLASE and ELLIPSOIDAL act through the angle between the reflection
// normal and one direction [u v w]; their value is the mean over the
// reflection's family of equivalents of the cosines the phase measured.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "language/math/SHJarvinen.h"
#include "language/objects/ObjectBase.h"
#include "language/results/Results3DData.h"

namespace Dovrakel::Math::Nodes {
class Node;
}
namespace Dovrakel::Objects::AllCarriers {
class CarrierPhase;
}

namespace Dovrakel::Objects::Diffraction {

using Math::CarrierReflection;
using Math::CarrierToCalcule;
using Math::Nodes::Node;
using Objects::AllCarriers::CarrierPhase;

class PreferredOrientationBase : public ObjectBase {
public:
    using POList = std::vector<std::shared_ptr<PreferredOrientationBase>>;

    // The harmonic set of the model's surface; a spherical-harmonic model has one from its creation.
    std::shared_ptr<Math::SHJarvinen> HarmonicSet;
    Node* nK = nullptr;  // never set here: every model answers get_nK itself
    double K = 0.0;      // the fraction, set by every pre-calculation

    std::int32_t TerminalLevel() const override { return 4; }
    // Pre-calculates parameters and properties, then evaluates K (1 without a fraction node).
    void PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection) override;

    virtual Node* get_nK() const { return nK; }
    // The position of the parameter whose uncertainty is the fraction's.
    virtual std::int32_t get_KIndex() const;
    // The model's value for the reflection, already multiplied by K. Runs for
    // many reflections at once: it only reads the model and the carriers.
    virtual double CalculeIntensity(const CarrierToCalcule* data, const CarrierPhase* phase,
                                    const CarrierReflection* reflection) const;

    // The uncertainty of the model's contribution and that of its fraction
    // (NaN, NaN without parameters). Shifts and restores the model's nodes:
    // one thread only.
    std::pair<double, double> CalculeEsd(const CarrierToCalcule* data, const CarrierPhase* phase,
                                         const CarrierReflection* reflection);

    // The model's correction as a surface over the directions of the cell's
    // Cartesian frame, for the results: one record, or none when the model
    // cannot give one. G and GStar are the cell's direct and reciprocal
    // metric, the three codes its lattice system, axis choice and Laue class.
    // The record's function reads the live model.
    virtual std::vector<Results::Results3DData> GetResults3DData(const CarrierToCalcule* data,
                                                                 const Eigen::Matrix3d& G,
                                                                 const Eigen::Matrix3d& GStar, std::uint8_t lattice,
                                                                 std::uint8_t axis, std::uint8_t laue) = 0;

    // Makes or reuses the model of a phase's child record: the counter counts
    // the models of the current block, the object at that position is reused
    // when of the same class and replaced otherwise. False, with the counter
    // unchanged, when the record names no model.
    static bool ProcessPOrientation(const Dovrakel::ObjectFields& record, std::optional<POList>& list,
                                    std::int32_t& count);
};

// The two models symmetric about one direction; they differ only in the
// function of c = cos φ.
class AxialPreferredOrientation : public PreferredOrientationBase {
public:
    double Tau = 0.0;  // tau of the last pre-calculation; NaN when it depends on the reflection

    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<ValueEntry>* ParameterPossibilities() const override;
    const ParameterTable<DependenceEntry>* ParameterDependences() const override;

    // [u v w]; none before a valid direction was processed.
    std::optional<std::array<std::int32_t, 3>> get_Direction() const;
    Node* get_nK() const override;
    std::int32_t get_KIndex() const override { return 2; }
    // [0 0 0] is no direction: the angle to it is not defined (2500).
    void VerifyProcess() override;
    void PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection) override;
    void VerifyPreCalcule() override {}
    void CalculeYc() override;
    double CalculeIntensity(const CarrierToCalcule* data, const CarrierPhase* phase,
                            const CarrierReflection* reflection) const override;
    // The reflection's cosines to the direction; null when it has none.
    static const std::vector<double>* GetCosPhis(const std::array<std::int32_t, 3>& direction,
                                                 const CarrierReflection* reflection);

    // One surface: K times the model's function of the angle to the
    // direction, described "<model> PO [u v w] tau=… k=…".
    std::vector<Results::Results3DData> GetResults3DData(const CarrierToCalcule* data, const Eigen::Matrix3d& G,
                                                         const Eigen::Matrix3d& GStar, std::uint8_t lattice,
                                                         std::uint8_t axis, std::uint8_t laue) override;
    // The surface's value at (θ, φ) in radians; d0 is the unit vector of the direction.
    double SphericalFunction(const CarrierToCalcule* data, double polar, double azimuth,
                             const std::array<double, 3>& d0) const;

protected:
    // The mean of the model's function over the cosines.
    virtual double Mean(const std::vector<double>& cosines, double tau) const = 0;
    // The model's function of one cosine.
    virtual double Equation(double cosine, double tau) const = 0;
    // The model's name at the head of its surface's description.
    virtual const char* ModelName() const = 0;

private:
    Node* DecimalParameter(std::size_t index) const;
};

class MarchDollase final : public AxialPreferredOrientation {
protected:
    double Mean(const std::vector<double>& cosines, double tau) const override;
    double Equation(double cosine, double tau) const override;
    const char* ModelName() const override { return "March-Dollase"; }
};

class Ellipsoidal final : public AxialPreferredOrientation {
protected:
    double Mean(const std::vector<double>& cosines, double tau) const override;
    double Equation(double cosine, double tau) const override;
    const char* ModelName() const override { return "Ellipsoidal"; }
};

// The directions the axial models need, in list order, each once.
std::vector<std::array<std::int32_t, 3>> DirectionsOfModels(
    const std::optional<PreferredOrientationBase::POList>& list);

// The combined factor of one reflection; T is the sum of the models' K. 1
// for a reflection without indices or a phase without models.
double CalculatePOToReflection(const std::optional<PreferredOrientationBase::POList>& list, double T,
                               const CarrierToCalcule* data, const CarrierPhase* phase,
                               const CarrierReflection* reflection);

// The factor's uncertainty: a central difference of the combined factor over
// each refined parameter of every model, added in quadrature; T is
// recomputed from the shifted fractions. 0 without models.
double CalculePOEsd(const std::optional<PreferredOrientationBase::POList>& list, const CarrierToCalcule* data,
                    const CarrierPhase* phase, const CarrierReflection* reflection);

// The preferred-orientation surfaces of a phase: the record of its one model,
// or, with several, one record of the combined factor at every direction
// (Σ f + (1 − T) while T ≤ 1, else Σ f / T, T the sum of the fractions read
// at each evaluation). None without models.
std::vector<Results::Results3DData> POSurfaces(const std::optional<PreferredOrientationBase::POList>& list,
                                               const CarrierToCalcule* data, const Eigen::Matrix3d& G,
                                               const Eigen::Matrix3d& GStar, std::uint8_t lattice, std::uint8_t axis,
                                               std::uint8_t laue);

}  // namespace Dovrakel::Objects::Diffraction
