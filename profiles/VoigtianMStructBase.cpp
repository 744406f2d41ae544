/*
 * Turns a size or a strain into the width of a peak. CalculeH gathers the term's values in a
 * Quantities, lets CalculeMStructureShape work on the record, and converts the apparent value in
 * ExtraValues[0] to an integral breadth, then to H and its two partial widths. PreCalcule caches
 * the values that PeakQuantities reuses when they need no peak; otherwise they are evaluated for
 * each reflection. MStructureMean merges the records of several terms, weighted by the K in
 * ExtraValues[1], and sends the result through the same conversion.
 */
#include "profiles/VoigtianMStructBase.h"

#include <cmath>
#include <numbers>

#include "foundation/NumberFormat.h"
#include "language/CarrierExperimental.h"
#include "language/math/DiffractionMethods.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using EP = Enumerators::EnumeratorProperty;
using Math::DiffractionMethods;

// √(π ln 2): the ratio of the FWHM factors of a Gaussian and a Lorentzian of one integral breadth.
constexpr double HeightRatio = 1.475664626635606;

// These shapes are described by a Width or a Tau besides the main value; CalculeTauAndWidth leaves
// both alone for every other shape.
bool IsAnisotropic(EP shape) { return shape == EP::Ellipsoidal || shape == EP::MarchDollase || shape == EP::Cylinder; }

// H from the integral breadth β (radians 2θ), linear in η between the
// Gaussian and the Lorentzian relation, and its split.
void WidthsFromBreadth(ProfileInfo& info, double beta)
{
    // Eta must be in the record before this call, as it sets both the factor of H and the split.
    const double eta = info.Eta;
    // A Lorentzian has H = 2β/π and a Gaussian HeightRatio times that. For β = 0.01 rad = 0.573°,
    // η = 1 gives H = 0.365°, η = 0 gives 0.538° and η = 0.5 gives 0.452°.
    info.H = (eta + (1.0 - eta) * HeightRatio) * 2.0 * (beta * BellLaws::RadToDeg) / std::numbers::pi;
    if (info.ShapeValues.size() != 2) info.ShapeValues.assign(2, 0.0);
    const std::array<double, 2> widths = psVoigtBase::SplitWidths(info.H, eta);
    info.ShapeValues[0] = widths[0];
    info.ShapeValues[1] = widths[1];
}

// NaN in H and both partial widths carries through later arithmetic, so a peak without a usable
// width can't pass for one with a width.
void NoWidth(ProfileInfo& info)
{
    info.H = Plinthos::NaN;
    info.ShapeValues.assign(2, Plinthos::NaN);
}

// Zero is accepted here; VerifyApparent is the check that asks for more than zero.
bool NaNOrNegative(double value) { return std::isnan(value) || value < 0.0; }

}  // namespace

// ---------------------------------------------------------------- syntax

const SignatureTable* VoigtianMStructBase::ParametersType() const
{
    // The optional third parameter is the weight K, which PeakQuantities takes as 1 when it is
    // absent.
    static const SignatureTable table{std::vector<PropertyType>(2, PropertyType::Decimal),
                                      std::vector<PropertyType>(3, PropertyType::Decimal)};
    return &table;
}

const ParameterTable<BoundEntry>* VoigtianMStructBase::ParameterMin() const
{
    // Each entry holds the limit, the parameter index and a flag. Eta (index 1) has the flag true,
    // in line with the inclusive range that CalculeH checks; the main value and K have it false.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, true}},
        std::vector<BoundEntry>{{0.0, 0, false}, {0.0, 1, true}, {0.0, 2, false}}};
    return &table;
}

const ParameterTable<BoundEntry>* VoigtianMStructBase::ParameterMax() const
{
    // Only Eta has an upper limit, in both forms.
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{1.0, 1, true}},
                                                  std::vector<BoundEntry>{{1.0, 1, true}}};
    return &table;
}

// ---------------------------------------------------------------- properties

Math::Nodes::Node* VoigtianMStructBase::PropertyNode(std::size_t index) const
{
    // A short property list, an empty slot and a property of another type all give nullptr, so
    // callers need only one test.
    if (index >= Properties.size()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(Properties[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

Math::Nodes::Node* VoigtianMStructBase::ParameterNode(std::size_t index) const
{
    if (!Parameters || index >= Parameters->size()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

// A default value doesn't count as given, so VerifyProcess complains only about what was
// explicitly set.
bool VoigtianMStructBase::IsGiven(std::size_t index) const
{
    if (index >= Properties.size() || !Properties[index]) return false;
    const PropertyBase& property = *Properties[index];
    return !property.IsNull() && !property.IsDefault();
}

double VoigtianMStructBase::PropertyValue(std::size_t index, const Math::CarrierToCalcule* data,
                                          const CarrierReflection* reflection) const
{
    Math::Nodes::Node* node = PropertyNode(index);
    // NaN stands for "no such property", which the later tests tell apart from a real 0.
    return node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
}

Enumerators::EnumeratorProperty VoigtianMStructBase::get_Shape() const
{
    // A missing, null or None shape falls back to the sphere, so callers always have a shape to
    // work with.
    if (ShapeProperty >= Properties.size()) return EP::Sphere;
    const auto* shape = dynamic_cast<const PropertyEnumerator*>(Properties[ShapeProperty].get());
    if (shape == nullptr || shape->IsNull()) return EP::Sphere;
    const EP value = shape->get_Value();
    return value == EP::None || value == EP::Null ? EP::Sphere : value;
}

bool VoigtianMStructBase::get_IsAnis() const { return IsAnisotropic(get_Shape()); }

bool VoigtianMStructBase::get_CanCalculateBefore() const
{
    // Without parameters there is nothing to cache, whatever the flag says.
    return Parameters && !Parameters->empty() && CanCalculateBefore;
}

// ---------------------------------------------------------------- processing

void VoigtianMStructBase::VerifyProcess()
{
    // Without pools there is nowhere to record an error, so the checks are skipped.
    IPools* run = pools();
    if (run == nullptr) return;
    const EP shape = get_Shape();
    const bool width = IsGiven(WidthProperty);
    const bool tau = IsGiven(TauProperty);
    // A sphere has no axis and no second dimension, so a Direction or Width is an error, and the
    // checks for the other shapes don't apply.
    if (shape == EP::Sphere) {
        if (IsGiven(DirectionProperty) || width)
            run->ErrorsWrite(Line(), 1142, ObjectClass(), "Width and Direction properties can't be assigned for sphere shape");
        return;
    }
    if (!IsAnisotropic(shape)) return;
    // Exactly one of Width and Tau must be given: each is derived from the other, so none leaves
    // the shape undefined and two could contradict each other.
    if (!width && !tau)
        run->ErrorsWrite(Line(), 1143, ObjectClass(),
                         "Width or Tau property must be assigned for cylinder or MarchDollase shape");
    if (width && tau)
        run->ErrorsWrite(Line(), 1142, ObjectClass(), "Width and Tau properties can not be assigned simuntaneously");
}

void VoigtianMStructBase::EvaluateProperties(const Math::CarrierToCalcule* data, const CarrierReflection* reflection,
                                             Quantities& q) const
{
    q.Width = PropertyValue(WidthProperty, data, reflection);
    q.Tau = PropertyValue(TauProperty, data, reflection);
}

// Tau is the ratio Width/Value, so either one yields the other: Value 200 with Width 100 gives Tau
// 0.5, and Tau 0.5 gives back Width 100. A NaN or 0 counts as unset.
void VoigtianMStructBase::CalculeTauAndWidth(Quantities& q) const
{
    if (!IsAnisotropic(get_Shape())) return;
    if (PropertyNode(WidthProperty) != nullptr && !std::isnan(q.Width) && q.Width != 0.0) q.Tau = q.Width / q.Value;
    // If both are present, Width decides: the line above has already replaced Tau, so this product
    // only restores the same Width.
    if (PropertyNode(TauProperty) != nullptr && !std::isnan(q.Tau) && q.Tau != 0.0) q.Width = q.Tau * q.Value;
}

// Value, Eta and K are not stored, because PeakQuantities takes them from ParametersValue.
void VoigtianMStructBase::StoreQuantities(const Quantities& q)
{
    WidthValue = q.Width;
    TauValue = q.Tau;
    MeanValue = q.Mean;
    Volume = q.Volume;
}

void VoigtianMStructBase::LoadQuantities(Quantities& q) const
{
    q.Width = WidthValue;
    q.Tau = TauValue;
    q.Mean = MeanValue;
    q.Volume = Volume;
}

void VoigtianMStructBase::PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection)
{
    // The base runs first, since the code below reads ParametersValue.
    ProfileBase::PreCalcule(data, reflection);
    if (ParametersValue.empty()) return;
    // The shape values a stop leaves keep those of the last precalculation.
    Quantities q;
    LoadQuantities(q);
    q.Value = ParametersValue[0];
    // Replaces the loaded Width and Tau, so of the old values only Mean and Volume can survive a
    // skipped CalculeShape.
    EvaluateProperties(data, reflection, q);
    CalculeTauAndWidth(q);
    // Comparisons with NaN are false, so a NaN Width, as when a sphere has no such property, still
    // reaches CalculeShape; only a truly negative value stops it.
    if (!(q.Value < 0.0 || q.Width < 0.0)) CalculeShape(q);
    StoreQuantities(q);
}

// Both paths fill the same fields. The cached one ignores the reflection; the other repeats the
// steps of PreCalcule for this peak and, being const, leaves the cache unchanged.
VoigtianMStructBase::Quantities VoigtianMStructBase::PeakQuantities(const CarrierExperimental& experimental,
                                                                    const CarrierReflection* reflection) const
{
    Quantities q;
    if (get_CanCalculateBefore()) {
        q.Value = ParametersValue.size() > 0 ? ParametersValue[0] : NaN;
        q.Eta = ParametersValue.size() > 1 ? ParametersValue[1] : NaN;
        // K is read only from the three-parameter form; a weight of 1 makes the terms count
        // equally in MStructureMean.
        q.K = ParametersValue.size() == 3 ? ParametersValue[2] : 1.0;
        LoadQuantities(q);
        return q;
    }
    q.Value = ParameterValue(0, experimental, reflection);
    q.Eta = ParameterValue(1, experimental, reflection);
    q.K = get_CountDecimalParamters() == 3 ? ParameterValue(2, experimental, reflection) : 1.0;
    EvaluateProperties(&experimental.CarrierToCalcule, reflection, q);
    CalculeTauAndWidth(q);
    if (!(q.Value < 0.0 || q.Width < 0.0)) CalculeShape(q);
    return q;
}

// A derived class must provide this step, as both PreCalcule and PeakQuantities call it.
void VoigtianMStructBase::CalculeShape(Quantities&) const { NotSupplied("CalculeShape"); }

void VoigtianMStructBase::CalculeMStructureShape(const Math::CarrierToCalcule&, const CarrierPhase*,
                                                 const CarrierReflection*, ProfileInfo&, const Quantities&) const
{
    NotSupplied("CalculeMStructureShape");
}

// ---------------------------------------------------------------- direction-dependent values

const std::vector<double>* VoigtianMStructBase::FindCosines(const CarrierReflection* reflection) const
{
    // The result points into the reflection's own CosPhi, so it must not outlive the reflection or
    // a change to that list. nullptr means that no cosines are available, which the callers turn
    // into NaN.
    if (reflection == nullptr || !reflection->CosPhi || DirectionProperty >= Properties.size()) return nullptr;
    const auto* direction = dynamic_cast<const PropertyArrayInteger*>(Properties[DirectionProperty].get());
    if (direction == nullptr || !direction->Value) return nullptr;
    const auto values = direction->Value->GetValue(reflection);
    if (!values || values->size() != 3) return nullptr;
    for (const Math::DirectionCosines& entry : *reflection->CosPhi) {
        // Indices are compared exactly, so 1 0 0 and 2 0 0 do not match although they are
        // parallel.
        if (entry.Direction[0] != (*values)[0] || entry.Direction[1] != (*values)[1] ||
            entry.Direction[2] != (*values)[2])
            continue;
        return entry.Cosines ? &*entry.Cosines : nullptr;
    }
    return nullptr;
}

double VoigtianMStructBase::CalculeEllipsoidal(const CarrierReflection* reflection, const Quantities& q) const
{
    if (std::isnan(q.Tau)) return NaN;
    const std::vector<double>* c = FindCosines(reflection);
    if (c == nullptr) return NaN;
    // The factor depends on direction through the cosines and Tau alone; Width sets the scale.
    return q.Width * DiffractionMethods::Ellipsoidal(*c, q.Tau);
}

double VoigtianMStructBase::CalculeMarchDollase(const CarrierReflection* reflection, const Quantities& q) const
{
    if (std::isnan(q.Tau)) return NaN;
    const std::vector<double>* c = FindCosines(reflection);
    if (c == nullptr) return NaN;
    // The exponent is 2/9: Tau = 1 stays 1 and Tau = 0.5 becomes 0.857. A negative Tau gives NaN.
    return q.Width * DiffractionMethods::MarchDollase(*c, std::pow(q.Tau, 0.2222222222222222));
}

// ---------------------------------------------------------------- widths

double VoigtianMStructBase::Wavelength(const CarrierExperimental& experimental, const ProfileInfo& info)
{
    const auto index = static_cast<std::size_t>(info.RadiationIndex);
    // The sign is tested separately because a negative index becomes a huge number in the cast
    // above.
    if (info.RadiationIndex < 0 || index >= experimental.Radiations.size()) return NaN;
    const auto& line = experimental.Radiations[index];
    return line && !line->Values.empty() ? line->Values[0] : NaN;
}

void VoigtianMStructBase::CalculeHFromSize(ProfileInfo& info, double lambda)
{
    // The Scherrer relation β = λ/(size · cos θ), in radians, so size and λ must share one length
    // unit. With λ = 1.5, size 100 and 2θ = 60°, β = 1.5/86.6 = 0.0173 rad = 0.992°, and H is
    // 0.632° for η = 1.
    WidthsFromBreadth(info, lambda / (info.ExtraValues[0] * std::cos(BellLaws::Theta(info.X))));
}

void VoigtianMStructBase::CalculeHFromStrain(ProfileInfo& info)
{
    // Strain broadening grows as tan θ and needs no wavelength: 0.01 at 2θ = 90° gives β = 0.01
    // rad.
    WidthsFromBreadth(info, info.ExtraValues[0] * std::tan(BellLaws::Theta(info.X)));
}

void VoigtianMStructBase::CalculeH(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                   const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    const Quantities q = PeakQuantities(experimental, reflection);
    info.Eta = q.Eta;
    // The three slots must exist before CalculeMStructureShape is called and before K is written
    // to slot 1.
    if (info.ExtraValues.size() != 3) info.ExtraValues.assign(3, 0.0);
    CalculeMStructureShape(experimental.CarrierToCalcule, phase, reflection, info, q);
    if (IsCancelled()) return;
    // Written after the shape step, so K replaces whatever that step may have left in this slot.
    // It does not enter this term's own width; it is the weight used by MStructureMean.
    info.ExtraValues[1] = q.K;

    // Read back from the record rather than from q, so a change made by the shape step is the
    // value that is checked and used.
    const double eta = info.Eta;
    if (std::isnan(eta) || eta < 0.0 || eta > 1.0) {
        if (IPools* run = pools())
            run->AddErrorNode(3, Line(), 2220, ObjectClass(),
                              "Eta must be between 0 and 1 (including): Current " +
                                  Plinthos::Numbers::Format(eta, "G3") + " for " + info.PeakToString(),
                              ParameterNode(1));
        return;
    }
    const double lambda = Wavelength(experimental, info);
    // The wavelength is required for strain too, although its breadth doesn't use it, because
    // CalculeHSPartial divides by it.
    if (NaNOrNegative(info.ExtraValues[0]) || NaNOrNegative(info.ExtraValues[1]) || std::isnan(lambda)) {
        // No width rather than the previous peak's: the width check reports it.
        NoWidth(info);
        return;
    }
    if (get_IsStrain())
        CalculeHFromStrain(info);
    else
        CalculeHFromSize(info, lambda);
    if (!IsCancelled()) VerifyInfo(info);
}

// A width w in 2θ spans θ ± w/4, and the difference of 2 sin θ/λ between those ends is 4 cos θ
// sin(w/4)/λ. With 2θ = 60°, w = 1° and λ = 1.5 this is 0.01008. X, H, Eta and ShapeValues must be
// set beforehand.
void VoigtianMStructBase::CalculeHSPartial(const CarrierExperimental& experimental, ProfileInfo& info)
{
    const double c = 4.0 * std::cos(BellLaws::Theta(info.X));
    const double lambda = Wavelength(experimental, info);
    const auto reciprocal = [&](double width) { return c * std::sin(width * BellLaws::DegToRad * 0.25) / lambda; };
    info.HS = reciprocal(info.H);
    info.EtaFT = info.Eta;  // the pseudo-Voigt's own mixing, as in psVoigtBase::CalculeHS
    // Without two partial widths only HS is usable, so the reciprocal pair is marked NaN.
    if (info.ShapeValues.size() < 2) {
        info.ShapeValuesS.assign(2, NaN);
        return;
    }
    if (info.ShapeValuesS.size() != 2) info.ShapeValuesS.assign(2, 0.0);
    info.ShapeValuesS[0] = reciprocal(info.ShapeValues[0]);
    info.ShapeValuesS[1] = reciprocal(info.ShapeValues[1]);
}

// The template serves both raw and shared pointers. The sum's own X and RadiationIndex must
// already be set, as the merged width is computed at that position.
template <class Members>
void VoigtianMStructBase::MStructureMean(const CarrierExperimental& experimental, ProfileInfo& sum,
                                         const Members& members, bool isSize)
{
    if (members.empty()) return;
    // Checked for all members before anything is written, so an incomplete member leaves the sum
    // unchanged.
    for (const auto& m : members)
        if (m->ExtraValues.size() < 2) return;
    // The slots are accumulators and must start from 0, since the record may hold earlier values.
    if (sum.ExtraValues.size() >= 2)
        sum.ExtraValues[0] = sum.ExtraValues[1] = 0.0;
    else
        sum.ExtraValues.assign(2, 0.0);
    sum.Eta = 0.0;
    double weighted = 0.0;
    double asymmetry = 0.0;
    for (const auto& m : members) {
        sum.Eta += m->Eta;
        sum.ExtraValues[1] += m->ExtraValues[1];
        weighted += m->ExtraValues[0] * m->ExtraValues[1];
        // A NaN asymmetry is left out, otherwise one member would make the total NaN.
        if (!std::isnan(m->Asymmetry)) asymmetry += m->Asymmetry;
        // Each member also gets its own reciprocal widths here, so the member records are modified
        // too.
        CalculeHSPartial(experimental, *m);
    }
    // Eta is a plain average, not weighted by K, and must be final before the width is computed
    // because WidthsFromBreadth reads it.
    sum.Eta /= static_cast<double>(members.size());
    sum.Asymmetry = asymmetry;
    // Mean weighted by K: values 100 and 300 with K = 1 and 3 give (100 + 900)/4 = 250.
    sum.ExtraValues[0] = weighted / sum.ExtraValues[1];
    const double lambda = Wavelength(experimental, sum);
    if (std::isnan(lambda))
        NoWidth(sum);
    else if (isSize)
        CalculeHFromSize(sum, lambda);
    else
        CalculeHFromStrain(sum);
    // Comes last because it converts the H and ShapeValues just set; after NoWidth the NaN values
    // carry over.
    CalculeHSPartial(experimental, sum);
}

void VoigtianMStructBase::CalculeMStructureMean(const CarrierExperimental& experimental, const CarrierPhase*,
                                                const CarrierReflection*, ProfileInfo& sum,
                                                std::span<ProfileInfo* const> members, bool isSize)
{
    MStructureMean(experimental, sum, members, isSize);
}

void VoigtianMStructBase::CalculeMStructureMean(const CarrierExperimental& experimental, const CarrierPhase*,
                                                const CarrierReflection*, ProfileInfo& sum,
                                                const std::vector<std::shared_ptr<ProfileInfo>>& members,
                                                bool isSize)
{
    MStructureMean(experimental, sum, members, isSize);
}

// ---------------------------------------------------------------- checks

void VoigtianMStructBase::VerifyApparent(ProfileInfo& info, const std::vector<Math::Nodes::Node*>& more) const
{
    const double apparent = info.ExtraValues.empty() ? NaN : info.ExtraValues[0];
    IPools* run = pools();
    // A NaN is not reported here; only a number at or below zero is.
    if (run != nullptr && !(apparent > 0.0 || std::isnan(apparent))) {
        std::vector<Math::Nodes::Node*> nodes;
        // Collects the inputs that the apparent value came from: the main parameter, then Width or
        // else Tau, and the caller's extra nodes only if neither property has one.
        if (Math::Nodes::Node* value = ParameterNode(0)) nodes.push_back(value);
        if (Math::Nodes::Node* width = PropertyNode(WidthProperty))
            nodes.push_back(width);
        else if (Math::Nodes::Node* tau = PropertyNode(TauProperty))
            nodes.push_back(tau);
        else
            nodes.insert(nodes.end(), more.begin(), more.end());
        run->AddErrorNode(3, Line(), 2220, ObjectClass(),
                          "Microstructure parameter must be more than zero (exlcuding): Current " +
                              Plinthos::Numbers::Format(apparent, "G4") + " for " + info.PeakToString(),
                          &nodes, false);
    }
    // The base check runs whether or not an error was recorded above.
    BellBase::VerifyInfo(info);
}

// ---------------------------------------------------------------- surfaces

std::optional<VoigtianMStructBase::Axis> VoigtianMStructBase::DirectionAxis(const Math::SHJarvinen& set,
                                                                            const Eigen::Matrix3d& m1,
                                                                            const Eigen::Matrix3d& m2,
                                                                            std::uint8_t lattice,
                                                                            std::uint8_t axis) const
{
    if (DirectionProperty >= Properties.size()) return std::nullopt;
    const auto* direction = dynamic_cast<const PropertyArrayInteger*>(Properties[DirectionProperty].get());
    if (direction == nullptr || !direction->Value) return std::nullopt;
    // Evaluated without a reflection, so the axis is the same for all peaks, unlike the lookup in
    // FindCosines.
    const auto values = direction->Value->GetValue(nullptr);
    if (!values || values->size() != 3) return std::nullopt;
    const std::array<int, 3> uvw{(*values)[0], (*values)[1], (*values)[2]};
    const auto [cosPolar, azimuth] = set.CalculeSphericalAngles(uvw, m1, m2, lattice, axis, NaN);
    // Rounded so that a direction on the reference axis gives exactly 0.
    const double polar = std::nearbyint(std::acos(cosPolar) * 1e13) / 1e13;
    // The vector is built from the rounded polar angle, so it agrees with the angles returned
    // beside it, and it has unit length by construction.
    return Axis{{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)},
                polar,
                azimuth};
}

double VoigtianMStructBase::CosToAxis(double polar, double azimuth, const std::array<double, 3>& u)
{
    const std::array<double, 3> d{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                                  std::cos(polar)};
    const double dot = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    const double norms = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) *
                         std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // Dividing by both lengths lets u have any length except zero: polar 0 with u = (0, 0, 2)
    // gives 2/2 = 1. A zero u gives NaN.
    return dot / norms;
}

std::shared_ptr<Math::SHJarvinen> VoigtianMStructBase::SurfaceHarmonics(std::uint8_t lattice, std::uint8_t axis,
                                                                        std::uint8_t laue) const
{
    // An existing set is shared with the caller as it stands and the three arguments are ignored.
    // Otherwise a new set is built from them and not kept, so each such call creates another.
    if (Harmonics) return Harmonics;
    auto set = std::make_shared<Math::SHJarvinen>();
    set->LaueIndex = laue;
    set->LatticeIndex = lattice;
    set->AxisChoice = axis;
    return set;
}

}  // namespace Dovrakel::Objects::Profiles
