/*
 * Turns a crystallite size and its shape into the apparent size from which the base derives a
 * peak's width. Values run from the properties through the cache written by PreCalcule to
 * CalculeShape, for what is common to the reflections, and CalculeMStructureShape, for what
 * belongs to one peak. The Jarvinen shape also needs coefficients from a child object and a
 * harmonic set that SetSymmetry builds for a lattice, Laue group and axis setting. These sets are
 * kept in a map under a lock, because reflections may read them while a phase registers its
 * symmetry. GetResults3DData applies the same shape laws to angles instead of reflections.
 */
#include "profiles/VoigtianSize.h"
#include "foundation/Constants.h"

#include <cmath>
#include <string>

#include "foundation/Functions.h"
#include "language/CarrierPhase.h"
#include "language/math/DiffractionMethods.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using EP = Enumerators::EnumeratorProperty;
using PT = PropertyType;
using Math::DiffractionMethods;

using Plinthos::NaN;

}  // namespace

// ---------------------------------------------------------------- SHPARAMETERS

const DependenceMask& SHParameters::Dependences() const
{
    // The data extremes and the variables: the coefficients are the same for every peak.
    return DependencesDefaultMask;
}

const SignatureTable* SHParameters::ParametersType() const
{
    // MoreOfLast leaves the number of coefficients open; whether it fits the Laue group is checked
    // in VoigtianSize::ProcessSHParameters, once the group is known.
    static const SignatureTable table{std::vector<PT>{PT::Decimal, PT::MoreOfLast}};
    return &table;
}

const IdentifierTable* SHParameters::ParametersIdentifier() const
{
    static const IdentifierTable table{{"SHPar"}};
    return &table;
}

const std::vector<PropertyType>* SHParameters::PropertiesType() const
{
    static const std::vector<PT> types{PT::Boolean};
    return &types;
}

const std::vector<std::string>* SHParameters::PropertyNames() const
{
    static const std::vector<std::string> names{"IsRelativeParameters"};
    return &names;
}

const std::vector<ValueEntry>* SHParameters::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{{false, 0}};
    return &defaults;
}

// One dependent coefficient makes the whole set dependent. An empty set comes out as constant,
// which is why PreCalcule tests for emptiness separately.
void SHParameters::AfterProcess()
{
    // The flags are accumulated with "or" below, so they must start from false or a repeated call
    // would keep old dependences.
    IsXPeakDependent = false;
    IsHKLDependent = false;
    for (const Math::Nodes::Node* node : GetNodeParameters()) {
        IsXPeakDependent = IsXPeakDependent || node->get_IsXPeakDependent();
        IsHKLDependent = IsHKLDependent || node->get_IsHKLDependent();
    }
    IsConstant = !IsXPeakDependent && !IsHKLDependent;
}

std::size_t SHParameters::Count() const { return GetNodeParameters().size(); }

// Collects the parameters that are decimals with an expression. Count and both coefficient arrays
// are built on this list, so their lengths agree even if a parameter is skipped here.
std::vector<Math::Nodes::Node*> SHParameters::GetNodeParameters() const
{
    std::vector<Math::Nodes::Node*> nodes;
    if (!Parameters) return nodes;
    for (const auto& parameter : *Parameters)
        if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(parameter.get()))
            if (Math::Nodes::Node* node = decimal->get_Value()) nodes.push_back(node);
    return nodes;
}

// Caches the array [1, a1, …, an]; slot 0 is reserved for the size, which the owning term writes
// afterwards. Three coefficients therefore give four entries.
void SHParameters::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    const std::vector<Math::Nodes::Node*> nodes = GetNodeParameters();
    // Coefficients that vary with the peak cannot be shared, so the cache is dropped and
    // GetdParameters evaluates them in the call.
    if (nodes.empty() || !IsConstant) {
        Coefficients.reset();
        return;
    }
    // IsChanged is raised by a new length, not by new values: the harmonic index depends on how
    // many coefficients there are.
    if (!Coefficients || Coefficients->size() != nodes.size() + 1) {
        Coefficients.emplace(nodes.size() + 1, 0.0);
        IsChanged = true;
    }
    (*Coefficients)[0] = 1.0;
    for (std::size_t i = 0; i < nodes.size(); ++i) (*Coefficients)[i + 1] = nodes[i]->GetValue(data, reflection, nullptr);
}

// Returns a copy that the caller may alter. Slot 0 is 1 after a fresh evaluation but may already
// hold the size when it comes from the cache, so callers put the size there themselves.
std::vector<double> SHParameters::GetdParameters(const Math::CarrierToCalcule* data,
                                                 const Math::CarrierReflection* reflection) const
{
    if (IsConstant && Coefficients) return *Coefficients;
    const std::vector<Math::Nodes::Node*> nodes = GetNodeParameters();
    std::vector<double> a(nodes.size() + 1, 1.0);
    for (std::size_t i = 0; i < nodes.size(); ++i) a[i + 1] = nodes[i]->GetValue(data, reflection, nullptr);
    return a;
}

// ---------------------------------------------------------------- syntax

const IdentifierTable* VoigtianSize::ParametersIdentifier() const
{
    static const IdentifierTable table{{"size", "eta"}, {"size", "eta", "k"}};
    return &table;
}

const std::vector<PropertyType>* VoigtianSize::PropertiesType() const
{
    // The order must match PropertyNames and the base's PropertyIndex, which addresses Shape to
    // Tau as positions 1 to 4; the size term adds KSphere behind them.
    static const std::vector<PT> types{PT::Enumerator, PT::Enumerator, PT::ArrayInteger,
                                       PT::Decimal,    PT::Decimal,    PT::Decimal};
    return &types;
}

const std::vector<std::string>* VoigtianSize::PropertyNames() const
{
    static const std::vector<std::string> names{"ConvolutionType", "Shape", "Direction", "Width", "Tau", "KSphere"};
    return &names;
}

const std::vector<ValueEntry>* VoigtianSize::PropertyDefault() const
{
    // 4/3 is the ratio of a sphere's diameter to its volume-weighted mean column length, so a
    // diameter of 100 broadens a peak like an apparent size of 75.
    static const std::vector<ValueEntry> defaults{{EP::Sphere, static_cast<std::int32_t>(ShapeProperty)},
                                                  {1.3333333333333333, static_cast<std::int32_t>(KSphereProperty)}};
    return &defaults;
}

const std::vector<BoundEntry>* VoigtianSize::PropertyMin() const
{
    static const std::vector<BoundEntry> bounds{{0.0, static_cast<std::int32_t>(WidthProperty), false},
                                                {0.0, static_cast<std::int32_t>(TauProperty), false},
                                                {0.0, static_cast<std::int32_t>(KSphereProperty), false}};
    return &bounds;
}

const std::vector<ValueEntry>* VoigtianSize::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{
        {std::vector<EP>{EP::FFT, EP::Numerical}, 0},
        {std::vector<EP>{EP::Sphere, EP::Ellipsoidal, EP::MarchDollase, EP::Cylinder, EP::Jarvinen},
         static_cast<std::int32_t>(ShapeProperty)},
        {std::vector<std::int32_t>{3}, static_cast<std::int32_t>(DirectionProperty)}};
    return &possibilities;
}

// ---------------------------------------------------------------- processing

bool VoigtianSize::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // The base gets the record first. False tells the caller that neither level recognised the
    // word.
    if (ProfileBase::ProcessChildren(record)) return true;
    if (ToUpperAscii(record.Word.value_or("")) != SHParameters::Keyword) return false;
    // Slot 1 is the place where get_SHParameters looks for the child.
    ProcessSingleChild<SHParameters>(1, record);
    return true;
}

void VoigtianSize::AfterProcess()
{
    ProfileBase::AfterProcess();
    // The set made here has no symmetry yet; SetSymmetry replaces it with one that carries the
    // phase's codes. For the other shapes Harmonics stays null, which makes SetSymmetry stop after
    // storing the codes.
    NeedLatticeAndLaue = get_Shape() == EP::Jarvinen;
    if (NeedLatticeAndLaue)
        Harmonics = std::make_shared<Math::SHJarvinen>();
    else
        Harmonics.reset();
    const std::unique_lock lock(symmetryLock_);
    // Sets built for the previous state of the term must not be found by HarmonicsFor any more.
    harmonicsBySymmetry_.clear();
}

void VoigtianSize::VerifyProcess()
{
    VoigtianMStructBase::VerifyProcess();
    IPools* run = pools();
    // Without pools there is nowhere to write the messages, so the combination checks are skipped.
    if (run == nullptr) return;
    const EP shape = get_Shape();
    const bool harmonics = get_SHParameters() != nullptr;
    // The coefficients and the Jarvinen shape require each other: the shape has no expansion
    // without them, and no other shape reads them when calculating.
    if (shape == EP::Jarvinen) {
        if (!harmonics)
            run->ErrorsWrite(Line(), 1143, ObjectClass(), "SHPatameters object must be assigned if Jarvinen shape is used");
        if (IsGiven(DirectionProperty) || IsGiven(WidthProperty))
            run->ErrorsWrite(Line(), 1142, ObjectClass(), "Width and Direction properties can't be assigned for Jarvinen shape");
    } else if (harmonics) {
        run->ErrorsWrite(Line(), 1144, ObjectClass(), "SHPatameters object only can be assigned if Jarvinen shape is used");
    }
    // Only the Sphere divides by KSphere; with another shape a given value would have no effect.
    if (shape != EP::Sphere && IsGiven(KSphereProperty))
        run->ErrorsWrite(Line(), 1144, ObjectClass(), "KSphere property can only be assigned in conjunction with Sphere shape");
}

// Null when the slot does not exist or holds another type; callers have to test for it.
SHParameters* VoigtianSize::get_SHParameters() const
{
    return Children.size() > 1 ? dynamic_cast<SHParameters*>(Children[1].get()) : nullptr;
}

void VoigtianSize::EvaluateProperties(const Math::CarrierToCalcule* data, const CarrierReflection* reflection,
                                      Quantities& q) const
{
    VoigtianMStructBase::EvaluateProperties(data, reflection, q);
    q.KSphere = PropertyValue(KSphereProperty, data, reflection);
}

// StoreQuantities and LoadQuantities must stay mirror images: a value handled in only one of them
// would be lost for peaks served from the cache.
void VoigtianSize::StoreQuantities(const Quantities& q)
{
    VoigtianMStructBase::StoreQuantities(q);
    KSphereValue = q.KSphere;
    CylinderRatio = q.CylinderRatio;
}

void VoigtianSize::LoadQuantities(Quantities& q) const
{
    VoigtianMStructBase::LoadQuantities(q);
    q.KSphere = KSphereValue;
    q.CylinderRatio = CylinderRatio;
}

// The base has to run first because it fills ParametersValue, whose first entry is the size copied
// into the coefficients below.
void VoigtianSize::PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection)
{
    VoigtianMStructBase::PreCalcule(data, reflection);
    if (get_Shape() != EP::Jarvinen) return;
    SHParameters* sh = get_SHParameters();
    if (sh == nullptr) return;
    // While the Laue group is unknown the index cannot be built; SetSymmetry then does it when the
    // codes arrive.
    if (sh->IsChanged && LaueIndex != NoCode && Harmonics) ProcessSHParameters();
    // The constant term of the cached coefficients is the size, written once here.
    if (sh->Coefficients && !ParametersValue.empty()) (*sh->Coefficients)[0] = ParametersValue[0];
}

void VoigtianSize::ProcessSHParameters()
{
    SHParameters* sh = get_SHParameters();
    if (sh == nullptr || !Harmonics) return;
    const std::size_t n = sh->Count();
    // The constant term counts as a harmonic, hence n + 1: three written coefficients ask for an
    // index of four terms. The message takes the one off again, because the user does not write
    // the constant term.
    const Math::SHJarvinen::IndexBuild build = Harmonics->ProcessIndexFromLaue(static_cast<int>(n + 1));
    if (build.IsSuccess) return;
    IPools* run = pools();
    if (run == nullptr) return;
    const auto symbol = DiffractionMethods::GetLaueString(LaueIndex);
    run->ErrorsWrite(Line(), 1132, ObjectClass(),
                     "Spherical harmonic for Laue group \"" + std::string(symbol.value_or("")) + "\" of order " +
                         std::to_string(build.Order) + " must have " + std::to_string(build.Terms - 1) +
                         " parameters");
}

void VoigtianSize::SetSymmetry(std::uint8_t lattice, std::uint8_t laue, std::uint8_t axis)
{
    // Codes, current set and map entry change under one exclusive lock, so a lookup by phase sees
    // either the old state or the new one. ProcessSHParameters runs inside it and must not take
    // symmetryLock_ itself.
    const std::unique_lock lock(symmetryLock_);
    LatticeIndex = lattice;
    LaueIndex = laue;
    AxisSetting = axis;
    if (!Harmonics) return;
    // A fresh set: reflections of another phase of the same symmetry may be
    // reading the one it replaces.
    Harmonics = std::make_shared<Math::SHJarvinen>();
    // The codes go in before ProcessSHParameters, which builds the index from the Laue group of
    // the set.
    Harmonics->LaueIndex = laue;
    Harmonics->LatticeIndex = lattice;
    Harmonics->AxisChoice = axis;
    ProcessSHParameters();
    // Registering the same three codes again replaces the entry; the former set lives on as long
    // as a reflection holds a pointer to it.
    harmonicsBySymmetry_[SymmetryKey(lattice, laue, axis)] = Harmonics;
}

// Picks the set by the phase's symmetry, since a term shared by phases may have several. The
// shared pointer keeps the set alive after the lock is released.
std::shared_ptr<const Math::SHJarvinen> VoigtianSize::HarmonicsFor(const CarrierPhase* phase) const
{
    if (phase == nullptr) return Harmonics;
    const std::shared_lock lock(symmetryLock_);
    // The key takes its codes in the order lattice, Laue group, axis setting, as in SetSymmetry.
    const auto found = harmonicsBySymmetry_.find(SymmetryKey(phase->LatticeIndex, phase->LaueIndex, phase->LatticeSetting));
    // A phase whose symmetry was not registered gets the current set.
    return found != harmonicsBySymmetry_.end() ? found->second : Harmonics;
}

// ---------------------------------------------------------------- per peak

void VoigtianSize::CalculeShape(Quantities& q) const
{
    switch (get_Shape()) {
    case EP::Sphere:
        q.Mean = q.Value;
        // π/6 · D³, the volume of a sphere of diameter D; D = 100 gives about 523 599.
        q.Volume = 0.5235987755982988 * q.Value * q.Value * q.Value;
        break;
    case EP::Cylinder:
        // Width is the diameter and Value the length. Without a usable diameter both results
        // become NaN, so that no values of an earlier state remain.
        if (std::isnan(q.Width) || q.Width == 0.0) {
            q.Volume = NaN;
            q.CylinderRatio = NaN;
        } else {
            q.Volume = DiffractionMethods::CylinderVolume(q.Value, q.Width);
            // A diameter of 100 and a length of 200 give 0.5.
            q.CylinderRatio = q.Width / q.Value;
        }
        break;
    // The other shapes have nothing that is common to all reflections, so Mean and Volume stay as
    // they came.
    default:
        break;
    }
}

// Returns the real length along the reflection, the factor k between real and apparent length, and
// the apparent length real / k. Missing dimensions or cosines give three NaN.
std::array<double, 3> VoigtianSize::CalculeCylinderLengthScherrer(const CarrierReflection* reflection,
                                                                  const Quantities& q) const
{
    if (std::isnan(q.Tau) || std::isnan(q.Width) || q.Width == 0.0) return {NaN, NaN, NaN};
    const std::vector<double>* c = FindCosines(reflection);
    if (c == nullptr || c->empty()) return {NaN, NaN, NaN};
    // Uses the first cosine alone, while the ellipsoidal and March–Dollase values average over the
    // list.
    const auto [real, k] =
        DiffractionMethods::CylinderLengthScherrer(q.Value, q.Width, (*c)[0], q.Volume, q.CylinderRatio);
    return {real, k, real / k};
}

// Writes by index, so the caller must have given ExtraValues three elements; element 1, the
// weight, is not touched.
void VoigtianSize::CalculeMStructureShape(const Math::CarrierToCalcule& context, const CarrierPhase* phase,
                                          const CarrierReflection* reflection, ProfileInfo& info,
                                          const Quantities& q) const
{
    // After a cancellation the record keeps what it held.
    if (IsCancelled()) return;
    std::vector<double>& extra = info.ExtraValues;
    switch (get_Shape()) {
    case EP::Sphere:
        // With Value = 100 and KSphere = 4/3 the apparent size is 75, while the real size in
        // element 2 stays 100.
        extra[0] = q.Value / q.KSphere;
        extra[2] = q.Mean;
        break;
    case EP::Ellipsoidal:
        // With Width 100 and Tau 2 a reflection along the direction (c = 1) gets 100 / √(3 + 1) =
        // 50, and one at right angles (c = 0) gets 100.
        extra[0] = CalculeEllipsoidal(reflection, q);
        // NaN marks that this shape defines no real size; GetSize passes it on.
        extra[2] = NaN;
        break;
    case EP::MarchDollase:
        extra[0] = CalculeMarchDollase(reflection, q);
        extra[2] = NaN;
        break;
    case EP::Cylinder: {
        const std::array<double, 3> cylinder = CalculeCylinderLengthScherrer(reflection, q);
        extra[2] = cylinder[0];
        extra[0] = cylinder[2];
        break;
    }
    case EP::Jarvinen: {
        const SHParameters* sh = get_SHParameters();
        // Holding the pointer for the whole branch lets SetSymmetry exchange the set while this
        // expansion is running.
        const std::shared_ptr<const Math::SHJarvinen> harmonics = HarmonicsFor(phase);
        if (sh == nullptr || !harmonics) {
            extra[0] = NaN;
            break;
        }
        if (reflection == nullptr || !reflection->HKL) {
            extra[0] = 0.0;  // a user peak without indices
            break;
        }
        // The expansion dereferences both metric tensors, so they are required even when the
        // coefficients are cached.
        if (phase == nullptr || !phase->G || !phase->GStar) {
            extra[0] = NaN;
            break;
        }
        const std::array<int, 3> hkl{(*reflection->HKL)[0], (*reflection->HKL)[1], (*reflection->HKL)[2]};
        // Fixes everything but the coefficients, so the cached and the evaluated array go through
        // the same expansion.
        const auto expand = [&](std::span<const double> a) {
            return harmonics->CalculeSH(hkl, a, *phase->G, *phase->GStar, phase->LatticeSetting, 0.0,
                                        reflection->DReflection);
        };
        // The cache already holds the size as its constant term; otherwise a copy of the call's own.
        if (get_CanCalculateBefore() && sh->IsConstant && sh->Coefficients) {
            // Needs both conditions: if the size varies with the peak, slot 0 of the cache is not
            // this peak's size even when the coefficients are constant. A size of 200 with
            // coefficients 0.1 and −0.05 is expanded as [200, 0.1, −0.05].
            extra[0] = expand(*sh->Coefficients);
        } else {
            // The size goes into a copy, because the cached coefficients are shared by reflections
            // calculated at the same time.
            std::vector<double> a = sh->GetdParameters(&context, reflection);
            a[0] = q.Value;
            extra[0] = expand(a);
        }
        break;
    }
    default:
        break;
    }
}

void VoigtianSize::VerifyInfo(ProfileInfo& info) const
{
    const SHParameters* sh = get_SHParameters();
    // A harmonic sum can fall to zero or below through its coefficients alone, so their
    // expressions are offered as the cause too.
    VerifyApparent(info, sh != nullptr ? sh->GetNodeParameters() : std::vector<Math::Nodes::Node*>{});
}

// ---------------------------------------------------------------- results

std::pair<double, double> VoigtianSize::GetSize(const ProfileInfo* info) const
{
    const double value = info != nullptr && info->ExtraValues.size() > 2 ? info->ExtraValues[2] : NaN;
    double esd = NaN;
    // Only for the Sphere is the real size the parameter itself, so only there does the
    // parameter's uncertainty apply; the others report NaN.
    if (get_Shape() == EP::Sphere)
        if (const Math::Nodes::Node* size = ParameterNode(0)) esd = size->get_ESD();
    return {value, esd};
}

std::pair<double, double> VoigtianSize::GetApparentSize(const ProfileInfo* info) const
{
    return {info != nullptr && !info->ExtraValues.empty() ? info->ExtraValues[0] : NaN, NaN};
}

// Returns up to two surfaces, real size and apparent size, drawn from the cached values, so
// PreCalcule must have run. The functions are kept in the records beyond this call and therefore
// capture by value.
std::vector<Results::Results3DData> VoigtianSize::GetResults3DData(const Math::CarrierToCalcule* context,
                                                                   const Eigen::Matrix3d& m1,
                                                                   const Eigen::Matrix3d& m2, std::uint8_t lattice,
                                                                   std::uint8_t axis, std::uint8_t laue)
{
    const std::shared_ptr<Math::SHJarvinen> set = SurfaceHarmonics(lattice, axis, laue);
    const EP shape = get_Shape();
    const std::string shapeName(Enumerators::GetName(shape));
    const double size = ParametersValue.empty() ? NaN : ParametersValue[0];
    const double width = WidthValue;

    std::optional<Axis> direction;
    // Without a direction the angles and the axis stay NaN and carry through to the surface
    // values.
    if (get_IsAnis()) direction = DirectionAxis(*set, m1, m2, lattice, axis);
    const double polar0 = direction ? direction->Polar : NaN;
    const double azimuth0 = direction ? direction->Azimuth : NaN;
    const std::array<double, 3> u = direction ? direction->U : std::array<double, 3>{NaN, NaN, NaN};

    std::vector<Results::Results3DData> records;
    const auto add = [&](Results::Results3DData::SphericalFunction f, const char* name, const std::string& title,
                         std::int32_t kind) {
        Results::Results3DData record(std::move(f));
        record.Name = name;
        record.Title = title;
        record.Kind = kind;
        record.SetLatticeInfo(Results::Results3DData::ToMatrix(m1), lattice, axis, set);
        records.push_back(std::move(record));
    };

    // Real size.
    Results::Results3DData::SphericalFunction real;
    if (shape == EP::Sphere) {
        // The surface is a distance from the centre, so a diameter of 100 is drawn with radius 50.
        const double radius = MeanValue * 0.5;
        real = [radius](double, double) { return radius; };
    } else if (shape == EP::Cylinder) {
        real = [=](double polar, double azimuth) {
            return Plinthos::Math::Functions::CylinderRadius(size, width, polar, azimuth, polar0, azimuth0);
        };
    }
    // Still empty for Ellipsoidal, MarchDollase and Jarvinen, which have no real size, so no
    // record is added.
    if (real) add(std::move(real), "VoigtianSize Real", "VoigtianSize. Mean real size. Shape " + shapeName, 1);

    // Apparent size.
    Results::Results3DData::SphericalFunction apparent;
    if (shape == EP::Sphere) {
        // The same quotient a peak record receives in CalculeMStructureShape.
        const double value = MeanValue / KSphereValue;
        apparent = [value](double, double) { return value; };
    } else if (shape == EP::Ellipsoidal || shape == EP::MarchDollase) {
        double tau = TauValue;
        // If the cache has no aspect ratio, the property is evaluated once here, without a
        // reflection, before the function captures it.
        if (std::isnan(tau)) tau = PropertyValue(TauProperty, context, nullptr);
        const bool march = shape == EP::MarchDollase;
        apparent = [=](double polar, double azimuth) {
            // A point of the surface has exactly one angle to the axis, so nothing is averaged as
            // it is for a reflection.
            const double c = CosToAxis(polar, azimuth, u);
            // r = τ^(2/9) for March–Dollase, as the width uses.
            return march ? DiffractionMethods::MarchDollaseEquation(c, std::pow(tau, 0.2222222222222222)) * width
                         : DiffractionMethods::EllipsoidalEquation(c, tau) * width;
        };
    } else if (shape == EP::Cylinder) {
        const double volume = Volume;
        const double ratio = CylinderRatio;
        apparent = [=](double polar, double azimuth) {
            // The law used for the peaks, with the cached volume and ratio, so surface and widths
            // agree.
            const auto [length, k] =
                DiffractionMethods::CylinderLengthScherrer(size, width, CosToAxis(polar, azimuth, u), volume, ratio);
            return length / k;
        };
    } else if (shape == EP::Jarvinen) {
        if (const SHParameters* sh = get_SHParameters()) {
            std::vector<double> a = sh->GetdParameters(context, nullptr);
            // Slot 0 is 1 or a cached size at this point; setting it makes both cases the same.
            a[0] = size;
            // Capturing the shared pointer keeps the harmonic set alive as long as the record.
            apparent = [set, a](double polar, double azimuth) {
                return set->CalculeSHFromAngles(a, std::cos(polar), azimuth, 0.0);
            };
        }
    }
    if (apparent)
        add(std::move(apparent), "VoigtianSize Apparent", "VoigtianSize. Apparent mean size. Shape " + shapeName, 2);
    return records;
}

}  // namespace Dovrakel::Objects::Profiles
