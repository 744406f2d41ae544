#pragma once
// PHASE ["label"]: one crystalline or user-described component of a powder
// pattern, a child of an EXPERIMENTAL or SIMULATION. It holds its cell, its
// own profile terms, its REFLECTIONXI / PEAKXI objects and preferred-
// orientation models, and keeps them between runs: the n-th block of a kind
// reuses the n-th object of that kind, missing ones are made and stale ones
// dropped. Beside every user reflection it keeps the reflection's
// calculation object, at the same index. Its carrier hands the lattice and
// the phase's profile list to its terms, reflections and models.
//
// Threads: processed on the building thread; the locks, the concurrent
// dictionary of cell reflections and the problem queues serve the parallel
// pre-calculation of the phase's reflections.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <tbb/concurrent_hash_map.h>

#include "diffraction/Peak.h"
#include "diffraction/PreferredOrientation.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/ListSlim.h"
#include "language/CarrierPhase.h"
#include "language/ReentrantSharedMutex.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Crystallography {
class Cell;
class ReflectionHKL;
}
namespace Dovrakel::Results {
class ResultsPhase;
}

namespace Dovrakel::Objects::Diffraction {

// A crystallographic direction whose angles to every reflection the phase's
// direction-dependent terms need, with its optional origin mark.
struct DirectionEntry {
    std::array<std::int32_t, 3> Direction{0, 0, 0};
    std::optional<bool> Origin;
};

class Phase final : public ObjectBase {
public:
    static constexpr std::size_t ProblemKinds = 12;
    using ReflectionDictionary = tbb::concurrent_hash_map<std::int64_t, std::shared_ptr<ReflectionXI>>;
    using UserReflections = Plinthos::Collections::ListSlim<std::shared_ptr<ReflectionXI>>;

    // Initialises the properties and processes the PHASE block.
    explicit Phase(const Dovrakel::ObjectFields& record);

    // ---- data model ----
    std::shared_ptr<Crystallography::Cell> cell;  // made at the first CELL block and kept
    std::shared_ptr<Profiles::ProfileList> profiles;
    std::optional<std::vector<std::shared_ptr<ReflectionXIUser>>> reflectionsXIUser;
    std::optional<PreferredOrientationBase::POList> preferredOrientations;
    std::shared_ptr<AllCarriers::CarrierPhase> carrierPhase = std::make_shared<AllCarriers::CarrierPhase>();
    // One calculation object per cell reflection, by the cell's key; made at
    // the first pre-calculation with a cell.
    std::unique_ptr<ReflectionDictionary> refCell;
    // The entries of refCell in ascending key order, as the last complete
    // pre-calculation left them: the peaks are added in this order, so the
    // summed pattern does not depend on how the threads filled refCell.
    std::vector<std::pair<std::int64_t, std::shared_ptr<ReflectionXI>>> refCellOrdered;
    // For each of the cell's records in the order the cell lists them, the
    // index of its entry in refCellOrdered, as the last pass found them (the
    // cell lists its records in the order it made them, not by key).
    std::vector<std::size_t> recordEntries;
    // One calculation object per user reflection, at the same index.
    std::unique_ptr<UserReflections> refUser;
    ReentrantSharedMutex refCellLockSlim;
    std::shared_mutex hklsProfilesLockSlim;
    std::vector<DirectionEntry> hklsProfiles;
    std::array<std::unique_ptr<std::deque<ReflectionXI*>>, ProblemKinds> problemQueues;
    std::array<std::mutex, ProblemKinds> problemLocks;
    double scale = 1.0;
    double totalPOFraction = 0.0;

    // ---- syntax: PHASE ["label"] with Scale, CELL, profile terms, REFLECTIONXI / PEAKXI ----
    const SignatureTable* ParametersType() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    std::int32_t TotalChildren() const override { return 1; }
    std::int32_t TotalChildrenList() const override { return 3; }
    std::int32_t TerminalLevel() const override { return 3; }

    // The label written on the PHASE line; none without one.
    std::optional<std::string> get_Label() const;
    // The Scale expression; null when not written (the scale is then 1).
    Math::Nodes::Node* get_nScale() const;
    // Evaluates Scale into `scale`: exactly 1 when not written.
    double CalculeScale(const Math::CarrierToCalcule* data);

    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    // Drops the surplus of each list, publishes the three lists and rebinds
    // the carrier's profile list, so terms added in a later run reach it.
    void AssignChildrenList() override;
    // The phase counts its own children: a second CELL is reported where it is met.
    void VerifyCountChildren() override {}
    // Keeps refUser in step with the user reflections.
    void AfterProcess() override;
    void PreCalculeNode() override;
    // A phase is calculated with its experimental's carrier: programming faults.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;

    // ---- calculation ----
    // Scale, directions, cell, reflections with their peaks, positions,
    // intensities and profiles, then the problems found in them. Runs on a
    // pool thread beside the other phases of the pattern; the reflections are
    // pre-calculated in parallel loops.
    void PreCalcule(const AllCarriers::CarrierExperimental& experimental);
    // Adds the peaks into `yc` on the calling thread: the user reflections in
    // script order, then the cell reflections in key order.
    void CalculeYc(PatternSegments& yc, const AllCarriers::CarrierExperimental& experimental);
    // Inserts under refCellLockSlim in shared mode; false when the key is present.
    bool RefCellTryAdd(std::int64_t key, std::shared_ptr<ReflectionXI> reflection);
    // The atoms of the cell as the element table needs them; none without cell or atoms.
    std::optional<std::deque<std::pair<std::string, std::int16_t>>> GetAtoms() const;

    // ---- directions and the phase carrier ----
    // Appends (direction, origin) under the registry lock.
    void hklsProfilesAddLockSlim(const std::array<std::int32_t, 3>& direction, std::optional<bool> origin);
    // Removes the entry at `index` under the registry lock.
    void hklsProfilesRemoveLockSlim(std::size_t index);
    // Registers the directions of the anisotropic microstructure terms of the list.
    void VerifyHKLProfilesToCalculateAngles(const Profiles::ProfileList* profiles);
    // Registers the directions of the axial orientation models not registered yet.
    void VerifyHKLPOToCalculateAngles();
    // One entry per registered direction with the cosines to the reflection's
    // equivalents; none without registry or cell.
    std::optional<std::vector<Math::DirectionCosines>> CalculateAnglesToReflection(
        const std::optional<ReflectionXI::HKLTriple>& hkl) const;
    // Hands the phase's symmetry to the size terms of the list that need it.
    void ProcessProfilesWithCellInfo(const Profiles::ProfileList* profiles, const Math::CarrierToCalcule* data);
    // Lattice parameters, metric tensors and the Laue, lattice and axis indices from the cell.
    void CompleteCarrierPhase();
    // Σ m·μ / Σ m over the cell's atoms (mass attenuation); 0 without cell or atoms.
    double CalculeXRAbsorption() const;
    // The reflection's combined orientation factor into its poFactor.
    void CalculatePOToReflection(const AllCarriers::CarrierExperimental& experimental, ReflectionXI& reflection);

    // ---- reflection problems ----
    // Queues a reflection under one problem kind; the slot is made on first
    // use. Only this takes the kind's lock, for the one append.
    static void EnqueueProblem(std::unique_ptr<std::deque<ReflectionXI*>>& slot, std::mutex& lock,
                               ReflectionXI* reflection);
    // Runs the twelve checks on one pre-calculated reflection and queues it
    // under every kind it fails; called from the parallel reflection loops.
    void VerifyProblemsInReflection(ReflectionXI& reflection, const CarrierExperimental& experimental);
    // Notes once per pre-calculation which kinds can fail per reflection at
    // all: a value that depends on nothing of the reflection is checked by
    // the property that holds it, so its kind is skipped in the loops.
    void PrepareProblemChecks(const CarrierExperimental& experimental);
    // Kinds 1 to 11 that the reflection loops check; all until prepared.
    std::array<bool, ProblemKinds> problemKindChecked{true, true, true, true, true, true,
                                                      true, true, true, true, true, true};
    // Drains the queues into one error record per kind and sort of fault,
    // listing every reflection concerned; called once the loops are done.
    void ProcessErrorsFromReflection(const CarrierExperimental& experimental);

    // ---- results ----
    // The phase's record of the results: label, properties, scale, cell,
    // profile and orientation objects, surfaces, one row per reported
    // reflection (user reflections first, then the cell's by d descending),
    // relative intensities and mass attenuation. The caller sets Indexes.
    void GetResults(Results::ResultsPhase& record, const AllCarriers::CarrierExperimental& experimental);
    // The chart ticks: per cell reflection with indices, by 2θ ascending (a
    // reflection without peak first, at NaN), the 2θ of its first peak with 0
    // and its hkl; the entries of reflections without indices stay empty at the end.
    struct Ticks {
        std::vector<std::optional<std::array<double, 2>>> Positions;
        std::vector<std::optional<std::array<std::int32_t, 3>>> HKLs;
    };
    Ticks GetReflecitonsData() const;
    // Appends the phase's orientation surfaces and those of the phase's and
    // the experimental's size and strain terms.
    void ResultPO3DImage(const AllCarriers::CarrierExperimental& experimental, Results::ResultsPhase& record) const;

private:
    // Reflections drawn at once in parallel (at most, and at a first
    // calculation), the values their records hold at most when known, and
    // the fewest points a range of the pattern takes when their additions
    // are made.
    static constexpr std::size_t DrawChunk = 1024;
    // Reflections a thread takes at a time while a chunk is drawn. A peak
    // costs thousands of instructions, so small pieces cost little to hand
    // out, and a thread the system stops for a while holds few of them up.
    // In alternating runs on the anglesite example, four pieces in place of
    // sixteen took 0.88 to 0.94 of the wall time at four processors and 0.74
    // to 0.93 at eight.
    static constexpr std::size_t DrawGrain = 4;
    static constexpr std::size_t DrawFirstChunk = 128;
    // The values a chunk's records hold at most, for each of the run's
    // threads (four at least): each thread's share of a chunk's two loops
    // stays the same on more threads, where the waits of more loops would
    // cost more than the room they save. On eight processors 65,536 values
    // in place of 32,768 took 0.976 of the anglesite example's wall time
    // (40 alternating rounds), and 1 MiB more.
    static constexpr std::size_t DrawValuesPerThread = 8192;
    static constexpr std::size_t MinDrawRange = 256;
    // The order of drawing and the additions of a chunk, kept from one
    // calculation to the next.
    std::vector<ReflectionXI*> drawOrder;
    std::vector<Profiles::PatternAdditions> drawings;
    // The points each drawing of the chunk reaches, side by side: a range
    // reads only the drawings that reach it.
    std::vector<Profiles::PatternAdditions::Extent> drawingReach;
    // The values each reflection of the order recorded when last drawn (-1: not yet).
    std::vector<std::int64_t> drawnValues;

    bool IsCancelled() const;
    // The cell's part of PreCalcule (the cell, the orientation models, the
    // shared size terms, loops C and D); false when the pre-calculation stops.
    bool PreCalculeCell(const AllCarriers::CarrierExperimental& experimental);
    // Whether the cell's records are the keys of refCellOrdered (recordEntries then maps them).
    bool MatchRecordEntries(const std::vector<std::pair<std::int64_t, Crystallography::ReflectionHKL*>>& records);
};

}  // namespace Dovrakel::Objects::Diffraction
