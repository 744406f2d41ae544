/*
 * Describes the strain term's parameters and properties to the base class and turns its value into
 * the strain along a reflection. CalculeShape prepares the mean that CalculeMStructureShape later
 * writes, with its fourfold apparent strain, into the record's ExtraValues; the check and the
 * strain getters then work from that record. The 3D surface takes no record: it is drawn from the
 * stored mean, width and tau.
 */
#include "profiles/VoigtianStrain.h"
#include "foundation/Constants.h"

#include <cmath>
#include <string>

#include "language/math/DiffractionMethods.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using EP = Enumerators::EnumeratorProperty;
using PT = PropertyType;

using Plinthos::NaN;

}  // namespace

const IdentifierTable* VoigtianStrain::ParametersIdentifier() const
{
    // One row per accepted parameter count: k can be given only in the three-parameter form.
    static const IdentifierTable table{{"strain", "eta"}, {"strain", "eta", "k"}};
    return &table;
}

const std::vector<PropertyType>* VoigtianStrain::PropertiesType() const
{
    // Position is the property's index, so this order must match PropertyNames and the
    // ShapeProperty, DirectionProperty, WidthProperty and TauProperty indices used in the tables
    // below.
    static const std::vector<PT> types{PT::Enumerator, PT::Enumerator, PT::ArrayInteger, PT::Decimal, PT::Decimal};
    return &types;
}

const std::vector<std::string>* VoigtianStrain::PropertyNames() const
{
    static const std::vector<std::string> names{"ConvolutionType", "Shape", "Direction", "Width", "Tau"};
    return &names;
}

const std::vector<ValueEntry>* VoigtianStrain::PropertyDefault() const
{
    static const std::vector<ValueEntry> defaults{{EP::Sphere, static_cast<std::int32_t>(ShapeProperty)}};
    return &defaults;
}

const std::vector<BoundEntry>* VoigtianStrain::PropertyMin() const
{
    static const std::vector<BoundEntry> bounds{{0.0, static_cast<std::int32_t>(WidthProperty), false},
                                                {0.0, static_cast<std::int32_t>(TauProperty), false}};
    return &bounds;
}

const std::vector<ValueEntry>* VoigtianStrain::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{
        {std::vector<EP>{EP::FFT, EP::Numerical}, 0},
        {std::vector<EP>{EP::Sphere, EP::Ellipsoidal, EP::MarchDollase}, static_cast<std::int32_t>(ShapeProperty)},
        {std::vector<std::int32_t>{3}, static_cast<std::int32_t>(DirectionProperty)}};
    return &possibilities;
}

void VoigtianStrain::CalculeShape(Quantities& q) const
{
    // Only the sphere has a strain that is the same for every reflection; the other shapes leave
    // Mean alone and are worked out per reflection in CalculeMStructureShape.
    if (get_Shape() == EP::Sphere) q.Mean = q.Value;
}

void VoigtianStrain::CalculeMStructureShape(const Math::CarrierToCalcule&, const CarrierPhase*,
                                            const CarrierReflection* reflection, ProfileInfo& info,
                                            const Quantities& q) const
{
    // A cancelled calculation leaves the record's ExtraValues as they were.
    if (IsCancelled()) return;
    std::vector<double>& extra = info.ExtraValues;
    switch (get_Shape()) {
    case EP::Sphere:
        extra[2] = q.Mean;
        break;
    case EP::Ellipsoidal:
        extra[2] = CalculeEllipsoidal(reflection, q);
        break;
    case EP::MarchDollase:
        extra[2] = CalculeMarchDollase(reflection, q);
        break;
    default:
        // Returning here, not breaking, keeps the apparent strain from being formed out of a slot
        // 2 that no case has written.
        return;
    }
    // Must follow the switch, which sets ε: ε = 0.001 gives an apparent strain of 0.004. Slot 1 is
    // not touched here.
    extra[0] = 4.0 * extra[2];
}

void VoigtianStrain::VerifyInfo(ProfileInfo& info) const { VerifyApparent(info, {}); }

std::pair<double, double> VoigtianStrain::GetStrainRMS(const ProfileInfo* info) const
{
    if (info == nullptr || info->ExtraValues.size() < 3) return {NaN, NaN};
    // η counts as 1 within 1e-6, so a refined value just short of it still passes; ε = 0.001 then
    // gives about 0.000798. A NaN η fails the comparison and yields NaN.
    if (1.0 - info->Eta < 1e-6) return {info->ExtraValues[2] * 0.7978845608028654, NaN};
    return {NaN, NaN};
}

std::pair<double, double> VoigtianStrain::GetStrainMax(const ProfileInfo* info) const
{
    // Unlike the RMS value, this holds for any η.
    return {info != nullptr && info->ExtraValues.size() > 2 ? info->ExtraValues[2] : NaN, NaN};
}

std::vector<Results::Results3DData> VoigtianStrain::GetResults3DData(const Math::CarrierToCalcule*,
                                                                     const Eigen::Matrix3d& m1,
                                                                     const Eigen::Matrix3d& m2, std::uint8_t lattice,
                                                                     std::uint8_t axis, std::uint8_t laue)
{
    const std::shared_ptr<Math::SHJarvinen> set = SurfaceHarmonics(lattice, axis, laue);
    const EP shape = get_Shape();
    Results::Results3DData::SphericalFunction strain;
    if (shape == EP::Sphere) {
        // A local copy, so the stored function keeps this value even if the term is recalculated
        // or destroyed later.
        const double value = MeanValue;
        strain = [value](double, double) { return value; };
    } else if (shape == EP::Ellipsoidal) {
        const std::optional<Axis> direction = DirectionAxis(*set, m1, m2, lattice, axis);
        // Without a resolved axis the cosines are NaN, and the surface is still built from them.
        const std::array<double, 3> u = direction ? direction->U : std::array<double, 3>{NaN, NaN, NaN};
        const double width = WidthValue;
        const double tau = TauValue;
        strain = [=](double polar, double azimuth) {
            return width * Math::DiffractionMethods::EllipsoidalEquation(CosToAxis(polar, azimuth, u), tau);
        };
    }
    std::vector<Results::Results3DData> records;
    // An empty function means the shape has no surface, as for MarchDollase, and the caller gets
    // an empty list.
    if (!strain) return records;
    Results::Results3DData record(std::move(strain));
    record.Name = "VoigtianStrain";
    record.Title = "VoigtianStrain. Strain. Shape " + std::string(Enumerators::GetName(shape));
    record.Kind = 1;
    record.SetLatticeInfo(Results::Results3DData::ToMatrix(m1), lattice, axis, set);
    records.push_back(std::move(record));
    return records;
}

}  // namespace Dovrakel::Objects::Profiles
