// Phase: one pre-calculation for an experiment (scale, directions, cell,
// reflections in parallel, problems) and the addition of its peaks.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <typeinfo>

#include <oneapi/tbb/task_arena.h>

#include "crystal/Cell.h"
#include "crystal/LatticeCodes.h"
#include "crystal/ReflectionLoops.h"
#include "diffraction/POSphericalHarmonic.h"
#include "diffraction/Phase.h"
#include "language/CarrierExperimental.h"
#include "language/CancellableFor.h"
#include "language/IPools.h"
#include "language/nodes/Node.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Experimental = AllCarriers::CarrierExperimental;
using KeyedReflection = std::pair<std::int64_t, std::shared_ptr<ReflectionXI>>;

// Runs body(i) for i in [0, n) on the pool of the calling arena. A cancelled
// run token ends the loop quietly; a recorded error or a cancelled
// optimisation starts no further iteration (those running finish).
template <class Body>
void ParallelLoop(IPools& run, std::size_t n, const Body& body)
{
    const CancellationToken token = run.get_Token();
    CancellableFor(run, n, [&](std::size_t i) {
        body(i);
        return RunGoesOn(run, token);
    });
}

std::vector<KeyedReflection> SortedEntries(const Phase::ReflectionDictionary& dictionary)
{
    std::vector<KeyedReflection> entries(dictionary.begin(), dictionary.end());
    std::sort(entries.begin(), entries.end(),
              [](const KeyedReflection& a, const KeyedReflection& b) { return a.first < b.first; });
    return entries;
}

}  // namespace

bool Phase::RefCellTryAdd(std::int64_t key, std::shared_ptr<ReflectionXI> reflection)
{
    // Shared mode: insertions into the concurrent dictionary never wait for each other.
    const std::shared_lock lock(refCellLockSlim);
    return refCell->insert({key, std::move(reflection)});
}

std::optional<std::deque<std::pair<std::string, std::int16_t>>> Phase::GetAtoms() const
{
    if (!cell) return std::nullopt;
    return cell->GetAtoms();
}

void Phase::CalculatePOToReflection(const Experimental& experimental, ReflectionXI& reflection)
{
    if (!reflection.HKL() || !cell || !preferredOrientations || preferredOrientations->empty()) {
        reflection.poFactor = 1.0;
        return;
    }
    // Expressions of the models may read the reflection's indices and spacing.
    reflection.ProcessCarrierRefBeforePreCalcule(experimental);
    reflection.poFactor =
        Diffraction::CalculatePOToReflection(preferredOrientations, totalPOFraction, &experimental.CarrierToCalcule,
                                             carrierPhase.get(), &reflection.get_Carrier());
}

void Phase::PreCalcule(const Experimental& experimental)
{
    IPools& run = *pools();
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    if (IsCancelled()) return;
    ObjectBase::PreCalcule(data, nullptr);
    Math::Nodes::Node* nScale = get_nScale();
    scale = nScale != nullptr ? nScale->GetValue(data, nullptr, nullptr) : 1.0;
    if (IsCancelled()) return;

    // Directions of the terms every reflection has. No other thread works on
    // this phase yet, so the registry is emptied without its lock.
    hklsProfiles.clear();
    VerifyHKLProfilesToCalculateAngles(experimental.Profiles.get());
    VerifyHKLProfilesToCalculateAngles(carrierPhase->Profiles.get());
    for (const auto& line : experimental.Radiations)
        if (line) VerifyHKLProfilesToCalculateAngles(line->Profiles.get());
    if (IsCancelled() || run.get_isCancelOptimiation()) return;

    // The user reflections' own terms; those of the cell's reflections are
    // registered once loop C has brought refCell up to date, so that even
    // the first pre-calculation gives their reflections the cosines.
    std::vector<std::shared_ptr<ReflectionXI>> users = refUser ? refUser->Snapshot() : decltype(users){};
    if (!users.empty()) {
        ParallelLoop(run, users.size(), [&](std::size_t i) {
            if (users[i]) VerifyHKLProfilesToCalculateAngles(users[i]->Profiles());
        });
        if (IsCancelled()) return;
    }

    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalcule(data, nullptr);
    if (IsCancelled()) return;
    VerifyHKLPOToCalculateAngles();
    if (IsCancelled()) return;
    for (auto& queue : problemQueues)
        if (queue) queue->clear();
    PrepareProblemChecks(experimental);

    if (cell) {
        if (!PreCalculeCell(experimental)) return;
    }
    if (IsCancelled()) return;

    if (!users.empty()) {
        ParallelLoop(run, users.size(), [&](std::size_t i) {
            ReflectionXI* r = users[i].get();
            if (r == nullptr) return;
            if (!hklsProfiles.empty()) r->SetCosPhi(CalculateAnglesToReflection(r->HKL()));
            CalculatePOToReflection(experimental, *r);
            r->PreCalcule(experimental, carrierPhase.get(), scale);
            VerifyProblemsInReflection(*r, experimental);
        });
    }
    if (users.empty() && (!refCell || refCell->size() == 0))
        run.ErrorsWrite(Line(), 4110, ObjectClass(), "No reflection found");
    ProcessErrorsFromReflection(experimental);
}

bool Phase::MatchRecordEntries(const std::vector<Crystallography::Cell::ListedRecord>& records)
{
    const std::size_t n = records.size();
    if (refCellOrdered.size() != n || refCell->size() != n) return false;
    // The records in the order the last pass found them: a look at each, no search.
    const auto matches = [&] {
        if (recordEntries.size() != n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (refCellOrdered[recordEntries[i]].first != records[i].first) return false;
        return true;
    };
    if (matches()) return true;
    // Otherwise the records in key order, walked beside the entries (in key
    // order too). The keys of each are distinct, so a match of every record
    // is a match of the two sets.
    std::vector<std::size_t> byKey(n);
    for (std::size_t i = 0; i < n; ++i) byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&](std::size_t a, std::size_t b) { return records[a].first < records[b].first; });
    recordEntries.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        if (records[byKey[j]].first != refCellOrdered[j].first) {
            recordEntries.clear();
            return false;
        }
        recordEntries[byKey[j]] = j;
    }
    return true;
}

bool Phase::PreCalculeCell(const Experimental& experimental)
{
    IPools& run = *pools();
    const Math::CarrierToCalcule* data = &experimental.CarrierToCalcule;
    cell->PreCalcule(experimental);
    if (IsCancelled()) return false;
    CompleteCarrierPhase();

    totalPOFraction = 0.0;
    if (preferredOrientations)
        for (const auto& model : *preferredOrientations) {
            if (IsCancelled()) return false;
            if (!model) continue;
            if (typeid(*model) == typeid(POSphericalHarmonic)) {
                const std::optional<std::uint8_t> laue =
                    cell->Laue ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*cell->Laue)) : std::nullopt;
                static_cast<POSphericalHarmonic&>(*model).SetSymmetry(laue, carrierPhase->LatticeIndex,
                                                                      carrierPhase->LatticeSetting);
                if (IsCancelled()) return false;
            }
            model->PreCalcule(data, nullptr);
            totalPOFraction += model->K;
        }
    if (IsCancelled()) return false;

    ProcessProfilesWithCellInfo(experimental.Profiles.get(), data);
    if (IsCancelled()) return false;
    for (const auto& line : experimental.Radiations) {
        if (line) ProcessProfilesWithCellInfo(line->Profiles.get(), data);
        if (IsCancelled()) return false;
    }
    ProcessProfilesWithCellInfo(profiles.get(), data);
    if (IsCancelled()) return false;

    if (!refCell) refCell = std::make_unique<ReflectionDictionary>();

    // Loop C: a calculation object for every reflection of the cell, and
    // the directions of the terms written under its REFLECTIONHKL object
    // (which only that reflection's entry needs, so one loop does both).
    const std::vector<Crystallography::Cell::ListedRecord>& records = cell->ListRecords();
    if (carrierPhase->ReflectionCount != records.size()) carrierPhase->ReflectionCount = records.size();
    std::atomic<bool> added = false;
    // When the cell's keys are those of the last pass's ordered entries, the
    // entries give each record's reflection without a search of the
    // dictionary, whose buckets every thread would lock in turn, and loop D
    // finds every entry among the cell's reflections.
    const bool sameKeys = MatchRecordEntries(records);
    // A record is shared (its reference counted) only where a reflection takes a new one. This
    // loop and loop D take the records in the cell's chunks and with its affinity, so that a
    // reflection is mostly read on the thread that wrote it last.
    const CancellationToken token = run.get_Token();
    LoopAffinity& affinity = cell->PassAffinity();
    ChunkedFor(run, records.size(), Crystallography::Cell::PassGrain, [&](std::size_t i) {
        const auto& [key, record] = records[i];
        if (sameKeys) {
            ReflectionXI& r = *refCellOrdered[recordEntries[i]].second;
            if (r.get_ReflectionHKL().get() != record) r.set_ReflectionHKL(cell->Reflections->Get(key));
            VerifyHKLProfilesToCalculateAngles(r.Profiles());
            return RunGoesOn(run, token);
        }
        std::shared_ptr<ReflectionXI> r;
        {
            ReflectionDictionary::const_accessor found;
            if (refCell->find(found, key)) {
                r = found->second;
                if (r->get_ReflectionHKL().get() != record) r->set_ReflectionHKL(cell->Reflections->Get(key));
            }
        }
        if (!r) {
            r = std::make_shared<ReflectionXI>(cell->Reflections->Get(key), pools());
            RefCellTryAdd(key, r);
            added.store(true, std::memory_order_relaxed);
        }
        VerifyHKLProfilesToCalculateAngles(r->Profiles());
        return RunGoesOn(run, token);
    }, &affinity);
    if (IsCancelled()) return false;

    // The Laue families the registered directions are measured against.
    bool equivalents = true;
    if (!hklsProfiles.empty()) {
        std::mutex equivalentsLock;
        ParallelLoop(run, records.size(), [&](std::size_t i) {
            Crystallography::ReflectionHKL* record = records[i].second;
            if (record == nullptr) return;
            if (!record->HasEquivalentReflections()) cell->Lattice->CalculeReflectionMultiplicity(*record, cell->Laue);
            const std::lock_guard lock(equivalentsLock);
            if (equivalents && !record->HasEquivalentReflections()) equivalents = false;
        });
        if (IsCancelled()) return false;
    }
    if (!equivalents) {
        run.ErrorsWrite(Line(), 4120, "Cell",
                        "To use preferred orientation or a crystallographic direction-dependent profile, the phase "
                        "must have a cell with declared space group or Laue symmetry");
        return false;
    }

    // Loop D: the reflections the cell still has are pre-calculated, the
    // others queued for removal. The entries go in key order, which is also
    // the order in which the peaks are added. When loop C added no entry and
    // the last pass's ordered entries are as many as the dictionary holds,
    // they are its entries still: nothing else adds to it or takes from it.
    if (added.load() || refCellOrdered.size() != refCell->size()) refCellOrdered = SortedEntries(*refCell);
    std::vector<KeyedReflection>& entries = refCellOrdered;
    std::deque<std::int64_t> removals;
    std::mutex removalsLock;
    ChunkedFor(run, entries.size(), Crystallography::Cell::PassGrain, [&](std::size_t i) {
        const auto& [key, r] = entries[i];
        if (!sameKeys && (!cell->Reflections || !cell->Reflections->ContainsKey(key))) {
            const std::lock_guard lock(removalsLock);
            removals.push_back(key);
            return true;
        }
        if (!hklsProfiles.empty()) r->SetCosPhi(CalculateAnglesToReflection(r->HKL()));
        ProcessProfilesWithCellInfo(r->Profiles(), data);
        CalculatePOToReflection(experimental, *r);
        r->PreCalcule(experimental, carrierPhase.get(), scale);
        VerifyProblemsInReflection(*r, experimental);
        return RunGoesOn(run, token);
    }, &affinity);
    if (!removals.empty()) {
        while (!removals.empty()) {
            refCell->erase(removals.front());
            removals.pop_front();
        }
        std::erase_if(entries, [this](const KeyedReflection& entry) {
            ReflectionDictionary::const_accessor found;
            return !refCell->find(found, entry.first);
        });
    }
    return !IsCancelled();
}

void Phase::CalculeYc(PatternSegments& yc, const Experimental& experimental)
{
    if (IsCancelled()) return;
    // The user reflections first, then the cell's in key order.
    drawOrder.clear();
    if (refUser)
        for (int i = 0; i < refUser->Count(); ++i) {
            const std::shared_ptr<ReflectionXI> r = refUser->Get(i);
            if (r) drawOrder.push_back(r.get());
        }
    if (refCell)
        for (const auto& [key, r] : refCellOrdered)
            if (r) drawOrder.push_back(r.get());

    if (oneapi::tbb::this_task_arena::max_concurrency() <= 1 || drawOrder.size() < 2) {
        for (ReflectionXI* r : drawOrder) {
            r->CalculeYc(yc, experimental, carrierPhase.get());
            if (IsCancelled()) return;
        }
        return;
    }

    // The reflections record their additions in parallel, a chunk at a time;
    // then ranges of points take them in parallel, each range every
    // reflection of the chunk in order, so that every point receives the
    // additions of the serial loop in its order.
    IPools& run = *pools();
    const CancellationToken token = run.get_Token();
    // The chunks hold about drawValues recorded values each, as the reflections recorded at
    // the last calculation of this order; a first calculation takes DrawFirstChunk
    // reflections a chunk. Where the chunks end changes no sum, only the memory held.
    const std::size_t n = drawOrder.size();
    if (drawnValues.size() != n) drawnValues.assign(n, -1);
    const std::size_t drawValues =
        DrawValuesPerThread * static_cast<std::size_t>(std::max(run.get_ThreadCount(), 4));
    const auto chunkEnd = [&](std::size_t start) {
        std::size_t end = start + 1;
        if (drawnValues[start] < 0) {
            while (end < n && end - start < DrawFirstChunk && drawnValues[end] < 0) ++end;
            return end;
        }
        for (auto held = static_cast<std::size_t>(drawnValues[start]);
             end < n && end - start < DrawChunk && drawnValues[end] >= 0 &&
             held + static_cast<std::size_t>(drawnValues[end]) <= drawValues;
             ++end)
            held += static_cast<std::size_t>(drawnValues[end]);
        return end;
    };
    struct Range {
        std::size_t segment, from, to;
    };
    // As many ranges whatever the thread count.
    std::vector<Range> ranges;
    for (std::size_t segment = 0; segment < yc.size(); ++segment) {
        const std::size_t points = yc[segment].size();
        const std::size_t pieces = std::max<std::size_t>(points / MinDrawRange, 1);
        for (std::size_t k = 0; k < pieces; ++k)
            ranges.push_back({segment, points * k / pieces, points * (k + 1) / pieces});
    }
    for (std::size_t start = 0, end = 0; start < n; start = end) {
        end = chunkEnd(start);
        const std::size_t count = end - start;
        if (drawings.size() < count) drawings.resize(count);
        if (drawingReach.size() < count) drawingReach.resize(count);
        // A chunk's indices begin again at its start: the pass's affinity,
        // which follows the cell's records, would send them to threads that
        // hold other reflections, and would no longer follow the records in
        // the next pass's loops.
        ChunkedFor(run, count, DrawGrain, [&](std::size_t i) {
            Profiles::PatternAdditions& additions = drawings[i];
            additions.Clear();
            drawOrder[start + i]->CalculeYc(additions, yc, experimental, carrierPhase.get());
            drawingReach[i] = additions.Reach();
            drawnValues[start + i] = static_cast<std::int64_t>(additions.Count());
            additions.Fit();
            return RunGoesOn(run, token);
        });
        if (IsCancelled()) return;
        ChunkedFor(run, ranges.size(), 1, [&](std::size_t k) {
            const Range& range = ranges[k];
            double* y = yc[range.segment].data();
            for (std::size_t i = 0; i < count; ++i)
                if (drawingReach[i].Reaches(range.segment, range.from, range.to))
                    drawings[i].Replay(range.segment, range.from, range.to, y);
            return RunGoesOn(run, token);
        });
        if (IsCancelled()) return;
    }
}

}  // namespace Dovrakel::Objects::Diffraction
