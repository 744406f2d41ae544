#pragma once
// The CELL script object: the crystal of one phase. It turns its first parameter (a space
// group, a lattice-system word or a Laue symbol) into a lattice, symmetry operators and a Laue
// class, keeps the atoms and REFLECTIONHKL children of its block, and per experiment keeps its
// reflection list current: regenerated only when the symmetry, a site, the lattice or the d
// range moved enough, with multiplicities, systematic absences removed, user reflections
// linked, and d and |F|² refreshed. It also reports cell, atoms, volume and density.
//
// Threads: a cell is processed and pre-calculated by one thread at a time; the per-reflection
// steps inside run as parallel loops that only read atoms, lattice and element records.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "crystal/AtomConstruction.h"
#include "crystal/AtomInfo.h"
#include "crystal/CellMethods.h"
#include "crystal/CellResultsSeam.h"
#include "crystal/CrystalCodes.h"
#include "crystal/HallOperation.h"
#include "crystal/IWyckoffServices.h"
#include "crystal/LatticeBase.h"
#include "crystal/ReflectionHKLUser.h"
#include "crystal/ReflectionLoops.h"
#include "crystal/SymmetryClosure.h"
#include "foundation/CacheBudget.h"
#include "foundation/DictionarySlim.h"
#include "foundation/ListSlim.h"
#include "language/objects/ObjectBase.h"
#include "spacegroups/SpaceGroupInfo.h"

namespace Dovrakel::Objects::AllCarriers {
class CarrierExperimental;
}

namespace Dovrakel::Objects::Crystallography {

// The element records of an experiment by atomic number.
using AtomInfoDictionary = Plinthos::Collections::DictionarySlim<std::int16_t, std::shared_ptr<Atoms::AtomInfo>>;
using UserReflectionList = Plinthos::Collections::ListSlim<std::shared_ptr<ReflectionHKLUser>>;

class Cell final : public ObjectBase, public ICellResults {
public:
    Cell();

    // ---- data model ----
    std::optional<AtomList> Atoms;                       // atom children in line order; none without atoms
    std::unique_ptr<UserReflectionList> UserReflections; // REFLECTIONHKL children; made at the first one
    std::shared_ptr<Atoms::IWyckoffServices> WyckoffServices;
    Dovrakel::Crystallography::SpaceGroupInfo SpaceGroup{0, 0, {}, {}, {}, 0, 0, {}};  // fresh: Index 0
    std::unique_ptr<LatticeBase> Lattice;                // none while the first parameter is not recognized
    std::optional<Dovrakel::Crystallography::HallOperation> Generators;
    std::optional<Dovrakel::Crystallography::OperatorArray> Operators;  // none for a lattice word or Laue symbol
    LaueCode Laue;
    bool SpaceGroupChanged = false;
    bool UserReflectionsRemoved = false;
    std::unique_ptr<ReflectionDictionary> Reflections;
    std::optional<std::vector<double>> LastParameters;   // lattice parameters at the last generation
    std::deque<std::int64_t> RemovalQueue;
    std::shared_mutex RemovalLock;
    double DMin = 0.0, DMax = 0.0;                       // d range of the current list
    std::int32_t LastAtomCount = 0;
    bool LastUseAnomalous = false;
    bool UseAnomalous = false;
    std::int64_t StartTime = 0, StepTime = 0;            // stopwatch readings, ms

    // How often the list was generated and |F|² of a record was formed, since the cell was made.
    std::int64_t GenerationCount = 0;
    std::atomic<std::int64_t> StructureFactorCount{0};

    // ---- syntax: CELL spaceGroup latticeParameter ... with atoms and REFLECTIONHKL below ----
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    const ParameterTable<BoundEntry>* ParameterMax() const override;
    const std::vector<PropertyType>* PropertiesType() const override;
    const std::vector<std::string>* PropertyNames() const override;
    const std::vector<ValueEntry>* PropertyDefault() const override;
    const std::vector<BoundEntry>* PropertyMin() const override;
    std::int32_t TotalChildrenList() const override { return 2; }
    std::int32_t TerminalLevel() const override { return 4; }

    // ---- processing ----
    // Takes the Wyckoff service from the service container once; none registered is a
    // programming fault (ArgumentException naming "wyckoffServices").
    void BeforeProcessAnything() override;
    void AllwaysBeforeProcess() override;
    void AssignChildrenList() override;
    void VerifyProcess() override;
    void PosProcess() override;
    bool ProcessChildren(const Dovrakel::ObjectFields& record) override;
    void VerifyPreCalcule() override;
    void PreCalculeNode() override;

    // The (species key, atomic number) of every atom in order; none without atoms.
    std::optional<std::deque<std::pair<std::string, std::int16_t>>> GetAtoms() const;

    // ---- per experiment ----
    // Brings the cell up to date for an experiment carrier (its CarrierToCalcule, AtomInfos
    // and UseAnomalousScattering).
    void PreCalcule(const AllCarriers::CarrierExperimental& carrier);
    void PreCalcule(const Math::CarrierToCalcule& data, const AtomInfoDictionary& atomInfos,
                    bool useAnomalousScattering);
    // Steps 7 and 8 of the pre-calculation: a lattice parameter that moved this far from its value
    // at the last generation, or a d range this far from the last generation's, makes the list be
    // generated again.
    static bool LatticeParameterMoved(double last, double now);
    static bool DRangeMoved(double lastDMin, double lastDMax, double dMin, double dMax);
    // A cell is only pre-calculated per experiment and adds nothing to a pattern itself.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;

    void RemoveRefEnqueue(std::int64_t key);
    void removeReflection(std::deque<std::int64_t>& queue);
    // The absence test of a freshly generated list.
    void FVerify();

    // ---- results ----
    void GetResults(Results::ResultsCell& results, const Math::CarrierToCalcule* data) override;
    void calculeFToResults(bool anomalous);
    double CalculeDensity(double volume) const;
    double CalculeDensityEsd(double volume, double volumeEsd) const;

    // The operators, or none.
    const Dovrakel::Crystallography::OperatorArray* OperatorsOrNull() const
    {
        return Operators ? &*Operators : nullptr;
    }
    bool Centro() const { return SpaceGroup.Centro != 0; }
    // The key and record of every entry of the list, in its order, as the list stands now. The
    // records are the list's own (no reference is counted on them, which the threads of a pass
    // would otherwise all write); the keys and records stay valid until the list next changes.
    using ListedRecord = std::pair<std::int64_t, ReflectionHKL*>;
    const std::vector<ListedRecord>& ListRecords();
    // The loops of a pass over the listed records (this cell's and its phase's) take them in
    // chunks of PassGrain, and share one affinity: a record and what is made from it stay with
    // one thread from loop to loop and from pass to pass.
    static constexpr std::size_t PassGrain = 16;
    LoopAffinity& PassAffinity() { return passAffinity_; }
    // The atoms as the last structure-factor step saw them.
    const AtomStates& StructureFactorStates() const { return atomStates_; }
    // Bytes of the process's cache budget held for the records' kept terms.
    std::size_t KeptTermsBytes() const { return termsReservation_.Bytes(); }
    // The records' kept terms as they stand, for another build of this cell; none while no
    // terms are kept.
    std::shared_ptr<const KeptTermsOffer> OfferKeptTerms();
    // Terms another build of this cell offered: the structure-factor steps take them where
    // they fit (KeptTermsOffer), into the records' kept terms or, where none are kept (a
    // twin's cell), as those of each |F|² summed; until another offer replaces them.
    void TakeKeptTermsOffer(std::shared_ptr<const KeptTermsOffer> offer) { termsOffered_ = std::move(offer); }

private:
    void ProcessLattice();
    bool IsStopped() const;
    void TimingLine(const char* text, bool sinceStart);
    // The steps of PreCalcule.
    bool StartOfPass();
    bool PreCalculeAtoms(const Math::CarrierToCalcule& data, const AtomInfoDictionary& atomInfos,
                         bool useAnomalous, bool anomalousChanged);
    void GenerateList(const Math::CarrierToCalcule& data);
    // A large list made again with room for its records only, when the
    // families took out at least half of the `offered` triples.
    void CompactReflections(std::size_t offered);
    void LinkUserReflections(const Math::CarrierToCalcule& data);
    void LinkUserReflection(ReflectionHKLUser& u, std::set<const ReflectionHKL*>& linkedNow,
                            std::vector<std::pair<const ReflectionHKL*, std::int32_t>>& linkLines);
    void UnlinkUserReflections();
    // Drops the record's link when it is no longer a child of the cell, or was not confirmed in this pass.
    void CheckLink(ReflectionHKL& record) const;
    void StructureFactorStep(bool recompute, bool useAnomalous);
    bool IsChild(const IReflectionLink* link) const;
    std::int32_t AtomCount() const { return Atoms ? static_cast<std::int32_t>(Atoms->size()) : 0; }

    AtomStates atomStates_;
    // The list of ListRecords, kept from pass to pass.
    std::vector<ListedRecord> listed_;
    LoopAffinity passAffinity_;
    // What the records' kept terms hold of the process's cache budget.
    Plinthos::CacheReservation termsReservation_;
    // The terms another build of this cell offered (TakeKeptTermsOffer).
    std::shared_ptr<const KeptTermsOffer> termsOffered_;
    // REFLECTIONHKL objects dropped by processing, kept alive until the next pre-calculation
    // has unlinked them: records still point at them until then.
    std::vector<std::shared_ptr<ReflectionHKLUser>> retiredUserReflections_;
    // Lines of the REFLECTIONHKL already reported as repeating a family, in this run.
    std::set<std::int32_t> repeatReported_;
    // The first parameter as last set up.
    std::string lastSymbolText_;
};

}  // namespace Dovrakel::Objects::Crystallography
