// The preferred-orientation models as surfaces for the results: each model's
// correction as a function of a direction (polar angle θ, azimuth φ) in the
// cell's Cartesian frame, and the combination of several models into the one
// factor that enters the intensities.
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "diffraction/POSphericalHarmonic.h"
#include "diffraction/PreferredOrientation.h"
#include "foundation/NumberFormat.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "language/objects/PropertyDecimal.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

constexpr const char* Title = "Preferred Orientation";

// x rounded to 13 decimal places, a tie to the even neighbour.
double Round13(double x) { return std::nearbyint(x * 1e13) / 1e13; }

}  // namespace

// ---------------------------------------------------------------- axial models

double MarchDollase::Equation(double cosine, double tau) const
{
    return Math::DiffractionMethods::MarchDollaseEquation(cosine, tau);
}

// Normalised over the sphere, as the intensities take it.
double Ellipsoidal::Equation(double cosine, double tau) const
{
    return Math::DiffractionMethods::EllipsoidalEquation(cosine, tau) /
           Math::DiffractionMethods::EllipsoidalSphereMean(tau);
}

// Builds one surface whose value depends on the angle between the viewed direction and the model's
// axis. The axis is first turned into a Cartesian unit vector, so that each later evaluation needs
// no cell geometry. Throws when the model has no direction.
std::vector<Results::Results3DData> AxialPreferredOrientation::GetResults3DData(const CarrierToCalcule* data,
                                                                                const Eigen::Matrix3d& G,
                                                                                const Eigen::Matrix3d& GStar,
                                                                                std::uint8_t lattice,
                                                                                std::uint8_t axis, std::uint8_t laue)
{
    // An existing harmonic set keeps the symmetry it was given; the arguments fill in only a new
    // one. The angle calculation below receives lattice and axis directly in either case.
    if (!HarmonicSet) {
        HarmonicSet = std::make_shared<Math::SHJarvinen>();
        HarmonicSet->LaueIndex = laue;
        HarmonicSet->LatticeIndex = lattice;
        HarmonicSet->AxisChoice = axis;
    }
    const auto direction = get_Direction();
    if (!direction) throw std::invalid_argument("hkl must be an array of three integers.");
    const std::array<int, 3> uvw{(*direction)[0], (*direction)[1], (*direction)[2]};
    const auto [cosine, azimuth] = HarmonicSet->CalculeSphericalAngles(uvw, G, GStar, lattice, axis, std::nan(""));
    // Rounding drops the last digits of the arc cosine: a cosine of 0 gives 1.5707963267948966,
    // which becomes 1.5707963267949.
    const double polar = Round13(std::acos(cosine));
    const std::array<double, 3> d0{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                                   std::cos(polar)};

    // The function holds the model and the carrier by pointer, so both must outlive the record. It
    // also reads K and Tau anew at each evaluation, so a surface drawn after a change shows the
    // new values, while the caption keeps the old ones.
    Results::Results3DData record(
        [this, data, d0](double theta, double phi) { return SphericalFunction(data, theta, phi, d0); });
    record.Title = Title;
    record.Kind = 0;
    record.Caption = std::string(ModelName()) + " PO [" + std::to_string(uvw[0]) + " " + std::to_string(uvw[1]) +
                     " " + std::to_string(uvw[2]) + "] tau=" + Plinthos::Numbers::Format(Tau, "G3") +
                     " k=" + Plinthos::Numbers::Format(K, "G3");
    record.SetLatticeInfo(Results::Results3DData::ToMatrix(G), lattice, axis, HarmonicSet);
    std::vector<Results::Results3DData> records;
    records.push_back(std::move(record));
    return records;
}

// Turns both directions into vectors and passes the cosine between them to the model's equation.
// For an axis along the pole, d0 = (0, 0, 1), a polar angle of 60 degrees gives a cosine of 0.5.
double AxialPreferredOrientation::SphericalFunction(const CarrierToCalcule* data, double polar, double azimuth,
                                                    const std::array<double, 3>& d0) const
{
    const std::array<double, 3> v{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                                  std::cos(polar)};
    const double dot = v[0] * d0[0] + v[1] * d0[1] + v[2] * d0[2];
    // Both vectors have unit length up to rounding; dividing by their norms takes that rounding
    // out of the cosine.
    const double norms = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) *
                         std::sqrt(d0[0] * d0[0] + d0[1] * d0[1] + d0[2] * d0[2]);
    double tau = Tau;
    // A NaN tau is evaluated from parameter 1 with no reflection, since a surface has only a
    // direction to offer. The member is left alone, so the intensities can still evaluate tau per
    // reflection.
    if (std::isnan(tau)) {
        Node* node = DecimalParameter(1);
        tau = node != nullptr ? node->GetValue(data, nullptr, nullptr) : tau;
    }
    return K * Equation(dot / norms, tau);
}

// ---------------------------------------------------------------- spherical harmonics

std::vector<Results::Results3DData> POSphericalHarmonic::GetResults3DData(const CarrierToCalcule* data,
                                                                          const Eigen::Matrix3d& G,
                                                                          const Eigen::Matrix3d&,
                                                                          std::uint8_t lattice, std::uint8_t axis,
                                                                          std::uint8_t laue)
{
    // The angle found here is stored in the member, so CalculeIntensity uses that number too until
    // PreCalcule sets the angle again.
    if (std::isnan(SpecimenAngle)) {
        Node* angle = PropertyNode(SpecimenAngleProperty);
        SpecimenAngle = angle != nullptr ? angle->GetValue(data, nullptr, nullptr) : SpecimenAngle;
    }
    double k = K;
    if (std::isnan(k) && get_nK() != nullptr) k = get_nK()->GetValue(data, nullptr, nullptr);
    // The comparison is written so that a NaN k fails it as well. No surface is returned then, and
    // POSurfaces simply has one record fewer to combine.
    if (std::isnan(k) || !(k > 0.0)) {
        KError(k);
        return {};
    }
    if (!HarmonicSet) HarmonicSet = std::make_shared<Math::SHJarvinen>();
    // Before any pre-calculation the expansion is its constant term alone.
    const std::vector<double> coefficients = Coefficients.value_or(std::vector<double>{1.0});
    // Unlike the axial surfaces, this one captures copies of k, the coefficients and the angle, so
    // later changes to them do not reach it and it does not need this object. The harmonic set is
    // shared: giving the set another symmetry would change the surface.
    const std::shared_ptr<Math::SHJarvinen> set = HarmonicSet;
    const double omega = SpecimenAngle;
    Results::Results3DData record([k, coefficients, set, omega](double theta, double phi) {
        return k * set->CalculeSHFromAngles(coefficients, std::cos(theta), phi, omega);
    });
    record.Title = Title;
    record.Kind = 0;
    const auto symbol = Math::DiffractionMethods::GetLaueString(laue);
    record.Caption = "Spherical Harmonic PO \"" + std::string(symbol.value_or("")) + "\" order " +
                     std::to_string(static_cast<int>(set->Order));
    record.SetLatticeInfo(Results::Results3DData::ToMatrix(G), lattice, axis, set);
    std::vector<Results::Results3DData> records;
    records.push_back(std::move(record));
    return records;
}

// ---------------------------------------------------------------- the phase's surfaces

std::vector<Results::Results3DData> POSurfaces(const std::optional<PreferredOrientationBase::POList>& list,
                                               const CarrierToCalcule* data, const Eigen::Matrix3d& G,
                                               const Eigen::Matrix3d& GStar, std::uint8_t lattice, std::uint8_t axis,
                                               std::uint8_t laue)
{
    // Collects the surfaces of the models, skipping null entries. No surface gives an empty
    // result, a single one is returned unchanged with its own caption, and two or more are
    // replaced by one combined surface.
    std::vector<Results::Results3DData> records;
    if (!list) return records;
    for (const auto& model : *list) {
        if (!model) continue;
        for (Results::Results3DData& record : model->GetResults3DData(data, G, GStar, lattice, axis, laue))
            records.push_back(std::move(record));
    }
    if (records.size() <= 1) return records;

    // The factor the intensities receive: every surface already holds its
    // model's fraction, and the untextured rest counts while the fractions
    // sum to at most 1.
    std::vector<Results::Results3DData::SphericalFunction> parts;
    // The functions are taken out of the records here because the records are cleared before the
    // combined one is stored.
    for (const Results::Results3DData& record : records) parts.push_back(record.Function());
    // The function gets its own copy of the list, so it does not depend on the caller's. It still
    // reads K from the models at each evaluation, so the weights follow later changes.
    const PreferredOrientationBase::POList models = *list;
    Results::Results3DData combined([parts, models](double theta, double phi) {
        double total = 0.0;
        for (const auto& model : models)
            if (model) total += model->K;
        double sum = 0.0;
        for (const auto& f : parts) sum += f(theta, phi);
        // Both branches give 1 where each model's own factor is 1. With K of 0.3 and 0.5 the total
        // is 0.8, and 0.8 + 0.2 = 1. With K of 1 and 1.5 the total is 2.5, and 2.5 / 2.5 = 1.
        return total <= 1.0 ? sum + (1.0 - total) : sum / total;
    });
    combined.Title = Title;
    combined.Caption = "Overal result of Preferred Orientation";
    combined.Kind = 0;
    records.clear();
    records.push_back(std::move(combined));
    return records;
}

}  // namespace Dovrakel::Objects::Diffraction
