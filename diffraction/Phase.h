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

#include "diffraction/PreferredOrientation.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/ListSlim.h"
#include "language/CarrierPhase.h"
#include "language/ReentrantSharedMutex.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Crystallography {
class Cell;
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
    bool IsCancelled() const;
};

}  // namespace Dovrakel::Objects::Diffraction
