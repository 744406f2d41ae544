// The Laue families of a lattice: the multiplicity of one record or of all
// records of a cell, the family test of two triples, the family lookup and
// the cosines of a direction with the members of a family.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "crystal/LatticeBase.h"
#include "foundation/Constants.h"
#include "language/CancellableFor.h"
#include "language/IPools.h"
#include "language/math/GeometryMethods.h"

namespace Dovrakel::Objects::Crystallography {

using Plinthos::NaN;

namespace {

// Runs visit(entry) over the entries on the thread pool until one returns
// true (no further entries start) or the run is cancelled.
template <class Visit>
void SearchFamilies(const IPools& pools, const std::vector<FamilyEntry>& entries, const Visit& visit)
{
    SearchFor(pools, entries.size(), [&](std::size_t i) { return visit(entries[i]); });
}

bool Holds(const FamilyList& family, const HKLTriple& t)
{
    return std::any_of(family.begin(), family.end(), [&t](const HKLTriple& m) { return MatchesUpToSign(t, m); });
}

HKLTriple Opposite(const HKLTriple& t) { return {-t[0], -t[1], -t[2]}; }

Eigen::Vector3d ToVector(const HKLTriple& t) { return {double(t[0]), double(t[1]), double(t[2])}; }

// The families of one all-records pass, so that a record is compared only
// with the families of equal d (within 1e-12 Å). A family without d, and a
// record without d, compare with everything: the difference of a NaN is never
// at least 1e-12.
class FamiliesByD {
public:
    static constexpr double Window = 1e-12;

    void Add(const FamilyList& family, double d)
    {
        for (const HKLTriple& member : family) members_.emplace(UpToSign(member), d);
    }

    // Whether a family whose d lies within the window of d (or one without
    // d, or any for a NaN d) holds t up to sign: the families are found by
    // their members, so a record costs a lookup rather than a scan of every
    // family of its d.
    bool AnyHolding(const HKLTriple& t, double d) const
    {
        auto [entry, end] = members_.equal_range(UpToSign(t));
        for (; entry != end; ++entry) {
            const double e = entry->second;
            if (std::isnan(e) || std::isnan(d)) return true;
            if (e >= d - 2 * Window && e <= d + 2 * Window && !(std::fabs(d - e) >= Window)) return true;
        }
        return false;
    }

private:
    // The one of t and −t that is larger in lexicographic order.
    static HKLTriple UpToSign(const HKLTriple& t)
    {
        const HKLTriple o = Opposite(t);
        return o > t ? o : t;
    }
    struct TripleHash {
        std::size_t operator()(const HKLTriple& t) const
        {
            std::uint64_t h = static_cast<std::uint32_t>(t[0]);
            h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(t[1]);
            h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(t[2]);
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    // Every member of the families, up to sign, with its family's d (NaN: none).
    std::unordered_multimap<HKLTriple, double, TripleHash> members_;
};

}  // namespace

void LatticeBase::CalculeReflectionMultiplicity(ReflectionHKL& reflection, LaueCode laue)
{
    // The bodies compare a copy: a hit rewrites the record's indices.
    const HKLTriple hkl = reflection.HKL();
    std::mutex foundLock;
    std::shared_ptr<const FamilyList> found;
    SearchFamilies(pools, familyCache.Snapshot(), [&](const FamilyEntry& entry) {
        if (!Holds(*entry.Family, hkl)) return false;
        std::lock_guard lock(foundLock);
        if (!found) found = entry.Family;
        return true;
    });
    if (found && !reflection.HasEquivalentReflections()) reflection.SetEquivalentReflections(found);
    if (reflection.MarkedForRemoval) return;
    if (found) {
        reflection.computedMultiplicity = 2 * static_cast<std::int32_t>(found->size());
        return;
    }
    auto family = std::make_shared<const FamilyList>(LaueMultiplicity(laue, hkl[0], hkl[1], hkl[2]));
    familyCache.Add({family, reflection.D});
    reflection.computedMultiplicity = 2 * static_cast<std::int32_t>(family->size());
    reflection.SetEquivalentReflections(std::move(family));
}

void LatticeBase::CalculeReflectionMultiplicity(ReflectionDictionary& reflections, LaueCode laue)
{
    familyCache.Clear();
    // Ascending key order, so that the record that represents a family does
    // not depend on the order in which the enumeration's threads added them.
    auto records = reflections.Snapshot();
    std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    FamiliesByD families;
    for (const auto& [key, record] : records) {
        if (!record || record->MarkedForRemoval) continue;
        {
            std::unique_lock lock(latticeLock);
            familyFound = false;
        }
        const HKLTriple& hkl = record->HKL();
        // A cancelled run marks nothing more.
        const bool cancelled = pools.get_IsCancel();
        const bool inFamily = !cancelled && families.AnyHolding(hkl, record->D);
        if (inFamily) {
            record->MarkedForRemoval = true;
            std::unique_lock lock(latticeLock);
            familyFound = true;
            continue;
        }
        auto family = std::make_shared<const FamilyList>(LaueMultiplicity(laue, hkl[0], hkl[1], hkl[2]));
        familyCache.Add({family, record->D});
        families.Add(*family, record->D);
        record->computedMultiplicity = 2 * static_cast<std::int32_t>(family->size());
        record->SetEquivalentReflections(std::move(family));
    }
}

bool LatticeBase::IsSameFamily(const HKLTriple& t1, const HKLTriple& t2) const
{
    if (MatchesUpToSign(t1, t2)) return true;
    std::atomic<bool> answer{false};
    SearchFamilies(pools, familyCache.Snapshot(), [&](const FamilyEntry& entry) {
        if (!Holds(*entry.Family, t1)) return false;
        if (Holds(*entry.Family, t2)) answer = true;
        return true;
    });
    return answer;
}

std::pair<std::optional<FamilyList>, double> LatticeBase::GetListHKL(const HKLTriple& hkl, LaueCode laue) const
{
    const auto entries = familyCache.Snapshot();
    const auto result = [](const FamilyEntry& entry) {
        return std::pair<std::optional<FamilyList>, double>(*entry.Family, entry.D);
    };
    for (const FamilyEntry& entry : entries)
        if (!entry.Family->empty() && entry.Family->front() == hkl) return result(entry);
    // Of several entries holding the triple, the latest.
    for (const HKLTriple& wanted : {hkl, Opposite(hkl)}) {
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            if (std::find(entry->Family->begin(), entry->Family->end(), wanted) != entry->Family->end())
                return result(*entry);
    }
    if (laue) return {LaueMultiplicity(laue, hkl[0], hkl[1], hkl[2]), CalculeD(hkl)};
    return {std::nullopt, NaN};
}

std::optional<std::vector<double>> LatticeBase::CalculeCosPhi(const HKLTriple& direction, const HKLTriple& hkl,
                                                              LaueCode laue) const
{
    const auto [family, d] = GetListHKL(hkl, laue);
    if (!family || family->empty()) return std::nullopt;
    const std::size_t n = family->size();
    const Eigen::Vector3d u = ToVector(direction);
    std::vector<double> cosines(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        cosines[i] = Math::GeometryMethods::CosPhi(u, ToVector((*family)[i]), ReciprocalMetricTensor);
        cosines[n + i] = Math::GeometryMethods::CosPhi(u, ToVector(Opposite((*family)[i])), ReciprocalMetricTensor);
    }
    return cosines;
}

}  // namespace Dovrakel::Objects::Crystallography
