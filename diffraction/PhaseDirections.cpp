// Phase: the directions whose angles to every reflection the phase's
// direction-dependent terms need, the lattice information of its carrier,
// and its mass attenuation.
#include <cmath>
#include <typeinfo>

#include "crystal/Cell.h"
#include "crystal/CrystalVocabulary.h"
#include "crystal/LatticeCodes.h"
#include "diffraction/Phase.h"
#include "language/IPools.h"
#include "language/objects/PropertyArrayInteger.h"
#include "profiles/VoigtianMStructBase.h"
#include "profiles/VoigtianSize.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Direction = std::array<std::int32_t, 3>;

// The [u v w] of an anisotropic microstructure term; none for any other term.
std::optional<Direction> TermDirection(const Profiles::ProfileBase& term)
{
    // A term passes only if it implements the anisotropic interface and reports itself
    // anisotropic; an isotropic term gives no direction, so no cosines are registered for it.
    const auto* anisotropic = dynamic_cast<const Profiles::IMStructureAnis*>(&term);
    if (anisotropic == nullptr || !anisotropic->get_IsAnis()) return std::nullopt;
    const auto* microstructure = dynamic_cast<const Profiles::VoigtianMStructBase*>(&term);
    // The size is checked before the property is read by its fixed position, so a term with a
    // shorter property list yields none.
    if (microstructure == nullptr || microstructure->Properties.size() <= Profiles::VoigtianMStructBase::DirectionProperty)
        return std::nullopt;
    const auto* property = dynamic_cast<const PropertyArrayInteger*>(
        microstructure->Properties[Profiles::VoigtianMStructBase::DirectionProperty].get());
    if (property == nullptr || !property->Value) return std::nullopt;
    const auto values = property->Value->GetValue(nullptr);
    // Extra values past the third are ignored; fewer than three count as no direction.
    if (!values || values->size() < 3) return std::nullopt;
    return Direction{(*values)[0], (*values)[1], (*values)[2]};
}

}  // namespace

// Takes the write lock itself, so the caller must not already hold hklsProfilesLockSlim in either
// mode. It does not look for duplicates; that is up to the caller.
void Phase::hklsProfilesAddLockSlim(const Direction& direction, std::optional<bool> origin)
{
    const std::unique_lock lock(hklsProfilesLockSlim);
    hklsProfiles.push_back(DirectionEntry{direction, origin});
}

void Phase::hklsProfilesRemoveLockSlim(std::size_t index)
{
    const std::unique_lock lock(hklsProfilesLockSlim);
    // An index past the end is ignored. Erasing moves later entries down by one, so indices taken
    // earlier no longer fit.
    if (index < hklsProfiles.size()) hklsProfiles.erase(hklsProfiles.begin() + static_cast<std::ptrdiff_t>(index));
}

// Runs both serially and inside the parallel loops of PreCalcule and PreCalculeCell. Terms without
// a direction are skipped before the lock is taken, so they cost the other threads nothing.
void Phase::VerifyHKLProfilesToCalculateAngles(const Profiles::ProfileList* profiles)
{
    if (profiles == nullptr) return;
    for (const auto& term : *profiles) {
        if (!term) continue;
        const std::optional<Direction> direction = TermDirection(*term);
        if (!direction) continue;
        // Search and change under one write lock, so that the reflections'
        // loops registering their own terms neither duplicate nor lose one.
        const std::unique_lock lock(hklsProfilesLockSlim);
        auto found = std::find_if(hklsProfiles.begin(), hklsProfiles.end(),
                                  [&](const DirectionEntry& entry) { return entry.Direction == *direction; });
        if (found != hklsProfiles.end()) {
            // A model's direction stays where it is: a profile term that needs
            // the same one reads the same cosines.
            if (found->Origin == std::optional<bool>(true)) continue;
            // An entry not marked true is moved to the end instead of being doubled: with 100 and
            // 001 registered, adding 100 again leaves 001, 100. The erase invalidates the
            // iterator, so it is not used afterwards.
            hklsProfiles.erase(found);
        }
        hklsProfiles.push_back(DirectionEntry{*direction, false});
    }
}

void Phase::VerifyHKLPOToCalculateAngles()
{
    if (!preferredOrientations || preferredOrientations->empty()) return;
    for (const auto& model : *preferredOrientations) {
        if (!model) continue;
        const std::type_info& type = typeid(*model);
        // The exact type is compared, so a class derived from either of these is passed over too;
        // the match is what permits the static_cast below.
        if (type != typeid(MarchDollase) && type != typeid(Ellipsoidal)) continue;
        const auto direction = static_cast<const AxialPreferredOrientation&>(*model).get_Direction();
        if (!direction) continue;
        bool known = false;
        {
            // The shared lock must end with this block, because hklsProfilesAddLockSlim takes the
            // same lock for writing and would otherwise block on it. Search and addition are thus
            // two steps, which relies on PreCalcule calling this between its parallel loops.
            const std::shared_lock lock(hklsProfilesLockSlim);
            for (const DirectionEntry& entry : hklsProfiles) known = known || entry.Direction == *direction;
        }
        if (!known) hklsProfilesAddLockSlim(*direction, true);
    }
}

// Reads the registry without a lock, so it may run only once registration is over, as in loop D
// and the later loop over the user reflections. The result keeps the registry's order, one item
// per entry.
std::optional<std::vector<Math::DirectionCosines>> Phase::CalculateAnglesToReflection(
    const std::optional<ReflectionXI::HKLTriple>& hkl) const
{
    if (hklsProfiles.empty() || !cell || !cell->Lattice) return std::nullopt;
    std::vector<Math::DirectionCosines> angles;
    angles.reserve(hklsProfiles.size());
    for (const DirectionEntry& entry : hklsProfiles) {
        Math::DirectionCosines angle{entry.Direction, std::nullopt};
        // This tests whether Origin holds a value, not whether it is true, so directions of
        // profile terms (false) get cosines as well. Without indices the item keeps its direction
        // but has no cosines.
        if (entry.Origin && hkl) angle.Cosines = cell->Lattice->CalculeCosPhi(entry.Direction, *hkl, cell->Laue);
        angles.push_back(std::move(angle));
    }
    return angles;
}

void Phase::ProcessProfilesWithCellInfo(const Profiles::ProfileList* profiles, const Math::CarrierToCalcule*)
{
    if (profiles == nullptr) return;
    for (const auto& term : *profiles) {
        if (IsCancelled()) return;
        if (!term || !term->get_NeedLatticeAndLaue() || typeid(*term) != typeid(Profiles::VoigtianSize)) continue;
        // The indices come from the carrier, so CompleteCarrierPhase must have run first, as
        // PreCalculeCell ensures.
        static_cast<Profiles::VoigtianSize&>(*term).SetSymmetry(carrierPhase->LatticeIndex, carrierPhase->LaueIndex,
                                                                carrierPhase->LatticeSetting);
    }
}

// Called after the cell's own pre-calculation, so that the copied values are those of the current
// cycle. Without a lattice the carrier keeps what it held.
void Phase::CompleteCarrierPhase()
{
    if (!cell || !cell->Lattice) return;
    const Crystallography::LatticeBase& lattice = *cell->Lattice;
    AllCarriers::CarrierPhase& c = *carrierPhase;
    // 255 marks a cell with no declared Laue symmetry.
    c.LaueIndex = cell->Laue ? Dovrakel::Crystallography::SGMethods::GetLaueIndex(*cell->Laue) : 255;
    c.LatticeParameters = lattice.GetLatticeParameters();
    c.LatticeSetting = lattice.axisChoice;
    c.LatticeIndex = static_cast<std::uint8_t>(Dovrakel::Crystallography::SGMethods::GetLatticeIndex(&lattice));
    c.G = lattice.MetricTensor;
    c.GStar = lattice.ReciprocalMetricTensor;
}

// Mean of the elements' absorptions weighted by atom weight: weights 1 and 3 with absorptions 10
// and 2 give (10 + 6) / 4 = 4.
double Phase::CalculeXRAbsorption() const
{
    if (!cell || !cell->Atoms || cell->Atoms->empty()) return 0.0;
    double w = 0.0;
    double s = 0.0;
    for (const auto& atom : *cell->Atoms) {
        if (!atom) continue;
        const double m = atom->TotalWeigth();
        w += m;
        s += m * (atom->ElementInfo ? atom->ElementInfo->Absorption : 0.0);
    }
    // Atoms whose weights sum to zero give NaN, which differs from the 0 returned when there are
    // no atoms at all.
    return w == 0.0 ? std::numeric_limits<double>::quiet_NaN() : s / w;
}

}  // namespace Dovrakel::Objects::Diffraction
