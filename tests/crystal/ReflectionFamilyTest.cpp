// Reflection records and the family operations of a lattice: Friedel
// reduction, the multiplicity of one record and of all records, the family
// test, the family lookup and the cosines of preferred orientation.
#include <cmath>
#include <map>

#include <oneapi/tbb/parallel_for.h>

#include "LatticeFixture.h"

namespace LatticeTest {
namespace {

// Checks how a reflection record takes on a family of equivalent indices, and how a lattice finds,
// shares and counts such families. Records are built by hand or filled in by
// CalculeListReflection, go through one of the two CalculeReflectionMultiplicity overloads, and
// are read back through HKL(), Multiplicity() and MarkedForRemoval. The lattice's familyCache
// links the calls: a family stored by one changes what later lookups answer, so the order of calls
// within a test matters. Dictionary keys depend on the lattice's multipliers, which have to be set
// before the first key is formed.
constexpr auto M3m = LaueClass::MMinus3M;

std::shared_ptr<ReflectionHKL> Record(const HKLTriple& hkl, double d)
{
    auto record = std::make_shared<ReflectionHKL>();
    record->ownHKL = hkl;
    record->D = d;
    return record;
}

// A REFLECTIONHKL object as a record sees it.
class UserReflection final : public IReflectionLink {
public:
    // Handed out by reference, so a linked record can write its representative indices back into
    // the object.
    HKLTriple hkl{0, 0, 0};
    // Zero means that the object gives no multiplicity; the record then falls back to
    // computedMultiplicity.
    std::int32_t multiplicity = 0;
    HKLTriple& ReportedHKL() override { return hkl; }
    std::int32_t MultiplicityValue() const override { return multiplicity; }
    std::string ObjectClass() const override { return "REFLECTIONHKL"; }
};

// The linked object's multiplicity comes first, then the computed one: 4 wins over 12, and once
// the object holds 0 the answer is 12. A record with neither answers 1.
TEST(ReflectionRecord, PropertiesOfLinkedAndUnlinkedRecords)
{
    ReflectionHKL unlinked;
    EXPECT_EQ(unlinked.Multiplicity(), 1);
    EXPECT_FALSE(unlinked.IsUserCreated());
    EXPECT_EQ(unlinked.ObjectType(), "ReflectionHKL");
    EXPECT_FALSE(unlinked.HasEquivalentReflections());

    UserReflection user;
    user.hkl = {1, 1, 0};
    user.multiplicity = 4;
    ReflectionHKL linked;
    linked.link = &user;
    linked.computedMultiplicity = 12;
    EXPECT_TRUE(linked.IsUserCreated());
    // Addresses are compared because HKL() has to give the object's own triple, not a copy of it.
    EXPECT_EQ(&linked.HKL(), &user.hkl);
    EXPECT_EQ(linked.Multiplicity(), 4);
    EXPECT_EQ(linked.ObjectType(), "REFLECTIONHKL");
    user.multiplicity = 0;
    EXPECT_EQ(linked.Multiplicity(), 12);

    // Indices of the record's own take precedence over the link, although link still points to
    // user.
    linked.ownHKL = {2, 0, 0};
    EXPECT_FALSE(linked.IsUserCreated());
    EXPECT_EQ(linked.HKL(), (HKLTriple{2, 0, 0}));
}

// The first member of the list becomes the record's indices, so the order within a FamilyList
// carries meaning.
TEST(ReflectionRecord, EquivalentsGiveTheRepresentativeIndices)
{
    auto record = Record({2, 0, 0}, 1.0);
    record->SetEquivalentReflections(std::make_shared<const FamilyList>(FamilyList{{0, 0, 2}, {2, 0, 0}}));
    EXPECT_EQ(record->HKL(), (HKLTriple{0, 0, 2}));
    // An empty list clears the equivalents but leaves the indices at (0 0 2); they do not return
    // to the (2 0 0) the record began with.
    record->SetEquivalentReflections(std::make_shared<const FamilyList>());
    EXPECT_EQ(record->HKL(), (HKLTriple{0, 0, 2}));
    EXPECT_FALSE(record->HasEquivalentReflections());

    // A user-created record rewrites the object's own triple.
    UserReflection user;
    user.hkl = {0, 1, 0};
    ReflectionHKL linked;
    linked.link = &user;
    linked.SetEquivalentReflections(std::make_shared<const FamilyList>(FamilyList{{1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(user.hkl, (HKLTriple{1, 0, 0}));
}

// The lattice is made anew for each test, so the counts expected of familyCache start from zero.
class FamilyFixture : public LatticeFixture {
protected:
    FamilyFixture() : cubic(Make(LatticeSystem::Cubic, {4.0})) {}

    // The key is formed with the multipliers in force at this moment. Changing them between Add
    // and a later Get would look under a different key.
    void Add(ReflectionDictionary& reflections, const HKLTriple& hkl, double d)
    {
        reflections.Add(cubic->CalculeReflectionIndex(hkl), Record(hkl, d));
    }

    std::unique_ptr<LatticeBase> cubic;
};

// With multipliers of 100 the key of (0 1 0) is 100'101'100 and that of (1 0 0) is 101'100'100.
// The pass goes by key and not by order of insertion, so (0 1 0) survives. It then reports the
// family's first member, (1 0 0), while still filed under its old key.
TEST_F(FamilyFixture, AllRecordsPassKeepsTheFirstRecordInKeyOrder)
{
    cubic->MultiplierH = cubic->MultiplierK = cubic->MultiplierL = 100;
    ReflectionDictionary reflections;
    Add(reflections, {1, 0, 0}, 4.0);  // added first, but its key is the larger
    Add(reflections, {0, 1, 0}, 4.0);
    Add(reflections, {1, 1, 0}, 4.0 / std::sqrt(2.0));
    cubic->CalculeReflectionMultiplicity(reflections, M3m);

    const auto first = reflections.Get(cubic->CalculeReflectionIndex({0, 1, 0}));
    const auto second = reflections.Get(cubic->CalculeReflectionIndex({1, 0, 0}));
    EXPECT_FALSE(first->MarkedForRemoval);
    EXPECT_EQ(first->Multiplicity(), 6);
    EXPECT_EQ(first->HKL(), (HKLTriple{1, 0, 0}));
    EXPECT_TRUE(second->MarkedForRemoval);
    EXPECT_FALSE(second->HasEquivalentReflections());
    EXPECT_EQ(reflections.Get(cubic->CalculeReflectionIndex({1, 1, 0}))->Multiplicity(), 12);
    EXPECT_EQ(cubic->familyCache.Count(), 2);
}

// A record is compared with the kept records whose d differs by less than 1e-12. The same family
// may therefore be kept twice when its d values lie further apart.
TEST_F(FamilyFixture, AllRecordsPassComparesFamiliesOfEqualDOnly)
{
    cubic->MultiplierH = cubic->MultiplierK = cubic->MultiplierL = 100;
    ReflectionDictionary reflections;
    // In key order (0 0 1), (0 1 0), (1 0 0).
    Add(reflections, {0, 0, 1}, 4.0);
    Add(reflections, {0, 1, 0}, 4.0 + 0.9e-12);  // within the window
    // Near 4 doubles are 2^-50 apart, so the stored difference is 1126 such steps, about
    // 1.00009e-12, and falls just outside. It lies within the window of the (0 1 0) record, but
    // that one was marked and left no family to compare with.
    Add(reflections, {1, 0, 0}, 4.0 + 1e-12);    // outside it
    Add(reflections, {0, 1, 1}, 2.8);
    reflections.Get(cubic->CalculeReflectionIndex({0, 1, 1}))->MarkedForRemoval = true;
    cubic->CalculeReflectionMultiplicity(reflections, M3m);

    EXPECT_TRUE(reflections.Get(cubic->CalculeReflectionIndex({0, 1, 0}))->MarkedForRemoval);
    const auto outside = reflections.Get(cubic->CalculeReflectionIndex({1, 0, 0}));
    EXPECT_FALSE(outside->MarkedForRemoval);
    EXPECT_EQ(outside->Multiplicity(), 6);
    // The families of (0 0 1) and (1 0 0). Neither (0 1 0), found in the first, nor the record
    // marked beforehand adds an entry.
    EXPECT_EQ(cubic->familyCache.Count(), 2);
    // A record marked before the pass is left as it was.
    const auto marked = reflections.Get(cubic->CalculeReflectionIndex({0, 1, 1}));
    EXPECT_FALSE(marked->HasEquivalentReflections());
    EXPECT_EQ(marked->computedMultiplicity, 0);
}

// The cache scan of the all-records pass, entry by entry as the records
// are placed, against which the d-ordered search is checked.
std::map<std::int64_t, bool> MarkedByScan(LatticeBase& lattice, const ReflectionDictionary& reflections, LaueCode laue)
{
    // Sorting by key fixes which member of a family is met first and so survives; the snapshot
    // itself is in list order.
    auto records = reflections.Snapshot();
    std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<FamilyList, double>> cache;
    std::map<std::int64_t, bool> marked;
    for (const auto& [key, record] : records) {
        const HKLTriple t = record->ownHKL;
        bool found = false;
        // Written as a negated >= so that a NaN d counts as within the window and the indices
        // decide.
        for (const auto& [family, d] : cache)
            if (!(std::fabs(record->D - d) >= 1e-12))
                for (const HKLTriple& member : family) found = found || MatchesUpToSign(t, member);
        marked[key] = found;
        // Only a record that matched nothing adds a family, so d is measured from the kept record
        // and not from the marked ones.
        if (!found) cache.emplace_back(lattice.LaueMultiplicity(laue, t[0], t[1], t[2]), record->D);
    }
    return marked;
}

struct PassCase {
    const char* Name;
    LatticeSystem System;
    std::vector<double> Cell;
    LaueCode Laue;
};

// GoogleTest calls this to print a parameter, giving the case's name in place of the bytes of the
// struct.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.Name; }

class AllRecordsPassTest : public LatticeFixture, public ::testing::WithParamInterface<PassCase> {};

// The list is built twice on one lattice, and the surviving indices and multiplicities must come
// out the same. They are held in a set, so the order of the records plays no part in this
// comparison.
TEST_P(AllRecordsPassTest, EqualsTheScanAndDoesNotDependOnThreadTiming)
{
    auto lattice = Make(GetParam().System, GetParam().Cell);
    std::set<std::pair<HKLTriple, int>> firstRun;
    for (int run = 0; run < 2; ++run) {
        ReflectionDictionary reflections;
        lattice->CalculeListReflection(reflections, Range(0.9, 20.0));
        // Formed before the pass, because the pass changes the indices the surviving records
        // report.
        const auto expected = MarkedByScan(*lattice, reflections, GetParam().Laue);
        lattice->CalculeReflectionMultiplicity(reflections, GetParam().Laue);
        std::set<std::pair<HKLTriple, int>> survivors;
        std::size_t marked = 0;
        for (const auto& [key, record] : reflections.Snapshot()) {
            EXPECT_EQ(record->MarkedForRemoval, expected.at(key)) << TripleText(record->ownHKL);
            if (record->MarkedForRemoval) {
                ++marked;
                continue;
            }
            EXPECT_EQ(record->HKL(), record->Equivalents->front());
            survivors.insert({record->HKL(), record->Multiplicity()});
        }
        // Without a marked record the comparison with the scan would say nothing about the search
        // for equivalents.
        EXPECT_GT(marked, 0u);
        if (run == 0)
            firstRun = survivors;
        else
            EXPECT_EQ(survivors, firstRun);
    }
}

// Under -1 a family is a triple and its opposite, so the triclinic case marks a record when its
// Friedel mate comes earlier in key order.
INSTANTIATE_TEST_SUITE_P(Cells, AllRecordsPassTest,
                         ::testing::Values(PassCase{"CubicM3m", LatticeSystem::Cubic, {7.3}, M3m},
                                           PassCase{"Hexagonal6mmm", LatticeSystem::Hexagonal, {5.1, 7.9},
                                                    LaueClass::SixMmm},
                                           PassCase{"Triclinic", LatticeSystem::Triclinic,
                                                    {5.1, 6.2, 7.3, 81.0, 97.0, 104.0}, LaueClass::Minus1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The overload for one record searches the cache by indices alone, unlike the pass over a whole
// dictionary. That lets a record without a d, or with another d, take a family already stored.
TEST_F(FamilyFixture, OneRecordReusesACachedFamilyWhateverItsD)
{
    auto first = Record({0, 1, 0}, 4.0);
    cubic->CalculeReflectionMultiplicity(*first, M3m);
    EXPECT_EQ(first->Multiplicity(), 6);
    EXPECT_EQ(first->HKL(), (HKLTriple{1, 0, 0}));
    ASSERT_EQ(cubic->familyCache.Count(), 1);

    auto withoutD = Record({0, 0, -1}, Plinthos::NaN);
    cubic->CalculeReflectionMultiplicity(*withoutD, M3m);
    EXPECT_EQ(withoutD->Multiplicity(), 6);
    // Compares the pointers: both records share one list, which is not copied for the second.
    EXPECT_EQ(withoutD->Equivalents, first->Equivalents);
    EXPECT_EQ(withoutD->HKL(), (HKLTriple{1, 0, 0}));
    auto otherD = Record({0, 0, 1}, 3.0);
    cubic->CalculeReflectionMultiplicity(*otherD, M3m);
    EXPECT_EQ(otherD->Multiplicity(), 6);
    EXPECT_EQ(cubic->familyCache.Count(), 1);

    // A marked record takes the found family but no multiplicity.
    auto marked = Record({0, 1, 0}, 4.0);
    marked->MarkedForRemoval = true;
    cubic->CalculeReflectionMultiplicity(*marked, M3m);
    EXPECT_EQ(marked->computedMultiplicity, 0);

    auto other = Record({1, 1, 1}, 4.0 / std::sqrt(3.0));
    cubic->CalculeReflectionMultiplicity(*other, M3m);
    EXPECT_EQ(other->Multiplicity(), 8);
    EXPECT_EQ(cubic->familyCache.Count(), 2);
}

// The 7³ - 1 = 342 records fall into far fewer families, so many threads look up or store the same
// one at once. Each task writes to its own record; the lattice's cache is what they share.
TEST_F(FamilyFixture, OneRecordFromManyThreadsAtOnce)
{
    std::vector<std::shared_ptr<ReflectionHKL>> records;
    for (int h = -3; h <= 3; ++h)
        for (int k = -3; k <= 3; ++k)
            for (int l = -3; l <= 3; ++l)
                if (h != 0 || k != 0 || l != 0) records.push_back(Record({h, k, l}, cubic->CalculeD(HKLTriple{h, k, l})));
    oneapi::tbb::parallel_for(std::size_t(0), records.size(),
                              [&](std::size_t i) { cubic->CalculeReflectionMultiplicity(*records[i], M3m); });
    for (const auto& record : records) {
        const HKLTriple own = record->ownHKL;
        const FamilyList family = cubic->LaueMultiplicity(M3m, own[0], own[1], own[2]);
        EXPECT_EQ(record->Multiplicity(), 2 * static_cast<int>(family.size())) << TripleText(own);
        // The cached family may keep the other member of a Friedel pair.
        const auto withMates = [](const FamilyList& list) {
            std::set<HKLTriple> all;
            // Adding the opposites makes the comparison independent of order and of which mate was
            // stored, such as (1 -1 0) or (-1 1 0).
            for (const HKLTriple& t : list) all.insert({t, Opposite(t)});
            return all;
        };
        EXPECT_EQ(withMates(*record->Equivalents), withMates(family)) << TripleText(own);
    }
}

// IsSameFamily knows opposites by sign alone and other equivalents through the cache. (1 1 0) and
// (0 1 1) are therefore unrelated until the family of (1 1 0) has been stored, and (2 0 0) and (0
// 2 0) remain so to the end.
TEST_F(FamilyFixture, SameFamily)
{
    EXPECT_TRUE(cubic->IsSameFamily({1, 1, 0}, {-1, -1, 0}));
    EXPECT_FALSE(cubic->IsSameFamily({1, 1, 0}, {0, 1, 1}));
    auto record = Record({1, 1, 0}, 1.0);
    cubic->CalculeReflectionMultiplicity(*record, M3m);
    EXPECT_TRUE(cubic->IsSameFamily({1, 1, 0}, {0, -1, -1}));
    EXPECT_FALSE(cubic->IsSameFamily({1, 1, 0}, {1, 1, 1}));
    EXPECT_FALSE(cubic->IsSameFamily({2, 0, 0}, {0, 2, 0}));
}

// The lookup takes a cached family with its stored d, or forms one if a Laue class is given,
// without storing it. With neither it returns no family and NaN.
TEST_F(FamilyFixture, FamilyLookup)
{
    auto [none, noD] = cubic->GetListHKL({1, 1, 1}, std::nullopt);
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(std::isnan(noD));

    auto [computed, d] = cubic->GetListHKL({1, 1, 1}, M3m);
    ASSERT_TRUE(computed.has_value());
    EXPECT_EQ(computed->size(), 4u);
    EXPECT_EQ(d, cubic->CalculeD(HKLTriple{1, 1, 1}));
    EXPECT_EQ(cubic->familyCache.Count(), 0);

    auto record = Record({0, 0, 1}, 7.5);  // a d of its own, which the lookup returns
    cubic->CalculeReflectionMultiplicity(*record, M3m);
    for (const HKLTriple& t : {HKLTriple{1, 0, 0}, HKLTriple{0, 1, 0}, HKLTriple{0, -1, 0}}) {
        auto [cached, cachedD] = cubic->GetListHKL(t, std::nullopt);
        ASSERT_TRUE(cached.has_value()) << TripleText(t);
        EXPECT_EQ(*cached, (FamilyList{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        EXPECT_EQ(cachedD, 7.5);
    }
}

// The result holds one cosine for each member and then the same values negated for the opposites.
// For {1 0 0} that makes 2 × 3 = 6 values; a negated zero compares equal to 0.
TEST_F(FamilyFixture, CosinesWithAFamilyAndItsOpposites)
{
    const auto cosines = cubic->CalculeCosPhi({1, 0, 0}, {1, 0, 0}, M3m);
    ASSERT_TRUE(cosines.has_value());
    ASSERT_EQ(cosines->size(), 6u);
    EXPECT_EQ(*cosines, (std::vector<double>{1, 0, 0, -1, 0, 0}));
    // In the hexagonal reciprocal metric (1 0 0)·(-1 1 0) is proportional to -1 + 1/2, and the
    // three members have equal length, which gives the cosine -0.5.
    auto hexagonal = Make(LatticeSystem::Hexagonal, {3.0, 5.0});
    const auto oblique = hexagonal->CalculeCosPhi({1, 0, 0}, {1, 0, 0}, LaueClass::SixMmm);
    ASSERT_EQ(oblique->size(), 6u);
    // The members (1 0 0), (0 -1 0), (-1 1 0) are 120° apart in the reciprocal metric.
    EXPECT_DOUBLE_EQ((*oblique)[0], 1.0);
    EXPECT_NEAR((*oblique)[1], -0.5, 1e-12);
    EXPECT_NEAR((*oblique)[2], -0.5, 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*oblique)[3 + i], -(*oblique)[i]);
    EXPECT_FALSE(cubic->CalculeCosPhi({1, 0, 0}, {1, 2, 3}, std::nullopt).has_value());
}

}  // namespace
}  // namespace LatticeTest
