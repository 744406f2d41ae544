// A phase's calculation inside its experimental pattern: the peaks of real
// structures against an independent structure-factor reference, the order
// of the summed pattern, the reflection objects kept across a d-range
// change, the errors of a phase without reflections or without symmetry,
// and the Jacobian columns of the variables a phase reads.
#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PhaseIntensityReference.h"
#include "crystal/Cell.h"
#include "data/DerivativeRows.h"
#include "data/ExperimentalFixture.h"
#include "diffraction/Phase.h"
#include "foundation/CacheBudget.h"
#include "profiles/ProfileInfo.h"
#include "support/AtomServicesEnvironment.h"

namespace {

using DataTest::ErrorRow;
using DataTest::ExperimentalFixture;
using DataTest::Segments;
using Dovrakel::Objects::Diffraction::Phase;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using PhaseReference::Family;

// The initialiser registers the environment before the tests run, and GoogleTest sets it up ahead
// of them. GoogleTest owns the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const atomServices =
    ::testing::AddGlobalTestEnvironment(new TestSupport::AtomServicesEnvironment);

// The instrument of the reference patterns: one line, no polarisation, no
// anomalous scattering, every peak drawn in full.
std::string Script(const std::string& phase, const std::string& file = "a.xye")
{
    return "EXPERIMENTAL \"" + file +
           "\"\n    UseAnomalousScattering false\n    Polarization 0\n    Cutoff 0\n"
           "    RADIATION 1.5406 1\n    GAUSS 0.1\n" +
           phase;
}

// The setting M:2 puts the origin on the inversion centre, which is why the atom stands at 1/8 and
// not at 0.
const std::string Silicon = "    PHASE\n        CELL \"F D -3 M:2\" 5.431\n            SI 0.125 0.125 0.125 1 0\n";
const std::string RockSalt =
    "    PHASE\n        CELL \"F M -3 M\" 5.64\n            NA 0 0 0 1 0\n            CL 0.5 0.5 0.5 1 0\n";
const std::string Corundum = "    PHASE\n        CELL \"R -3 C:H\" 4.7589 12.991\n            AL 0 0 0.35216 1 0\n"
                             "            O 0.30624 0 0.25 1 0\n";

// The reference names a family by one member, so the reflection's equivalents are searched for
// that triple or its negative: (-1 -1 -1) matches a family listed as (1 1 1). A reflection without
// equivalents matches nothing.
bool InFamily(const ReflectionXI& r, const std::array<int, 3>& hkl)
{
    const auto members = r.EquivalentRelfections();
    if (!members) return false;
    for (const auto& m : *members)
        if ((m[0] == hkl[0] && m[1] == hkl[1] && m[2] == hkl[2]) || (m[0] == -hkl[0] && m[1] == -hkl[1] && m[2] == -hkl[2]))
            return true;
    return false;
}

// Run writes the data file, loads the script and calculates; the accessors then read the first
// pattern, and Match pairs its reflections with the reference families.
class PhaseCalcule : public ExperimentalFixture {
protected:
    void Run(const std::string& script, double first = 10, double last = 80, double step = 0.01)
    {
        // The data file comes first because the script names it and takes its points from there.
        WriteData(first, last, step);
        LoadPatterns(script);
        // Errors are checked after loading and again after calculating, so a failure shows which
        // stage it came from. The ASSERT leaves Run only, not the calling test.
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
    Phase& FirstPhase(std::size_t pattern = 0) { return *Pattern(pattern).phases.at(0); }
    const std::vector<double>& X() { return Pattern().points.xValues->at(0); }
    // A reference into the pattern, not a copy: a later calculation may change what it shows, so
    // copy the values to compare two calculations.
    const std::vector<double>& Y() { return Pattern().yCalculated->at(0); }

    // The local maxima of the pattern above a millionth of its highest point.
    std::vector<double> Maxima()
    {
        std::vector<double> found;
        const auto& x = X();
        const auto& y = Y();
        // The threshold is relative to the highest point, so rounding noise between the peaks does
        // not count as a maximum.
        const double top = *std::max_element(y.begin(), y.end());
        for (std::size_t j = 1; j + 1 < y.size(); ++j)
            if (y[j] > y[j - 1] && y[j] >= y[j + 1] && y[j] > 1e-6 * top) found.push_back(x[j]);
        return found;
    }

    // The phase's reflection of each reference family within the pattern.
    std::vector<const ReflectionXI*> Match(const std::vector<Family>& families)
    {
        // The result has one entry for each family, in the same order, and null where no
        // reflection matched. The EXPECT does not stop the test, so callers check for null before
        // using an entry.
        std::vector<const ReflectionXI*> matched;
        const auto& entries = FirstPhase().refCellOrdered;
        for (const Family& f : families) {
            const ReflectionXI* found = nullptr;
            int count = 0;
            // The loop goes on after a hit so that a family registered twice is counted as 2 and
            // reported.
            for (const auto& [key, r] : entries)
                if (InFamily(*r, f.hkl)) {
                    found = r.get();
                    ++count;
                }
            EXPECT_EQ(count, 1) << f.hkl[0] << f.hkl[1] << f.hkl[2];
            matched.push_back(found);
        }
        return matched;
    }
};

TEST_F(PhaseCalcule, SiliconPeaksStandWhereBraggPutsThemWithTheReferenceIntensities)
{
    Run(Script(Silicon));
    const std::vector<double> maxima = Maxima();
    // For (1 1 1), d is 5.431/√3 = 3.1356, the sine of theta is 1.5406/(2 · 3.1356) = 0.2457, and
    // two theta is 28.442. The reference has a sixth family, the forbidden (2 2 2), which has no
    // maximum.
    const std::vector<double> expected{28.4421, 47.3023, 56.1218, 69.1293, 76.3754};
    ASSERT_EQ(maxima.size(), expected.size());
    // A maximum falls on a grid point, so it can be off by half the 0.01 step: hence the 0.005.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(maxima[i], expected[i], 0.005);

    const auto matched = Match(PhaseReference::Silicon);
    const auto& x = X();
    const auto& y = Y();
    for (std::size_t i = 0; i < matched.size(); ++i) {
        const Family& f = PhaseReference::Silicon[i];
        ASSERT_NE(matched[i], nullptr);
        const ReflectionXI& r = *matched[i];
        EXPECT_EQ(r.Multiplicity(), f.multiplicity);
        EXPECT_NEAR(r.GetxPeak(), f.twoTheta, 1e-9);
        if (f.intensity < 1e-6) {
            // (2 2 2) is forbidden by the diamond glide: nothing is drawn there.
            EXPECT_LT(r.GetI(), 1e-12);
            // The remaining checks use tolerances relative to the intensity, which would shrink to
            // almost nothing here.
            continue;
        }
        EXPECT_NEAR(r.GetI(), f.intensity, 1e-6 * f.intensity) << f.hkl[0] << f.hkl[1] << f.hkl[2];
        // The points within one degree of the peak times the 0.01 step give its area. The families
        // lie further apart than that, so no neighbour adds to the sum.
        double area = 0.0;
        for (std::size_t j = 0; j < x.size(); ++j)
            if (std::fabs(x[j] - f.twoTheta) <= 1.0) area += y[j] * 0.01;
        EXPECT_NEAR(area, f.intensity, 1e-3 * f.intensity) << f.hkl[0] << f.hkl[1] << f.hkl[2];
    }
}

// The members are pointers so that the table holds only addresses. The strings and family lists
// behind them are read when a test runs, after all globals have been initialised.
struct StructureCase {
    const char* name;
    const std::string* phase;
    const std::vector<Family>* families;
};

// GoogleTest finds this function by the argument's type; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

// The fixture already is a GoogleTest test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Structures : public PhaseCalcule, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(Structures, EveryFamilyHasTheReferenceStructureFactorAndMultiplicity)
{
    Run(Script(*GetParam().phase));
    const std::vector<Family>& families = *GetParam().families;
    double largest = 0.0;
    // The largest structure factor sets the absolute part of the tolerance. For an extinguished
    // family with f2 = 0 the relative part vanishes, and only 1e-12 of the largest is left to
    // absorb rounding.
    for (const Family& f : families) largest = std::max(largest, f.f2);
    const auto matched = Match(families);
    for (std::size_t i = 0; i < matched.size(); ++i) {
        const Family& f = families[i];
        ASSERT_NE(matched[i], nullptr);
        SCOPED_TRACE(std::to_string(f.hkl[0]) + " " + std::to_string(f.hkl[1]) + " " + std::to_string(f.hkl[2]));
        EXPECT_EQ(matched[i]->Multiplicity(), f.multiplicity);
        // A family that the symmetry extinguishes keeps rounding noise only.
        EXPECT_NEAR(matched[i]->get_ReflectionHKL()->F2, f.f2, 1e-6 * f.f2 + 1e-12 * largest);
    }
    // And no reflection the reference does not have.
    std::size_t inRange = 0;
    // Match has already looked for one reflection per family, so equal counts leave no room for
    // extra ones. Reflections outside the data range from 10 to 80 are not counted.
    for (const auto& [key, r] : FirstPhase().refCellOrdered)
        inRange += r->GetxPeak() >= 10 && r->GetxPeak() <= 80 ? 1 : 0;
    EXPECT_EQ(inRange, families.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, Structures,
                         ::testing::Values(StructureCase{"Silicon", &Silicon, &PhaseReference::Silicon},
                                           StructureCase{"RockSalt", &RockSalt, &PhaseReference::RockSalt},
                                           StructureCase{"CorundumHexagonalAxes", &Corundum, &PhaseReference::Corundum}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhaseCalcule, ThePatternIsTheSameWithOneThreadAndWithEight)
{
    // Two identical patterns, each calculated in its own arena.
    WriteData(10, 150, 0.01);
    // The script text twice gives two separate patterns, objects 0 and 1, so neither calculation
    // can reuse anything held by the other pattern.
    LoadPatterns(Script(Corundum) + Script(Corundum));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto calculate = [this](std::size_t i, int threads) {
        // The arena caps the threads that the parallel work inside execute may use, so the same
        // calculation runs once with 1 and once with up to 8.
        oneapi::tbb::task_arena arena(threads);
        arena.execute([&] {
            DataTest::DataXYE& object = *objects.at(i);
            object.PreCalculeNode();
            object.PreCalcule();
            object.CalculeYc(false);
        });
    };
    calculate(0, 1);
    calculate(1, 8);
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // Guards the meaning of the test: with few reflections there might be too little work to
    // divide among threads.
    ASSERT_GT(FirstPhase(0).refCellOrdered.size(), 50u);
    const Segments& one = *Pattern(0).yCalculated;
    const Segments& eight = *Pattern(1).yCalculated;
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t f = 0; f < one.size(); ++f)
        for (std::size_t j = 0; j < one[f].size(); ++j)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(one[f][j]), std::bit_cast<std::uint64_t>(eight[f][j])) << j;
}

// A large phase keeps the drawn stretch of each reflection's lone term (a
// Lorentzian ten steps wide, sampled on its own grid) while the cache budget holds
// it; over the budget the records keep no samples and every walk samples
// again. The pattern and the intensity-only rows come out
// the same to the last bit, on one thread and on several.
TEST_F(PhaseCalcule, APhaseOverTheCacheBudgetDrawsWhatItDoesNotKeepToTheSameBits)
{
    WriteData(10, 60, 0.02);
    const auto script = [](const std::string& scale) {
        // Each pattern gets its own scale variable, both starting at 0.001. The patterns come out
        // equal, yet each variable's derivative row belongs to one of them.
        return "EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    LORENTZ 0.2\n    PHASE\n        Scale " + scale +
               "\n        CELL \"P 1\" 25 25 25 90 90 90\n            O \"O1\" 0.40796 0.63662 0.95932 1 0.01\n";
    };
    LoadPatterns("s0 = @0.001\ns1 = @0.001\n" + script("s0") + script("s1"));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Plinthos::CacheBudget& budget = Plinthos::CacheBudget::Shared();
    // The budget is one object shared by the whole process, so its limit is kept here and put back
    // after each use. Otherwise the next pass and later tests would find no room.
    const std::size_t limit = budget.Limit();
    const auto calculate = [&](std::size_t i) {
        DataTest::DataXYE& object = *objects.at(i);
        object.PreCalculeNode();
        object.PreCalcule();
        object.CalculeYc(false);
    };
    // Pattern 0 within the budget; pattern 1 with nothing more to hold.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        oneapi::tbb::task_arena arena(threads);
        arena.execute([&] {
            calculate(0);
            // Setting the limit to what is already held leaves no room, so pattern 1 cannot keep
            // any samples while those of pattern 0 stay.
            budget.SetLimit(budget.Held());
            calculate(1);
            budget.SetLimit(limit);
        });
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        for (std::size_t i = 0; i < 2; ++i) {
            // The samples are kept in this compact way only for large phases, so the phase must
            // have more reflections than the threshold.
            ASSERT_GT(FirstPhase(i).refCellOrdered.size(), Dovrakel::Objects::Profiles::CompactProfileReflections);
            std::size_t dropped = 0;
            for (const auto& [key, r] : FirstPhase(i).refCellOrdered) {
                const Dovrakel::Objects::Profiles::ProfileInfo& info = *r->get_CarrierProfile()->Info;
                // HasSamples stays true for a record whose samples were dropped, so it cannot tell
                // the two apart. The count below uses the flag together with the empty list.
                ASSERT_TRUE(info.HasSamples());
                dropped += info.SamplesDropped && info.Y.empty();
            }
            EXPECT_EQ(dropped, i == 0 ? 0u : FirstPhase(i).refCellOrdered.size());
        }
        const Segments& kept = *Pattern(0).yCalculated;
        const Segments& drawn = *Pattern(1).yCalculated;
        ASSERT_EQ(kept.front().size(), drawn.front().size());
        double top = 0.0;
        for (std::size_t j = 0; j < kept.front().size(); ++j) {
            top = std::max(top, kept.front()[j]);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(kept.front()[j]), std::bit_cast<std::uint64_t>(drawn.front()[j])) << j;
        }
        // Two patterns of zeros would also agree bit for bit; this rules that out.
        ASSERT_GT(top, 0.0);

        // The scales' rows come from the drawn curves of each pattern.
        const std::vector<std::int32_t> keys{Find("s0")->Key, Find("s1")->Key};
        Dovrakel::Objects::Data::DerivativeRows rows;
        // Run inside the arena so that the rows, too, are computed with the thread count under
        // test.
        arena.execute([&] { rows.Compute(objects, keys, true, pools); });
        const std::size_t n = kept.front().size();
        // A row spans the points of both patterns, one after the other. The s0 values stand in the
        // first n places and the s1 values in the last n, which is why row0[j] is compared with
        // row1[n + j].
        std::vector<double> row0(2 * n), row1(2 * n);
        bool zero = false;
        ASSERT_TRUE(rows.Take(keys[0], row0, zero));
        ASSERT_TRUE(rows.Take(keys[1], row1, zero));
        for (std::size_t j = 0; j < n; ++j)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(row0[j]), std::bit_cast<std::uint64_t>(row1[n + j])) << j;
    }
}

TEST_F(PhaseCalcule, ANarrowerRangeDropsTheReflectionsItLosesAndKeepsTheOthers)
{
    Run(Script(Silicon));
    std::map<std::int64_t, const ReflectionXI*> before;
    for (const auto& [key, r] : FirstPhase().refCellOrdered) before.emplace(key, r.get());
    // The five visible peaks and the forbidden (2 2 2), which is kept as a reflection although it
    // draws nothing.
    ASSERT_EQ(before.size(), 6u);

    WriteData(10, 60, 0.01, "b.xye");
    // The same phase is loaded again with a data file that ends at 60, so only the d-range
    // differs.
    LoadPatterns(Script(Silicon, "b.xye"));
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    std::set<double> positions;
    std::size_t kept = 0;
    for (const auto& [key, r] : FirstPhase().refCellOrdered) {
        ASSERT_TRUE(before.count(key)) << key;
        EXPECT_EQ(before.at(key), r.get());  // the same object, not a copy
        // Rounded to whole degrees for an exact comparison of sets: 28.44 becomes 28, and (2 2 2)
        // near 58.85 becomes 59.
        positions.insert(std::round(r->GetxPeak()));
        ++kept;
    }
    EXPECT_EQ(kept, 4u);  // (4 0 0) and (3 3 1) are gone
    // The plain and the ordered collection must lose the same reflections.
    EXPECT_EQ(FirstPhase().refCell->size(), kept);
    EXPECT_EQ(positions, (std::set<double>{28, 47, 56, 59}));
}

TEST_F(PhaseCalcule, APhaseWithoutReflectionsSaysSo)
{
    // Silicon has no reflection below 28°.
    WriteData(10, 20, 0.01);
    LoadPatterns(Script(Silicon));
    Calculate();
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{7, 4110, "PHASE", "No reflection found"}}));
}

// A lattice whose Laue families come out empty: the cell's reflections then
// never get the equivalents that a registered direction needs.
class FamilyLessLattice final : public Dovrakel::Objects::Crystallography::LatticeBase {
public:
    using LatticeBase::LatticeBase;
    std::string_view ClassName() const override { return "FamilyLess"; }
    std::int32_t TotalParameters() const override { return 1; }
    void CalculeLatticeParameters() override
    {
        // The edge is taken from the first parameter before the base class works out the rest of
        // the lattice.
        a = NodeValue(0);
        LatticeBase::CalculeLatticeParameters();
    }
    void CalculeListReflection(Dovrakel::Objects::Crystallography::ReflectionDictionary& reflections,
                               const CarrierToCalcule& carrier, bool everyTriple) override
    {
        MaxOrdemThreeEdges(carrier.DMin);
        // Reflections are still enumerated as usual, so the phase has some and only their families
        // are missing.
        EnumerateBox(reflections, carrier, everyTriple);
    }
    Dovrakel::Objects::Crystallography::FamilyList LaueMultiplicity(Dovrakel::Objects::Crystallography::LaueCode,
                                                                    std::int32_t, std::int32_t,
                                                                    std::int32_t) const override
    {
        // The empty list is the one thing that makes this lattice unusual; the error expected
        // below follows from it.
        return {};
    }
};

TEST_F(PhaseCalcule, ADirectionNeedsTheFamiliesOfTheReflections)
{
    WriteData(20, 60, 0.01);
    LoadPatterns(Script("    PHASE\n        MARCHDOLLASE [0 0 1] 0.9 1\n        CELL \"RHOMBOHEDRAL\" 5 90\n"
                        "            FE 0 0 0 1 0\n"));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    auto& cell = *FirstPhase().cell;
    auto lattice = std::make_unique<FamilyLessLattice>(pools, cell.Line());
    // The new lattice takes over the parameter nodes of the old one, so it reads the same script
    // values. This has to happen before the assignment below replaces the old lattice.
    lattice->parameterNodes = cell.Lattice->parameterNodes;
    cell.Lattice = std::move(lattice);
    Calculate();
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{
                            {7, 4120, "Cell",
                             "To use preferred orientation or a crystallographic direction-dependent profile, the "
                             "phase must have a cell with declared space group or Laue symmetry"}}));
    // No reflection was pre-calculated.
    ASSERT_GT(FirstPhase().refCell->size(), 0u);
    for (const auto& [key, r] : *FirstPhase().refCell) EXPECT_TRUE(r->Peaks().empty());
}

TEST_F(PhaseCalcule, ALatticeWordHasNoLaueClassButItsLatticesFamilies)
{
    Run(Script("    PHASE\n        MARCHDOLLASE [0 0 1] 0.9 1\n        CELL \"RHOMBOHEDRAL\" 5 70\n"
               "            FE 0.1 0.2 0.3 1 0\n"),
        20, 60);
    // The value 255 marks a cell without a Laue class. The families then come from the lattice
    // alone.
    EXPECT_EQ(FirstPhase().carrierPhase->LaueIndex, 255);
    for (const auto& [key, r] : FirstPhase().refCellOrdered) {
        ASSERT_TRUE(r->get_Carrier().CosPhi);
        // One entry for the single MARCHDOLLASE direction in the script.
        ASSERT_EQ(r->get_Carrier().CosPhi->size(), 1u);
        // The rhombohedral family of three, each with its opposite.
        EXPECT_EQ(r->get_Carrier().CosPhi->front().Cosines->size(), 2 * r->EquivalentRelfections()->size());
    }
}

// ---------------------------------------------------------------- derivatives

class PhaseDerivatives : public PhaseCalcule {
protected:
    // Loads one phase whose five variables each drive a different part: scale, cell edge, peak
    // width, zero shift and an atom parameter. The pattern at the starting values is calculated
    // and saved before any derivative is taken.
    void SetUp() override
    {
        WriteData(20, 80, 0.02);
        LoadPatterns("s = @0.01\na = @5.431\nw = @0.12\nz = @0.01\nu = @0.005\n" +
                     Script("    Zero z\n    GAUSS w\n    PHASE\n        Scale s\n        CELL \"F D -3 M:2\" a\n"
                            "            SI 0.125 0.125 0.125 1 u\n"));
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Pattern().SaveYcBeforeOptimization();
        pools.CountThreadsWrite(4);
    }

    // The pattern at `value` of the variable, from a whole new calculation.
    std::vector<double> PatternAt(DataTest::Variable& v, double value)
    {
        const double kept = v.Value;
        v.Value = value;
        Calculate();
        std::vector<double> y = Y();
        // The value is put back but the pattern is not calculated again, so Y() still shows the
        // shifted state. The result is therefore a copy, and the next call recalculates
        // everything.
        v.Value = kept;
        return y;
    }
};

TEST_F(PhaseDerivatives, EveryVariableOfAPhaseGivesItsCentralDifference)
{
    const std::vector<std::string> names{"s", "a", "w", "z", "u"};
    std::vector<std::int32_t> keys;
    for (const std::string& name : names) keys.push_back(Find(name)->Key);
    Dovrakel::Objects::Data::DerivativeRows rows;
    // All rows are computed before the loop starts, since PatternAt later leaves the patterns
    // calculated at shifted values.
    rows.Compute(objects, keys, true, pools);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        DataTest::Variable& v = *Find(names[i]);
        std::vector<double> row(X().size());
        bool zero = false;
        // The scale and the atom reach only intensities: their rows come from
        // the drawn peaks; a position or a width takes the whole pattern.
        const bool fromCurves = names[i] == "s" || names[i] == "u";
        // Take returns true only for a variable whose row was made from the drawn peaks. For the
        // others `row` is not compared.
        EXPECT_EQ(rows.Take(v.Key, row, zero), fromCurves);

        ASSERT_FALSE(Pattern().CalculeYDeriv(v.Key, true));
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        // Copied, because PatternAt recalculates the pattern that holds this column.
        const std::vector<double> jacobian = (*Pattern().Derivatives.at(v.Key))[0];
        // The steps the derivative takes, for two calculations from scratch.
        v.CalculeDeltaDerivative(false);
        // Both calls write to the same Delta, so each step is saved before the next call
        // overwrites it.
        const double sPlus = v.Delta;
        v.CalculeDeltaDerivative(true);
        const double sMinus = v.Delta;
        const std::vector<double> plus = PatternAt(v, v.Value + sPlus);
        const std::vector<double> minus = PatternAt(v, v.Value + sMinus);
        // The largest entry of the column makes the tolerance relative, so columns of very
        // different size are held to the same standard. A column of zeros is rejected, as it would
        // have no scale.
        double scale = 0.0;
        for (double d : jacobian) scale = std::max(scale, std::fabs(d));
        ASSERT_GT(scale, 0.0);
        for (std::size_t j = 0; j < jacobian.size(); ++j) {
            // Both steps are added to the value with their sign, so their difference is the
            // distance between the two calculations: steps of 0.01 and -0.01 give 0.02.
            ASSERT_NEAR(jacobian[j], (plus[j] - minus[j]) / (sPlus - sMinus), 1e-9 * scale) << "point " << j;
            if (fromCurves) {
                ASSERT_NEAR(row[j], jacobian[j], 1e-9 * scale) << "point " << j;
            }
        }
    }
}

}  // namespace
