// Reflection enumeration of the seven systems: maxima and key multipliers,
// the records of a d range, coverage against brute force, and the limits.
#include <cmath>
#include <random>

#include <oneapi/tbb/task_arena.h>

#include "LatticeFixture.h"

namespace LatticeTest {
namespace {

// Runs CalculeListReflection on cells of the seven systems and checks which index triples come
// out, under which keys and in what order. A call sets the lattice's maxima and multipliers from
// the smallest d, counts the triples in range, and then fills the dictionary with records.
// Expected results come from hand counts, from the brute-force walk InRange, or from a second run
// under other settings. An unusable d range yields an empty list in silence, while an impossible
// cell or too long a list also records error 2220. RecordLimit stays set on a lattice between
// calls, so a test that lowers it has to put it back.
TEST_F(LatticeFixture, CubicFourAngstromFrom1To10)
{
    auto cubic = Make(LatticeSystem::Cubic, {4.0});
    ReflectionDictionary reflections;
    cubic->CalculeListReflection(reflections, Range(1.0, 10.0));
    EXPECT_EQ(cubic->MaxH, 4);
    EXPECT_EQ(cubic->MultiplierH, 100);
    EXPECT_EQ(cubic->MultiplierK, 100);
    EXPECT_EQ(cubic->MultiplierL, 100);
    // Counts the triples with h >= 1, k >= 0, l >= 0 and h² + k² + l² <= 16: 15 for h = 1, 13 for
    // h = 2, 8 for h = 3 and 1 for h = 4.
    EXPECT_EQ(reflections.Count(), 37);
    for (const auto& [key, record] : reflections.Snapshot()) {
        const HKLTriple& t = record->HKL();
        EXPECT_TRUE(t[0] >= 1 && t[0] <= 4 && t[1] >= 0 && t[2] >= 0) << TripleText(t);
        EXPECT_LE(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 16) << TripleText(t);
        EXPECT_EQ(key, cubic->CalculeReflectionIndex(t));
        EXPECT_EQ(record->line, 3);
        EXPECT_EQ(record->D, cubic->CalculeD(t));
    }
    const auto triples = Triples(reflections);
    EXPECT_TRUE(triples.count({1, 0, 0}));
    // Cubic lists start at h = 1, so (0 0 1) is represented by its equivalent (1 0 0).
    EXPECT_FALSE(triples.count({0, 0, 1}));
    // d exactly at either end of the range is kept: (1 0 0) at 4 Å, (4 0 0) at 1 Å.
    reflections.Clear();
    // Both ends rest on an exact comparison: 4/1 and 4/4 have to come out as 4 and 1 without
    // rounding. The list was emptied first, so the two triples can come from this call alone.
    cubic->CalculeListReflection(reflections, Range(1.0, 4.0));
    EXPECT_TRUE(Triples(reflections).count({1, 0, 0}));
    EXPECT_TRUE(Triples(reflections).count({4, 0, 0}));
}

// Cell holds the free parameters of the system, in the order Make takes them: one edge for cubic,
// a and c for hexagonal, three edges and three angles for triclinic.
struct MaxOrdemCase {
    const char* Name;
    LatticeSystem System;
    std::vector<double> Cell;
    double DMin;
    std::array<std::int32_t, 3> Maxima;      // -1: not set by the system's form
    std::array<std::int64_t, 3> Multipliers;
};

void PrintTo(const MaxOrdemCase& c, std::ostream* os) { *os << c.Name; }

class MaxOrdemTest : public LatticeFixture, public ::testing::WithParamInterface<MaxOrdemCase> {};

// The maxima follow from DMin, so a range one per cent wide is enough and keeps the lists short.
TEST_P(MaxOrdemTest, MaximaAndMultipliers)
{
    const MaxOrdemCase& test = GetParam();
    auto lattice = Make(test.System, test.Cell);
    // The sentinel shows which maxima the system writes: a cubic lattice sets MaxH and leaves
    // these two at -1.
    lattice->MaxK = lattice->MaxL = -1;
    ReflectionDictionary reflections;
    lattice->CalculeListReflection(reflections, Range(test.DMin, test.DMin * 1.01));
    EXPECT_EQ((std::array<std::int32_t, 3>{lattice->MaxH, lattice->MaxK, lattice->MaxL}), test.Maxima);
    EXPECT_EQ((std::array<std::int64_t, 3>{lattice->MultiplierH, lattice->MultiplierK, lattice->MultiplierL}),
              test.Multipliers);
}

// A maximum is the edge divided by DMin, rounded down: 10.99 gives 10, and 0.5 / 0.8 gives 0. The
// multiplier is ten times the smallest power of ten that is not below the maximum: 10 for 0 and 1,
// 100 for 2 to 10, 1000 for 11 to 100, 10000 from 101. The cubic cases stand on both sides of
// these steps.
INSTANTIATE_TEST_SUITE_P(
    Systems, MaxOrdemTest,
    ::testing::Values(
        MaxOrdemCase{"Cubic10", LatticeSystem::Cubic, {10.0}, 1.0, {10, -1, -1}, {100, 100, 100}},
        MaxOrdemCase{"Cubic11", LatticeSystem::Cubic, {11.0}, 1.0, {11, -1, -1}, {1000, 1000, 1000}},
        MaxOrdemCase{"Cubic10_99", LatticeSystem::Cubic, {10.99}, 1.0, {10, -1, -1}, {100, 100, 100}},
        MaxOrdemCase{"Cubic1", LatticeSystem::Cubic, {1.5}, 1.0, {1, -1, -1}, {10, 10, 10}},
        MaxOrdemCase{"Cubic2", LatticeSystem::Cubic, {2.0}, 1.0, {2, -1, -1}, {100, 100, 100}},
        MaxOrdemCase{"Cubic100", LatticeSystem::Cubic, {100.0}, 1.0, {100, -1, -1}, {1000, 1000, 1000}},
        MaxOrdemCase{"Cubic101", LatticeSystem::Cubic, {101.0}, 1.0, {101, -1, -1}, {10000, 10000, 10000}},
        MaxOrdemCase{"Tetragonal", LatticeSystem::Tetragonal, {4.0, 12.0}, 1.0, {4, -1, 12}, {100, 100, 1000}},
        MaxOrdemCase{"Hexagonal", LatticeSystem::Hexagonal, {4.0, 12.0}, 1.0, {4, -1, 12}, {100, 100, 1000}},
        MaxOrdemCase{"Rhombohedral", LatticeSystem::Rhombohedral, {5.0, 80.0}, 1.0, {5, -1, -1}, {100, 100, 100}},
        MaxOrdemCase{"EdgeBelowDMin", LatticeSystem::Orthorhombic, {10.0, 10.0, 0.5}, 0.8, {12, 12, 0},
                     {1000, 1000, 10}},
        MaxOrdemCase{"Monoclinic", LatticeSystem::Monoclinic, {3.0, 30.0, 300.0, 100.0}, 1.0, {3, 30, 300},
                     {100, 1000, 10000}},
        MaxOrdemCase{"Triclinic", LatticeSystem::Triclinic, {3.0, 4.0, 5.0, 80.0, 95.0, 100.0}, 0.5, {6, 8, 10},
                     {100, 100, 100}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each index is shifted by its multiplier before packing, so negative indices give positive
// fields: with 100, the triple (-1 -2 -3) becomes 99, 98, 97. A field is ten times as wide as the
// multiplier, which leaves room for the shifted value, up to 199 in a field of 1000.
TEST_F(LatticeFixture, KeysOfKnownTriples)
{
    auto cubic = Make(LatticeSystem::Cubic, {5.0});
    cubic->MultiplierH = cubic->MultiplierK = cubic->MultiplierL = 100;
    EXPECT_EQ(cubic->CalculeReflectionIndex({1, 2, 3}), 101'000'000 + 102'000 + 103);
    EXPECT_EQ(cubic->CalculeReflectionIndex({-1, -2, -3}), 99'000'000 + 98'000 + 97);
    // Multipliers of 1000 on every axis pack past the 32-bit range without collisions.
    cubic->MultiplierH = cubic->MultiplierK = cubic->MultiplierL = 1000;
    // The first term alone is about 2 × 10^11, so the key needs 64 bits; the LL suffix keeps the
    // expected value from being computed in int.
    EXPECT_EQ(cubic->CalculeReflectionIndex({999, -999, 999}), 1999LL * 100'000'000 + 1 * 10'000 + 1999);
}

// Brute force: every non-zero triple with |h| <= mh, |k| <= mk, |l| <= ml and
// DMin <= d <= DMax.
std::set<HKLTriple> InRange(const LatticeBase& lattice, double dMin, double dMax, int mh, int mk, int ml)
{
    // The caller has to pass a box that covers the whole d range. Triples outside it are missed
    // without notice, and the expectation would be too small.
    std::set<HKLTriple> triples;
    for (int h = -mh; h <= mh; ++h)
        for (int k = -mk; k <= mk; ++k)
            for (int l = -ml; l <= ml; ++l) {
                // The origin is no reflection and has no finite d.
                if (h == 0 && k == 0 && l == 0) continue;
                const double d = lattice.CalculeD(HKLTriple{h, k, l});
                if (d >= dMin && d <= dMax) triples.insert({h, k, l});
            }
    return triples;
}

TEST_F(LatticeFixture, TenAngstromCubeKeepsEveryTripleOfItsRegion)
{
    // 13 indices per axis need multipliers of 1000: a 32-bit key would wrap.
    auto cubic = Make(LatticeSystem::Cubic, {10.0});
    ReflectionDictionary reflections;
    cubic->CalculeListReflection(reflections, Range(0.8, 20.0));
    std::size_t expected = 0;
    // The same octant a cubic list covers: h from 1, k and l from 0. The largest index is 10 / 0.8
    // = 12.5 rounded down to 12, so the box of 12 misses nothing.
    for (const HKLTriple& t : InRange(*cubic, 0.8, 20.0, 12, 12, 12))
        if (t[0] >= 1 && t[1] >= 0 && t[2] >= 0) ++expected;
    EXPECT_EQ(cubic->MultiplierH, 1000);
    EXPECT_EQ(static_cast<std::size_t>(reflections.Count()), expected);
}

// The list holds its records in the order of one thread's walk, on any number of threads:
// what is later taken in list order (the absences queued for removal, the room a removed
// record leaves) does not depend on thread timing.
TEST_F(LatticeFixture, ListOrderIsThatOfOneThread)
{
    auto lattice = Make(LatticeSystem::Monoclinic, {9.1, 6.6, 14.2, 100.0});
    // Returns the keys in list order. They are left unsorted on purpose, since the order itself is
    // what is compared.
    const auto keys = [&](int threads) {
        ReflectionDictionary reflections;
        // Parallel loops started inside execute use at most this many threads of the arena, so
        // keys(1) gives the sequential order as the reference.
        oneapi::tbb::task_arena(threads).execute(
            [&] { lattice->CalculeListReflection(reflections, Range(0.9, 20.0)); });
        std::vector<std::int64_t> order;
        for (const auto& [key, record] : reflections.Snapshot()) order.push_back(key);
        return order;
    };
    const std::vector<std::int64_t> one = keys(1);
    // A short list might be handled in one piece, and the comparison would then show little about
    // several threads.
    ASSERT_GT(one.size(), 1000u);
    // Thread timing varies from run to run, so one matching run would be weak evidence.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(keys(4), one) << "run " << run;
}

// With c = 0.5 and d down to 0.8 the largest l is 0. The multiplier must still be 10, because a
// factor of zero would drop parts of the key and let records collide.
TEST_F(LatticeFixture, AnEdgeShorterThanDMinStillGivesDistinctKeys)
{
    auto lattice = Make(LatticeSystem::Orthorhombic, {10.0, 10.0, 0.5});
    ReflectionDictionary reflections;
    lattice->CalculeListReflection(reflections, Range(0.8, 20.0));
    EXPECT_EQ(lattice->MultiplierL, 10);
    std::set<HKLTriple> octant;
    for (const HKLTriple& t : InRange(*lattice, 0.8, 20.0, 12, 12, 0))
        if (t[0] >= 0 && t[1] >= 0) octant.insert(t);
    EXPECT_EQ(Triples(reflections), octant);
}

// Triples (0 k l) with k not 0 have equivalents with h not 0 and are left to those, which
// CoverageTest checks. On the axis both signs of l are listed, up to 6 / 1 = 6, where d lies
// exactly on the lower end.
TEST_F(LatticeFixture, HexagonalAtHZeroGivesOnlyTheCAxis)
{
    auto hexagonal = Make(LatticeSystem::Hexagonal, {4.0, 6.0});
    ReflectionDictionary reflections;
    hexagonal->CalculeListReflection(reflections, Range(1.0, 10.0));
    std::set<HKLTriple> atZero;
    for (const HKLTriple& t : Triples(reflections))
        if (t[0] == 0) atZero.insert(t);
    EXPECT_EQ(atZero, (std::set<HKLTriple>{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6},
                                           {0, 0, -1}, {0, 0, -2}, {0, 0, -3}, {0, 0, -4}, {0, 0, -5}, {0, 0, -6}}));
}

// The lowest Laue class of each system, as the space group that has it.
const char* LowestGroup(LatticeSystem system, std::uint8_t axisChoice)
{
    // The lowest class has the fewest images per triple, so a list that is complete under it is
    // also complete under the higher classes of the system.
    switch (system) {
    case LatticeSystem::Cubic: return "P m -3";
    case LatticeSystem::Hexagonal: return "P -3";
    case LatticeSystem::Tetragonal: return "P 4/m";
    case LatticeSystem::Rhombohedral: return "R -3 :R";
    case LatticeSystem::Orthorhombic: return "P m m m";
    // The symbols put the twofold axis along b for choice 0, along c for choice 1 and along a
    // otherwise, matching the axis choice given to Make.
    case LatticeSystem::Monoclinic: return axisChoice == 0 ? "P 1 2/m 1" : (axisChoice == 1 ? "P 1 1 2/m" : "P 2/m 1 1");
    case LatticeSystem::Triclinic: return "P -1";
    }
    return "";
}

// Cell is a plain function pointer, so the lambdas below must not capture. It is called while the
// test runs and draws from the test's generator, so the cells depend on the seed and on the number
// of draws before.
struct RandomCellCase {
    LatticeSystem System;
    std::uint8_t AxisChoice;
    std::vector<double> (*Cell)(std::mt19937&);
};

double Edge(std::mt19937& random) { return std::uniform_real_distribution<double>(3.0, 9.0)(random); }
// The upper end is excluded, which matters for rhombohedral cells: with three angles of 120° the
// cell has no volume.
double Angle(std::mt19937& random) { return std::uniform_real_distribution<double>(60.0, 120.0)(random); }

// The system's numeric value is the index into names, so the table has to keep the order of the
// LatticeSystem enumerators. The axis number keeps the two monoclinic cases apart, as GoogleTest
// requires unique names.
std::string CellName(const ::testing::TestParamInfo<RandomCellCase>& info)
{
    static const char* const names[] = {"Cubic",        "Hexagonal",  "Tetragonal", "Rhombohedral",
                                        "Orthorhombic", "Monoclinic", "Triclinic"};
    return names[static_cast<int>(info.param.System)] + std::string("Axis") + std::to_string(info.param.AxisChoice);
}

// The index 0 is a filler: CellName reads the parameter and not the position.
void PrintTo(const RandomCellCase& c, std::ostream* os)
{
    *os << CellName(::testing::TestParamInfo<RandomCellCase>(c, 0));
}

class CoverageTest : public LatticeFixture, public ::testing::WithParamInterface<RandomCellCase> {};

// Every triple in range is present, or an image of it under the system's
// lowest Laue class (Friedel mates included) is.
TEST_P(CoverageTest, EveryTripleInRangeIsReached)
{
    const auto groups = ReadLaueGroups();
    const char* symbol = LowestGroup(GetParam().System, GetParam().AxisChoice);
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const LaueGroup& g) { return g.Symbol == symbol; });
    // Has to stop the test here, because the iterator is dereferenced further down.
    ASSERT_NE(group, groups.end()) << symbol;
    std::mt19937 random(17);
    for (int cell = 0; cell < 8; ++cell) {
        auto lattice = Make(GetParam().System, GetParam().Cell(random), GetParam().AxisChoice);
        const double dMin = 1.1, dMax = 6.0;
        ReflectionDictionary reflections;
        lattice->CalculeListReflection(reflections, Range(dMin, dMax));
        const auto present = Triples(reflections);
        // The opposite direction of the check: nothing outside the range may be listed.
        for (const HKLTriple& t : present) {
            const double d = lattice->CalculeD(t);
            EXPECT_TRUE(d >= dMin && d <= dMax) << TripleText(t);
        }
        // Gives 18. An index cannot exceed edge / d, here at most 9 / 1.1 or 8, so the box covers
        // every cell drawn.
        const int m = static_cast<int>(20.0 / dMin);
        for (const HKLTriple& t : InRange(*lattice, dMin, dMax, m, m, m)) {
            const auto images = Images(*group, t);
            const bool reached =
                std::any_of(images.begin(), images.end(), [&](const HKLTriple& i) { return present.count(i) > 0; });
            EXPECT_TRUE(reached) << lattice->ClassName() << " cell " << cell << " " << TripleText(t);
            // Ends the test at the first triple not reached, since one gap in the enumeration
            // would usually repeat for many triples and cells.
            if (!reached) return;
        }
    }
}

// The random cells of every lattice system, each case named once for the suites below.
const RandomCellCase CubicCell{LatticeSystem::Cubic, 0, [](std::mt19937& r) { return std::vector<double>{Edge(r)}; }};
const RandomCellCase HexagonalCell{LatticeSystem::Hexagonal, 0,
                                   [](std::mt19937& r) { return std::vector<double>{Edge(r), Edge(r)}; }};
const RandomCellCase TetragonalCell{LatticeSystem::Tetragonal, 0,
                                    [](std::mt19937& r) { return std::vector<double>{Edge(r), Edge(r)}; }};
const RandomCellCase RhombohedralCell{LatticeSystem::Rhombohedral, 0,
                                      [](std::mt19937& r) { return std::vector<double>{Edge(r), Angle(r)}; }};
const RandomCellCase OrthorhombicCell{LatticeSystem::Orthorhombic, 0,
                                      [](std::mt19937& r) { return std::vector<double>{Edge(r), Edge(r), Edge(r)}; }};
const RandomCellCase MonoclinicCell{
    LatticeSystem::Monoclinic, 0, [](std::mt19937& r) { return std::vector<double>{Edge(r), Edge(r), Edge(r), Angle(r)}; }};
// Same parameters as MonoclinicCell but with axis choice 1, so that the fourth value belongs to
// another axis and LowestGroup picks another symbol.
const RandomCellCase MonoclinicOtherAxisCell{
    LatticeSystem::Monoclinic, 1, [](std::mt19937& r) { return std::vector<double>{Edge(r), Edge(r), Edge(r), Angle(r)}; }};
// Three angles form a cell when their sum is below 360° and each is smaller than the other two
// together. Here the sum stays at or below 330°, and two angles make at least 140° against a third
// of at most 110°.
const RandomCellCase TriclinicCell{LatticeSystem::Triclinic, 0, [](std::mt19937& r) {
                                       // Angles that make a cell: 70-110 on all three.
                                       std::uniform_real_distribution<double> angle(70.0, 110.0);
                                       return std::vector<double>{Edge(r), Edge(r), Edge(r), angle(r), angle(r), angle(r)};
                                   }};

INSTANTIATE_TEST_SUITE_P(Systems, CoverageTest,
                         ::testing::Values(CubicCell, HexagonalCell, TetragonalCell, RhombohedralCell,
                                           OrthorhombicCell, MonoclinicCell, MonoclinicOtherAxisCell, TriclinicCell),
                         CellName);

class RecordLimitTest : public LatticeFixture, public ::testing::WithParamInterface<RandomCellCase> {};

// The list is counted before its records are made: a limit of exactly its length lets it
// through whole, one less refuses it with 2220 and makes no record, for the early-ending
// enumeration and for the one that keeps every triple.
TEST_P(RecordLimitTest, TheCountBeforeTheRecordsIsExact)
{
    std::mt19937 random(23);
    for (int cell = 0; cell < 3; ++cell) {
        auto lattice = Make(GetParam().System, GetParam().Cell(random), GetParam().AxisChoice);
        // The two enumerations give lists of different length, so the limit is measured anew for
        // each.
        for (const bool everyTriple : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << lattice->ClassName() << " cell " << cell << (everyTriple ? ", every triple" : ""));
            const CarrierToCalcule range = Range(0.9, 7.0);
            ReflectionDictionary full;
            lattice->CalculeListReflection(full, range, everyTriple);
            const std::int64_t n = full.Count();
            // Makes sure that n - 1 is still a real limit and that the refusal below concerns a
            // list of some length.
            ASSERT_GT(n, 10);

            lattice->RecordLimit = n;
            ReflectionDictionary atLimit;
            lattice->CalculeListReflection(atLimit, range, everyTriple);
            EXPECT_EQ(atLimit.Count(), n);
            EXPECT_TRUE(Errors().empty());

            lattice->RecordLimit = n - 1;
            ReflectionDictionary over;
            lattice->CalculeListReflection(over, range, everyTriple);
            EXPECT_EQ(over.Count(), 0);
            const auto errors = Errors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].Code, 2220);
            // rfind with position 0 tests for the prefix; the count that follows differs from cell
            // to cell.
            EXPECT_EQ(errors[0].Detail.rfind("Too many reflections: ", 0), 0u) << errors[0].Detail;
            // The next turn expects no errors at its own limit, so this one must not remain in the
            // pool.
            pools.ErrorsClear();
            // The same lattice goes on to the next flag, whose first list has to be made without
            // the lowered limit.
            lattice->RecordLimit = LatticeBase::MaxRecords;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, RecordLimitTest,
                         ::testing::Values(CubicCell, HexagonalCell, RhombohedralCell, OrthorhombicCell, TriclinicCell),
                         CellName);

// By default a run along l may end early, and triples in range are then passed over. The test
// allows this for negative l when the opposite triple is in the list, so no Friedel pair is lost.
// With the flag set the list has to equal the brute-force set, both mates included.
TEST_F(LatticeFixture, EarlyEndOfDescendingRunsAndTheFlagThatKeepsThem)
{
    // A strongly oblique cell, where d is far from monotonic in l.
    auto lattice = Make(LatticeSystem::Triclinic, {4.0, 5.0, 9.0, 62.0, 118.0, 65.0});
    const double dMin = 1.0, dMax = 8.0;
    // An index is at most edge / dMin, here 9, so a box of 12 holds the whole range.
    const auto all = InRange(*lattice, dMin, dMax, 12, 12, 12);

    ReflectionDictionary early;
    lattice->CalculeListReflection(early, Range(dMin, dMax));
    const auto offered = Triples(early);
    std::size_t passedOver = 0;
    for (const HKLTriple& t : all) {
        if (offered.count(t)) continue;
        ++passedOver;
        EXPECT_LT(t[2], 0) << TripleText(t);
        EXPECT_TRUE(offered.count(Opposite(t))) << TripleText(t);
    }
    // If nothing were passed over, the loop above would have checked nothing.
    EXPECT_GT(passedOver, 0u) << "the cell does not exercise the early end";

    ReflectionDictionary every;
    lattice->CalculeListReflection(every, Range(dMin, dMax), true);
    EXPECT_EQ(Triples(every), all);
}

struct RangeCase {
    const char* Name;
    double DMin, DMax;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.Name; }

class UnusableRangeTest : public LatticeFixture, public ::testing::WithParamInterface<RangeCase> {};

// A range that cannot be used is not an error: the list stays empty and the pool stays clear.
// Compare InvalidLatticeTest, where the cell is at fault and an error is recorded.
TEST_P(UnusableRangeTest, GivesAnEmptyList)
{
    auto lattice = Make(LatticeSystem::Triclinic, {4.0, 5.0, 6.0, 80.0, 95.0, 100.0});
    ReflectionDictionary reflections;
    lattice->CalculeListReflection(reflections, Range(GetParam().DMin, GetParam().DMax));
    EXPECT_EQ(reflections.Count(), 0);
    EXPECT_TRUE(Errors().empty());
}

constexpr double Inf = std::numeric_limits<double>::infinity();
// Covers NaN, zero, negative and infinite lower ends, and upper ends that are NaN, infinite or
// below the lower one. An infinite DMax is refused although DMin = 1 alone would bound the
// indices.
INSTANTIATE_TEST_SUITE_P(Ranges, UnusableRangeTest,
                         ::testing::Values(RangeCase{"DMinNaN", Plinthos::NaN, 10}, RangeCase{"DMinZero", 0, 10},
                                           RangeCase{"DMinNegative", -1, 10}, RangeCase{"DMinInfinite", Inf, Inf},
                                           RangeCase{"DMaxNaN", 1, Plinthos::NaN},
                                           RangeCase{"DMaxInfinite", 1, Inf}, RangeCase{"DMaxZero", 1, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Parameters that make no cell (a wild refinement step drove an edge negative) give a region of
// negative size, which must not be walked: nothing is made, and the parameters are named.
struct InvalidCase {
    const char* Name;
    LatticeSystem System;
    std::vector<double> Values;
    const char* Detail;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.Name; }

class InvalidLatticeTest : public LatticeFixture, public ::testing::WithParamInterface<InvalidCase> {};

// The code 2220 is shared with the limit on the number of reflections, so the text is what tells
// the two apart. Exactly one error is expected per call.
TEST_P(InvalidLatticeTest, IsNotEnumeratedAndIsNamed)
{
    auto lattice = Make(GetParam().System, GetParam().Values);
    ReflectionDictionary reflections;
    lattice->CalculeListReflection(reflections, Range(0.89, 20.0));
    EXPECT_EQ(reflections.Count(), 0);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2220);
    EXPECT_EQ(errors[0].Detail, GetParam().Detail);
}

INSTANTIATE_TEST_SUITE_P(
    Lattices, InvalidLatticeTest,
    ::testing::Values(
        InvalidCase{"HexagonalNegativeC", LatticeSystem::Hexagonal, {4.76787, -13.004},
                    "Parameters of cell make no lattice to enumerate: 4.76787, 4.76787, -13.004, 90, 90, 120"},
        InvalidCase{"CubicNegativeEdge", LatticeSystem::Cubic, {-4.0},
                    "Parameters of cell make no lattice to enumerate: -4, -4, -4, 90, 90, 90"},
        InvalidCase{"OrthorhombicNegativeB", LatticeSystem::Orthorhombic, {4.0, -5.0, 6.0},
                    "Parameters of cell make no lattice to enumerate: 4, -5, 6, 90, 90, 90"},
        InvalidCase{"TriclinicNegativeA", LatticeSystem::Triclinic, {-4.0, 5.0, 6.0, 80.0, 95.0, 100.0},
                    "Parameters of cell make no lattice to enumerate: -4, 5, 6, 80, 95, 100"},
        InvalidCase{"RhombohedralNaNEdge", LatticeSystem::Rhombohedral, {Plinthos::NaN, 55.0},
                    "Parameters of cell make no lattice to enumerate: NaN, NaN, NaN, 55, 55, 55"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct LimitCase {
    const char* Name;
    double A, DMax;
    const char* Detail;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Name; }

class LimitTest : public LatticeFixture, public ::testing::WithParamInterface<LimitCase> {};

// The error also has to name its source, the line and the lattice class, besides the count in the
// text.
TEST_P(LimitTest, RecordsAnErrorAndGeneratesNothing)
{
    auto cubic = Make(LatticeSystem::Cubic, {GetParam().A});
    ReflectionDictionary reflections;
    cubic->CalculeListReflection(reflections, Range(1.0, GetParam().DMax));
    EXPECT_EQ(reflections.Count(), 0);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2220);
    EXPECT_EQ(errors[0].Line, 3);
    EXPECT_EQ(errors[0].Object, "Cubic");
    EXPECT_EQ(errors[0].Detail, GetParam().Detail);
}

// The count in the text is that of the index box, h from 1 and k and l from 0: 10000 × 10001² =
// 1000200010000, and 400 × 401² = 64320400. The second case passes the box limit and is refused by
// the number in range, about π/6 × 400³, yet its text still gives the box count.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    ::testing::Values(
        LimitCase{"BoxAbove1e9Triples", 10000.0, 10.0, "Too many reflections: 1000200010000 index triples to d = 1 Å"},
        // A 400³ octant (6.4e7 triples, within the box limit) with about 3.4e7 in range.
        LimitCase{"ListOverTheRecordLimit", 400.0, 1000.0, "Too many reflections: 64320400 index triples to d = 1 Å"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace LatticeTest
