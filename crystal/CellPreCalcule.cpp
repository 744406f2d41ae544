// The per-experiment pre-calculation of a cell: lattice values, atoms and their positions,
// the decision to generate the reflection list again, its multiplicities and absences, the
// links of the user reflections, and d and |F|² of every record.
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "crystal/AtomPositions.h"
#include "crystal/Cell.h"
#include "crystal/ReflectionLoops.h"
#include "foundation/NumberFormat.h"
#include "foundation/ProgressLine.h"
#include "language/CarrierExperimental.h"
#include "language/CarrierToCalcule.h"
#include "language/DovrakelStatic.h"
#include "language/CancellableFor.h"
#include "language/IPools.h"
#include "language/objects/ProgrammingFaults.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using RecordPair = std::pair<std::int64_t, std::shared_ptr<ReflectionHKL>>;

// Runs body(item) over the items on the thread pool, with the run's cancellation token; body
// answers false to stop the loop. Returns false when the loop was stopped or cancelled.
template <class Item, class Body>
bool ParallelLoop(IPools& pools, const std::vector<Item>& items, const Body& body)
{
    return CancellableFor(pools, items.size(), [&](std::size_t i) { return body(items[i]); });
}

// Records looked at together for their absences: a few operators each.
constexpr std::size_t AbsenceGrain = 256;

std::int64_t Now() { return Basic::DovrakelStatic::Stopwatch().ElapsedMilliseconds(); }

}  // namespace

bool Cell::LatticeParameterMoved(double last, double now)
{
    // A move of exactly 0.01 written in the script (5.640 to 5.650) comes out a few ulps above
    // it; the margin keeps it below, as written.
    constexpr double LatticeThreshold = 0.01 * (1.0 + 1e-9);
    return std::fabs(last - now) > LatticeThreshold;
}

bool Cell::DRangeMoved(double lastDMin, double lastDMax, double dMin, double dMax)
{
    return std::fabs((lastDMin - dMin) / dMin) > 0.001 || std::fabs((lastDMax - dMax) / dMax) > 0.001;
}

bool Cell::IsStopped() const { return pools()->get_IsCancel() || pools()->get_isCancelOptimiation(); }

void Cell::TimingLine(const char* text, bool sinceStart)
{
    IPools& run = *pools();
    if (!run.get_TerminalDetail() || run.get_IsOptimizing()) return;
    const std::int64_t now = Now();
    const std::int64_t elapsed = now - (sinceStart ? StartTime : StepTime);
    StepTime = now;
    run.TerminalWrite(5, ClassName() + text + Plinthos::Numbers::Format(static_cast<double>(elapsed), "F0") + "ms]");
}

void Cell::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("Cell::PreCalcule");
}

void Cell::CalculeYc() { throw NotImplementedException("Cell::CalculeYc"); }

void Cell::RemoveRefEnqueue(std::int64_t key)
{
    std::unique_lock lock(RemovalLock);
    RemovalQueue.push_back(key);
}

void Cell::removeReflection(std::deque<std::int64_t>& queue)
{
    std::deque<std::int64_t> keys;
    {
        std::unique_lock lock(RemovalLock);
        keys.swap(queue);
    }
    if (!Reflections) return;
    for (const std::int64_t key : keys) Reflections->Remove(key);
}

void Cell::PreCalcule(const AllCarriers::CarrierExperimental& carrier)
{
    PreCalcule(carrier.CarrierToCalcule, carrier.AtomInfos, carrier.UseAnomalousScattering);
}

void Cell::PreCalcule(const Math::CarrierToCalcule& data, const AtomInfoDictionary& atomInfos,
                      bool useAnomalousScattering)
{
    StartTime = StepTime = Now();
    // 1-2: the lattice values.
    if (IsStopped() || !Lattice) return;
    ObjectBase::PreCalcule(&data, nullptr);
    Lattice->CalculeLatticeParameters();
    Lattice->VerifyPreCalcule(&data, nullptr, nullptr);
    // While a refinement searches its problem variables nothing stops on the problem just
    // listed: a cell of such parameters has no reflections to make, and goes no further.
    if (IsStopped() || !Lattice->ParametersUsable()) return;

    // 3: records made for user reflections wait for their confirmation in this pass.
    if (!StartOfPass()) return;
    TimingLine(": Calculando Lattice Parameters [", false);

    // 4
    const bool atomCountChanged = LastAtomCount != CountChildrenList.at(0);
    bool anomalousChanged = false;
    atomInfos.Visit([&anomalousChanged](std::int16_t, const std::shared_ptr<Atoms::AtomInfo>& info) {
        if (anomalousChanged || !info) return;
        const auto& scattering = info->Scattering;
        if (!scattering || !scattering->Values || scattering->Values->X != info->PreviousValues.X ||
            scattering->Values->Y != info->PreviousValues.Y)
            anomalousChanged = true;
    });

    // 5-6
    if (!PreCalculeAtoms(data, atomInfos, useAnomalousScattering, anomalousChanged)) return;
    TimingLine(": Cálculo da multiplicidade dos átomos [", false);

    // 7: the moves are measured from the parameters of the last generation, so a slow drift
    // regenerates once it adds up.
    bool anySiteChanged = false;
    if (Atoms)
        for (const auto& atom : *Atoms) anySiteChanged = anySiteChanged || atom->SiteChanged;
    const std::vector<Math::Nodes::Node*>& nodes = Lattice->parameterNodes;
    if (!LastParameters || LastParameters->size() != nodes.size()) LastParameters.emplace(nodes.size(), 0.0);
    bool latticeMoved = false;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        const double v = nodes[j]->GetValue(&data, nullptr, nullptr);
        if (LatticeParameterMoved((*LastParameters)[j], v)) latticeMoved = true;
    }

    // 8
    const bool dRangeChanged = DRangeMoved(DMin, DMax, data.DMin, data.DMax);

    // 9
    if (AtomCount() > 0 && (SpaceGroupChanged || anySiteChanged || latticeMoved || dRangeChanged)) GenerateList(data);
    TimingLine(": Cálculo da lista de reflexão e multiplicidade[", false);

    // 10-11
    if (pools()->get_IsCancel()) return;
    if (UserReflections && UserReflections->Count() > 0) {
        LinkUserReflections(data);
        removeReflection(RemovalQueue);
    } else if (UserReflectionsRemoved) {
        UnlinkUserReflections();
        removeReflection(RemovalQueue);
    }

    // 12-13
    bool anyScatteringChanged = false;
    if (Atoms)
        for (const auto& atom : *Atoms) anyScatteringChanged = anyScatteringChanged || atom->ScatteringChanged;
    if (LastUseAnomalous != useAnomalousScattering) {
        LastUseAnomalous = useAnomalousScattering;
        anyScatteringChanged = true;
    }
    UseAnomalous = useAnomalousScattering;
    const bool recompute = SpaceGroupChanged || Lattice->parametersChanged || atomCountChanged ||
                           anyScatteringChanged || anomalousChanged || dRangeChanged;

    // 14
    const bool haveUserReflections = UserReflections && UserReflections->Count() > 0;
    if (recompute || UserReflectionsRemoved || haveUserReflections) {
        StructureFactorStep(recompute, useAnomalousScattering);
        removeReflection(RemovalQueue);
    }
    TimingLine(": Cálculo dos picos HKL [", false);

    // 15-16
    if (anyScatteringChanged && Atoms)
        for (const auto& atom : *Atoms) atom->ScatteringChanged = false;
    SpaceGroupChanged = false;
    Lattice->parametersChanged = false;
    LastAtomCount = AtomCount();
    retiredUserReflections_.clear();
    TimingLine(": Cáculo total da célula [", true);
}

const std::vector<Cell::ListedRecord>& Cell::ListRecords()
{
    listed_.clear();
    if (Reflections)
        Reflections->Visit([this](std::int64_t key, const std::shared_ptr<ReflectionHKL>& record) {
            listed_.emplace_back(key, record.get());
        });
    return listed_;
}

bool Cell::StartOfPass()
{
    if (!Reflections) Reflections = std::make_unique<ReflectionDictionary>();
    try {
        // A few instructions a record, so on this thread.
        const CancellationToken token = pools()->get_Token();
        Reflections->Visit([](std::int64_t, const std::shared_ptr<ReflectionHKL>& record) {
            if (record == nullptr) return;
            if (record->IsUserCreated()) record->MarkedForRemoval = true;
            record->LinkVerified = false;
        });
        return !token.IsCancellationRequested();
    } catch (const std::exception& e) {
        pools()->ErrorsWrite(Line(), 2410, ObjectClass(), e.what());
        return false;
    }
}

bool Cell::PreCalculeAtoms(const Math::CarrierToCalcule& data, const AtomInfoDictionary& atomInfos,
                           bool useAnomalous, bool anomalousChanged)
{
    if (Atoms) {
        for (const auto& atom : *Atoms) {
            atom->SetMetric(Lattice->MetricTensor);
            atom->PreCalcule(&data, nullptr);
            if (IsStopped()) return false;
            if (SpaceGroupChanged || atom->PositionsChanged) {
                Dovrakel::Crystallography::SGMethods::CalculeAtomsPositions(OperatorsOrNull(), *atom);
                atom->PositionsChanged = false;
            }
            const std::optional<std::shared_ptr<Atoms::AtomInfo>> info = atomInfos.Find(atom->ScatteringRow.Z);
            if (!info || !*info) {
                auto cleared = std::make_shared<Atoms::AtomInfo>(0, std::nullopt);
                cleared->ClearAllData();
                atom->SetASF(cleared, useAnomalous);
            } else if (anomalousChanged || (useAnomalous && (atom->FPrime == 0.0 || atom->FDoublePrime == 0.0))) {
                atom->SetASF(*info, useAnomalous);
            }
        }
    }
    return !IsStopped();
}

void Cell::GenerateList(const Math::CarrierToCalcule& data)
{
    const std::vector<Math::Nodes::Node*>& nodes = Lattice->parameterNodes;
    for (std::size_t j = 0; j < nodes.size(); ++j) (*LastParameters)[j] = nodes[j]->GetValue(&data, nullptr, nullptr);
    DMin = data.DMin;
    DMax = data.DMax;
    ++GenerationCount;

    Plinthos::ProgressLine progress("Generating the reflections",
                                    [this](const std::string& line) { pools()->TerminalProgress(2, line); });
    Reflections->Clear();
    // Without a Laue class no family closes an index run early: every triple is offered.
    progress.Doing("index triples");
    Lattice->CalculeListReflection(*Reflections, data, !Laue.has_value());
    const auto offered = static_cast<std::size_t>(Reflections->Count());
    for (const auto& atom : *Atoms) atom->SiteChanged = false;
    progress.Doing("multiplicities and absences of " + std::to_string(offered) + " reflections");
    if (Laue) Lattice->CalculeReflectionMultiplicity(*Reflections, Laue);
    FVerify();
    removeReflection(RemovalQueue);
    CompactReflections(offered);
}

void Cell::CompactReflections(std::size_t offered)
{
    // The list was made with room for every triple offered, and the families
    // and the absences took out many; a large one that kept at most half of
    // them is made again with room for its records only (in the same order).
    // A cell with user reflections keeps its list, whose freed room they take.
    constexpr std::size_t LargeList = 8192;
    const std::size_t kept = static_cast<std::size_t>(Reflections->Count());
    if (kept <= LargeList || kept > offered / 2 || (UserReflections && UserReflections->Count() > 0)) return;
    auto compact = std::make_unique<ReflectionDictionary>();
    compact->Reserve(kept);
    for (auto& [key, record] : Reflections->Snapshot()) compact->Add(key, std::move(record));
    Reflections = std::move(compact);
}

void Cell::FVerify()
{
    if (!Reflections) return;
    const Dovrakel::Crystallography::OperatorArray* operators = OperatorsOrNull();
    const std::vector<RecordPair> records = Reflections->Snapshot();
    // The records are looked at on the pool and queued for removal on this thread, in the
    // list's order: a lock taken for every absent record would pass from thread to thread.
    std::vector<char> removed(records.size(), 0);
    ChunkedFor(*pools(), records.size(), AbsenceGrain, [&](std::size_t i) {
        ReflectionHKL* record = records[i].second.get();
        if (record == nullptr || record->MarkedForRemoval) {
            removed[i] = 1;
        } else if (!record->IsUserCreated() && CellMethods::IsSystematicallyAbsent(record->HKL(), operators)) {
            record->MarkedForRemoval = true;
            removed[i] = 1;
        }
        return !pools()->get_IsCancel();
    });
    std::unique_lock lock(RemovalLock);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (removed[i]) RemovalQueue.push_back(records[i].first);
}

bool Cell::IsChild(const IReflectionLink* link) const
{
    if (!UserReflections) return false;
    bool found = false;
    UserReflections->Visit([&](const std::shared_ptr<ReflectionHKLUser>& u) {
        if (u.get() == link) found = true;
    });
    return found;
}

void Cell::CheckLink(ReflectionHKL& record) const
{
    if (record.link == nullptr) return;
    if (record.LinkVerified) {
        if (UserReflections && !IsChild(record.link)) record.link = nullptr;
    } else {
        record.link = nullptr;
        record.LinkVerified = true;
    }
}

void Cell::LinkUserReflections(const Math::CarrierToCalcule& data)
{
    // In declaration order, so which of two REFLECTIONHKL of one family gets the record does
    // not depend on thread timing: the first one keeps it.
    std::set<const ReflectionHKL*> linkedNow;
    std::vector<std::pair<const ReflectionHKL*, std::int32_t>> linkLines;
    for (const std::shared_ptr<ReflectionHKLUser>& u : UserReflections->Snapshot()) {
        if (!u) {
            UserReflections->Remove(u);
            continue;
        }
        u->PreCalcule(&data, nullptr);
        if (pools()->get_isCancelOptimiation() || pools()->get_IsCancel()) return;
        LinkUserReflection(*u, linkedNow, linkLines);
    }
}

void Cell::LinkUserReflection(ReflectionHKLUser& u, std::set<const ReflectionHKL*>& linkedNow,
                              std::vector<std::pair<const ReflectionHKL*, std::int32_t>>& linkLines)
{
    const HKLTriple hkl = u.get_HKL();
    const auto link = [&](ReflectionHKL& record) {
        record.link = &u;
        record.LinkVerified = true;
        record.MarkedForRemoval = false;
        linkedNow.insert(&record);
        linkLines.emplace_back(&record, u.Line());
    };
    const auto repeats = [&](const ReflectionHKL& record) {
        u.ReflectionKey = NoReflectionKey;
        std::int32_t first = 0;
        for (const auto& [r, line] : linkLines)
            if (r == &record) first = line;
        if (repeatReported_.insert(u.Line()).second) {
            pools()->TerminalWrite(2, "REFLECTIONHKL [" + std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " +
                                          std::to_string(hkl[2]) + "] (line " + std::to_string(u.Line()) +
                                          ") repeats the family of line " + std::to_string(first) +
                                          " and is not used");
        }
    };

    if (u.ReflectionKey != NoReflectionKey && !Reflections->ContainsKey(u.ReflectionKey))
        u.ReflectionKey = NoReflectionKey;

    if (u.ReflectionKey != NoReflectionKey) {
        const std::shared_ptr<ReflectionHKL> r = Reflections->Get(u.ReflectionKey);
        const bool userCreated = r->IsUserCreated();
        const bool sameFamily = Lattice->IsSameFamily(hkl, r->HKL());
        if (sameFamily) {
            if (linkedNow.count(r.get()) != 0 && r->link != &u) {
                repeats(*r);
            } else {
                link(*r);
            }
            return;
        }
        if (userCreated) {
            // Made for other indices: it goes, and this object gets a new record next time.
            r->MarkedForRemoval = true;
            RemoveRefEnqueue(u.ReflectionKey);
            return;
        }
        if (linkedNow.count(r.get()) == 0) r->link = nullptr;
        r->LinkVerified = true;
        u.ReflectionKey = NoReflectionKey;
    }

    for (const std::int64_t key : Reflections->GetKeysList()) {
        const std::optional<std::shared_ptr<ReflectionHKL>> found = Reflections->Find(key);
        if (!found || !*found) continue;
        ReflectionHKL& r = **found;
        if (r.link == &u && r.IsUserCreated() && r.MarkedForRemoval) continue;  // queued above
        if (!Lattice->IsSameFamily(hkl, r.HKL())) continue;
        if (linkedNow.count(&r) != 0) {
            repeats(r);
            return;
        }
        link(r);
        u.ReflectionKey = key;
        return;
    }

    auto record = std::make_shared<ReflectionHKL>();
    record->link = &u;
    record->line = u.Line();
    std::int64_t key = Lattice->CalculeReflectionIndex(hkl);
    while (!Reflections->TryAdd(key, record)) ++key;
    record->LinkVerified = true;
    linkedNow.insert(record.get());
    linkLines.emplace_back(record.get(), u.Line());
    u.ReflectionKey = key;
    Lattice->CalculeReflectionMultiplicity(*record, Laue);
}

void Cell::UnlinkUserReflections()
{
    ParallelLoop(*pools(), Reflections->Snapshot(), [&](const RecordPair& pair) {
        ReflectionHKL* r = pair.second.get();
        if (r == nullptr || r->link == nullptr) return true;
        const bool userCreated = r->IsUserCreated();
        CheckLink(*r);
        if (!userCreated) {
            r->MarkedForRemoval = false;
        } else {
            RemoveRefEnqueue(pair.first);
        }
        return !(pools()->get_isCancelOptimiation() || pools()->get_IsCancel());
    });
}

std::shared_ptr<const KeptTermsOffer> Cell::OfferKeptTerms()
{
    if (AtomCount() == 0 || termsReservation_.Bytes() == 0 || !Reflections) return nullptr;
    // Listed apart from listed_, which the pass's loops may hold.
    std::vector<ListedRecord> records;
    Reflections->Visit([&](std::int64_t key, const std::shared_ptr<ReflectionHKL>& record) {
        records.emplace_back(key, record.get());
    });
    return std::make_shared<const KeptTermsOffer>(atomStates_, records);
}

void Cell::StructureFactorStep(bool recompute, bool useAnomalous)
{
    const bool haveAtoms = AtomCount() > 0;
    if (haveAtoms) atomStates_.Refresh(&*Atoms);
    const AtomList* atoms = haveAtoms ? &*Atoms : nullptr;
    const bool centro = Centro();
    const LatticeBase& lattice = *Lattice;
    const std::vector<ListedRecord>& records = ListRecords();
    // The per-atom terms are kept while those of every record fit the process's cache budget
    // beside its other caches; otherwise every |F|² is summed afresh, to the same value. The
    // budget is asked when every record is formed again; a record formed alone (a
    // REFLECTIONHKL added) is summed afresh.
    bool keep = false;
    if (!haveAtoms) {
        termsReservation_.Reset();
    } else if (recompute) {
        keep = termsReservation_.Resize(records.size() *
                                        StructureFactorTerms::BytesFor(atoms->size(), atomStates_.Species().size()));
    }
    // Terms offered by another build of this cell, where the atoms stand as they stood there.
    const KeptTermsOffer* offer =
        haveAtoms && termsOffered_ && termsOffered_->Fits(atomStates_) ? termsOffered_.get() : nullptr;
    const auto form = [&](std::int64_t key, std::size_t at, ReflectionHKL& r) {
        CheckLink(r);
        lattice.CalculeD(r);
        // A record made in a pass without other changes (a REFLECTIONHKL added to the script)
        // has never had its |F|²: it gets it now rather than keep 1.0.
        if (!haveAtoms || (!recompute && r.F2Formed)) return false;
        if (keep) {
            if (!r.Terms) r.Terms = std::make_unique<StructureFactorTerms>();
            if (offer != nullptr) offer->Give(key, at, r.HKL(), *r.Terms, atomStates_);
            r.F2 = CellMethods::CalculeStructureFactorKept(*r.Terms, r.HKL(), r.D, atoms, atomStates_, useAnomalous,
                                                           centro, lattice.AStar, lattice.BStar, lattice.CStar);
        } else {
            if (recompute) r.Terms.reset();
            const std::optional<double> offered =
                offer != nullptr ? offer->F2(key, at, r.HKL(), r.D, atoms, atomStates_, useAnomalous, centro,
                                             lattice.AStar, lattice.BStar, lattice.CStar)
                                 : std::nullopt;
            r.F2 = offered ? *offered
                           : CellMethods::CalculeStructureFactorDirect(r.HKL(), r.D, atoms, atomStates_, useAnomalous,
                                                                       centro, lattice.AStar, lattice.BStar,
                                                                       lattice.CStar);
        }
        r.F2Formed = true;
        return true;
    };
    // The count of the records formed is added once a chunk.
    ChunkedRanges(*pools(), records.size(), PassGrain, [&](std::size_t begin, std::size_t end) {
        std::int64_t formed = 0;
        bool goesOn = true;
        for (std::size_t i = begin; i < end && goesOn; ++i) {
            const auto& [key, r] = records[i];
            if (r == nullptr || r->MarkedForRemoval) {
                RemoveRefEnqueue(key);
                continue;
            }
            if (form(key, i, *r)) ++formed;
            goesOn = !(pools()->get_isCancelOptimiation() || pools()->get_IsCancel());
        }
        if (formed != 0) StructureFactorCount += formed;
        return goesOn;
    }, &passAffinity_);
    if (haveAtoms && recompute && !keep) termsReservation_.Reset();
}

}  // namespace Dovrakel::Objects::Crystallography
