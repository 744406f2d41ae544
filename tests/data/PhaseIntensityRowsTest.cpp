// Derivative rows of the variables that reach only a phase's intensities (the
// scale, an atom coordinate, a Uiso) made from the peaks as drawn, and of a
// Chebyshev coefficient made from the background alone, against the
// derivative of the whole pattern, on the anglesite example and on a cell
// whose peaks cross the drawing threshold between the steps; the variables
// that move or shape the peaks, which the rows leave to the whole pattern;
// and the addition of a curve of any length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "ExperimentalFixture.h"
#include "data/DerivativeRows.h"
#include "data/PhaseIntensityGroups.h"
#include "foundation/CacheBudget.h"

namespace DataTest {
namespace {

using Dovrakel::Objects::Data::DerivativeRows;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr const char* Script = R"(s = @0.0028
px = @0.188
pz = @0.167
u = @0.01
c1 = @0
zero = @0
a = @8.47
w = @0.01
CALCULATION
    Cycles 3
EXPERIMENTAL "pbso4.xye"
    Zero zero
    MonochromatorTwoTheta 26.6
    Polarization 0
    RADIATION 1.540593 1
    RADIATION 1.544427 0.5
    CHEBYSHEV 150 c1 0 0 0 0
    PHASE "anglesite"
        Scale s
        PSVOIGT 0.02 -0.02 w 0 0.5 0 0
        CELL "P N M A" a 5.39 6.95
            PB "Pb" px 0.25 pz 1 u
            S "S" 0.063 0.25 0.684 1 0.01
            O "O1" 0.908 0.25 0.596 1 0.01
            O "O2" 0.194 0.25 0.543 1 0.01
            O "O3" 0.081 0.027 0.809 1 0.01
)";

// One lead atom of Pmmm, whose |F|² is 64 f² cos²(2π h x) cos²(2π k y) cos²(2π l z):
// lx lies 7e-11 above 1/12, so the (3 k l) peaks are about 1e-13 there and far above
// 1e-12 at both steps of lx (1e-4 of it). The pattern leaves them out, the
// pattern at either step has them.
constexpr const char* CrossingScript = R"(lx = @0.0833333334
CALCULATION
    Cycles 3
EXPERIMENTAL "pbso4.xye"
    MonochromatorTwoTheta 26.6
    Polarization 0
    RADIATION 1.540593 1
    RADIATION 1.544427 0.5
    PHASE "lines"
        Scale 0.0028
        PSVOIGT 0.02 -0.02 0.01 0 0.5 0 0
        CELL "P M M M" 4.1 4.6 5.3
            PB "Pb" lx 0.19 0.31 1 0.01
)";

class PhaseIntensityRows : public ExperimentalFixture {
protected:
    void SetUp() override { Load(Script, {"s", "px", "pz", "u", "c1", "zero", "a", "w"}); }

    // The script's patterns calculated at its values, and the keys of the named variables.
    void Load(const char* script, std::initializer_list<const char*> names)
    {
        Write("pbso4.xye", ReadFile(std::string(DOVRAKEL_SOURCE_DIR) + "/examples/anglesite/pbso4.xye"));
        LoadPatterns(script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        objects[0]->SaveYcBeforeOptimization();
        for (const auto& segment : *objects[0]->yCalculated)
            for (const double y : segment) scale = std::max(scale, std::fabs(y));
        pools.CountThreadsWrite(4);
        for (const char* name : names) keys.push_back(Find(name)->Key);
    }

    // The peaks of the first phase above 0 and at or below the drawing threshold.
    std::size_t PeaksBelowTheThreshold()
    {
        std::size_t count = 0;
        for (const auto& [key, reflection] : Pattern().phases.at(0)->refCellOrdered)
            for (const auto& peak : reflection->Peaks())
                if (peak->get_Intensity() > 0.0 && peak->get_Intensity() <= 1e-12) ++count;
        return count;
    }

    std::size_t Points() const { return (*objects[0]->points.xValues)[0].size(); }

    // The row of the named variable from the pass just computed equals its
    // derivative of the whole pattern, which redraws every peak at both steps.
    void ExpectTheWholePatternRow(const char* name, bool bothSides)
    {
        Variable& v = *Find(name);
        std::vector<double> row(Points(), -1.0);
        bool zero = true;
        ASSERT_TRUE(rows.Take(v.Key, row, zero)) << "the row was left to the whole pattern";
        EXPECT_FALSE(zero);
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});

        objects[0]->CalculeYDeriv(v.Key, bothSides);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        const std::vector<double>& whole = (*objects[0]->Derivatives.at(v.Key))[0];
        double largest = 0.0;
        for (const double y : whole) largest = std::max(largest, std::fabs(y));
        // The whole-pattern difference itself carries the rounding of the pattern
        // over the step: the scale of the row is the larger of the pattern's and its own.
        const double tolerance = 1e-10 * std::max(scale, largest);
        for (std::size_t j = 0; j < whole.size(); ++j) ASSERT_NEAR(row[j], whole[j], tolerance) << "point " << j;
        EXPECT_GT(largest, 1e3 * tolerance);
    }

    double scale = 0.0;
    std::vector<std::int32_t> keys;
    DerivativeRows rows;
};

struct RowCase {
    const char* name;
    const char* variable;
    bool bothSides;
    bool crossing = false;  // on CrossingScript, whose peaks cross the drawing threshold
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class FromDrawnPeaks : public PhaseIntensityRows, public ::testing::WithParamInterface<RowCase> {
protected:
    void SetUp() override
    {
        if (GetParam().crossing) {
            Load(CrossingScript, {"lx"});
            ASSERT_GT(PeaksBelowTheThreshold(), 0u) << "no peak of the cell lies below the threshold";
        } else {
            PhaseIntensityRows::SetUp();
        }
    }
};

TEST_P(FromDrawnPeaks, EqualsTheWholePatternDerivative)
{
    const RowCase& c = GetParam();
    rows.Compute(objects, keys, c.bothSides, pools);
    ExpectTheWholePatternRow(c.variable, c.bothSides);
}

// pz is written 0.167, which the cell takes for a sixth; its steps leave that value.
INSTANTIATE_TEST_SUITE_P(Cases, FromDrawnPeaks,
                         ::testing::Values(RowCase{"Scale", "s", true}, RowCase{"ScaleForward", "s", false},
                                           RowCase{"AtomCoordinate", "px", true},
                                           RowCase{"CoordinateLeavingASixth", "pz", true},
                                           RowCase{"Uiso", "u", true}, RowCase{"Chebyshev", "c1", true},
                                           RowCase{"PeaksCrossingTheThreshold", "lx", true, true},
                                           RowCase{"PeaksCrossingTheThresholdForward", "lx", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhaseIntensityRows, ARowOfALaterPassIsOfTheCellAsItIsThen)
{
    // The same coordinate and step in both passes, the atom's other coordinate
    // (not refined here) moved and the pattern calculated between them: the
    // second pass places the displaced atom afresh, nothing of the first is
    // taken for it.
    rows.Compute(objects, keys, true, pools);
    const std::vector<double> before = (*objects[0]->yCalculated)[0];
    Find("pz")->Value = 0.169;
    pools.CalculeAllVariables();
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ASSERT_NE((*objects[0]->yCalculated)[0], before);
    objects[0]->SaveYcBeforeOptimization();
    rows.Compute(objects, keys, true, pools);
    ExpectTheWholePatternRow("px", true);
}

// The rows of several groups (the scale, the atoms) are the sums of the groups'
// parts, added in group order on any number of threads: bit for bit those of
// one thread. On two threads the parts of the twelve groups do not all fit in
// the room their slots are given at once, so later groups wait for room the
// earlier ones give back.
TEST_F(PhaseIntensityRows, RowsOfManyGroupsHaveTheBitsOfOneThread)
{
    const std::size_t n = Points();
    const auto rowsOn = [&](int threads) {
        pools.CountThreadsWrite(threads);
        DerivativeRows apart;
        apart.Compute(objects, keys, true, pools);
        std::vector<std::vector<double>> all;
        for (const char* name : {"s", "px", "pz", "u", "c1"}) {
            std::vector<double> row(n);
            bool zero = true;
            EXPECT_TRUE(apart.Take(Find(name)->Key, row, zero)) << name << " on " << threads;
            all.push_back(std::move(row));
        }
        return all;
    };
    const auto one = rowsOn(1);
    for (const int threads : {2, 3, 4}) EXPECT_EQ(rowsOn(threads), one) << threads << " threads";
}

TEST_F(PhaseIntensityRows, PositionsAndShapesTakeTheWholePattern)
{
    rows.Compute(objects, keys, true, pools);
    std::vector<double> row(Points());
    bool zero = false;
    for (const char* name : {"zero", "a", "w"}) EXPECT_FALSE(rows.Take(Find(name)->Key, row, zero)) << name;
}

TEST_F(PhaseIntensityRows, AVariableAlsoReachingAShapeTakesTheWholePattern)
{
    // The scale's variable also sets a width: its row cannot come from the drawn peaks.
    std::string shared = Script;
    const std::string width = "PSVOIGT 0.02 -0.02 w";
    shared.replace(shared.find(width), width.size(), "PSVOIGT 0.02 -0.02 (w + s - 0.0028)");
    BuildPatterns(shared);
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    rows.Compute(objects, keys, true, pools);
    std::vector<double> row(Points());
    bool zero = false;
    EXPECT_FALSE(rows.Take(Find("s")->Key, row, zero));
    EXPECT_TRUE(rows.Take(Find("px")->Key, row, zero));
}

// A reflection whose peak does not carry what the kept factors and terms give
// cannot be drawn from the curves: the phase's intensity rows go to the whole
// pattern, whichever reflection it is and on any number of threads.
TEST_F(PhaseIntensityRows, APeakNotOfTheKeptTermsLeavesTheRowsToTheWholePattern)
{
    const auto& reflections = Pattern().phases.at(0)->refCellOrdered;
    ASSERT_GT(reflections.size(), 2u);
    for (const std::size_t which : {std::size_t{0}, reflections.size() - 1}) {
        auto& peak = *reflections[which].second->Peaks().front();
        const double kept = peak.get_Intensity();
        peak.set_Intensity(2.0 * kept);
        for (const int threads : {1, 4}) {
            pools.CountThreadsWrite(threads);
            DerivativeRows apart;
            apart.Compute(objects, keys, true, pools);
            std::vector<double> row(Points());
            bool zero = false;
            EXPECT_FALSE(apart.Take(Find("s")->Key, row, zero)) << "reflection " << which << ", " << threads;
        }
        peak.set_Intensity(kept);
    }
}

// The rows a pass leaves to the whole pattern are foreseen from the objects as
// built, before they draw a pattern (the twins of the first pass are built on
// that count): the script's, and the same with the scale also setting a width.
TEST_F(PhaseIntensityRows, TheWholePatternRowsAreForeseenBeforeAnyPattern)
{
    std::string shared = Script;
    const std::string width = "PSVOIGT 0.02 -0.02 w";
    shared.replace(shared.find(width), width.size(), "PSVOIGT 0.02 -0.02 (w + s - 0.0028)");
    for (const std::string& script : {std::string(Script), shared}) {
        BuildPatterns(script);
        std::vector<std::int32_t> all;
        for (const char* name : {"s", "px", "pz", "u", "c1", "zero", "a", "w"}) all.push_back(Find(name)->Key);
        const std::size_t foreseen = DerivativeRows::ExpectedWholePatternRows(objects, all, pools);
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        objects[0]->SaveYcBeforeOptimization();
        rows.Compute(objects, all, true, pools);
        EXPECT_EQ(foreseen, rows.WholePatternKeys().size());
        EXPECT_EQ(foreseen, script == shared ? 4u : 3u);
    }
}

TEST_F(PhaseIntensityRows, RowsComputedInTheCallersStorageAreHandedOutWhereAsked)
{
    const std::size_t n = Points();
    const auto own = [&](const char* name) {
        DerivativeRows apart;
        apart.Compute(objects, keys, true, pools);
        std::vector<double> row(n);
        bool zero = true;
        EXPECT_TRUE(apart.Take(Find(name)->Key, row, zero)) << name;
        return row;
    };
    std::vector<double> matrix(keys.size() * n, -1.0);
    rows.Compute(objects, keys, true, pools, matrix);
    bool zero = true;
    // The first row dropped by the caller: the second is asked for in the
    // first's place, the third in its own.
    const std::span<double> first(matrix.data(), n), third(matrix.data() + 2 * n, n);
    ASSERT_TRUE(rows.Take(Find("px")->Key, first, zero));
    EXPECT_EQ(std::vector<double>(first.begin(), first.end()), own("px"));
    ASSERT_TRUE(rows.Take(Find("u")->Key, third, zero));
    EXPECT_EQ(std::vector<double>(third.begin(), third.end()), own("u"));
}

TEST_F(PhaseIntensityRows, CurvesOverTheCacheBudgetLeaveTheIntensityRowsToTheWholePattern)
{
    Plinthos::CacheBudget& budget = Plinthos::CacheBudget::Shared();
    const std::size_t limit = budget.Limit();
    const std::size_t before = budget.Held();
    std::vector<double> row(Points());
    bool zero = false;

    // Within the budget the curves are held on it while the pass lasts.
    rows.Compute(objects, keys, true, pools);
    const std::size_t curves = budget.Held() - before;
    EXPECT_GT(budget.Held(), before);
    EXPECT_TRUE(rows.Take(Find("s")->Key, row, zero));
    // and given back when it ends.
    rows.Clear();
    EXPECT_EQ(budget.Held(), before);
    // From the second pass on, the large rooms of a small pattern's curves
    // are kept from one pass to the next, on the budget still.
    rows.Compute(objects, keys, true, pools);
    EXPECT_TRUE(rows.Take(Find("s")->Key, row, zero));
    rows.Clear();
    EXPECT_GT(budget.Held(), before);
    EXPECT_LE(budget.Held() - before, 2 * curves);

    // Room for the curves of some groups, not of all: none is kept, whichever
    // groups were drawn first, and the background's row is still made alone.
    budget.SetLimit(before + curves / 2);
    rows.Compute(objects, keys, true, pools);
    budget.SetLimit(limit);
    EXPECT_EQ(budget.Held(), before);
    for (const char* name : {"s", "px", "u"}) EXPECT_FALSE(rows.Take(Find(name)->Key, row, zero)) << name;
    EXPECT_TRUE(rows.Take(Find("c1")->Key, row, zero));
}

// The curves are added with the widest registers the processor has: whatever
// the length of a curve, every point it covers gets its own product added
// once, as one point at a time would add it, and the points around it none.
TEST(CurveAddition, EveryLengthAddsEachPointOnceWithTheSameBits)
{
    using Dovrakel::Objects::Data::PhaseIntensityGroups;
    for (std::size_t count = 0; count < 20; ++count) {
        PhaseIntensityGroups::Group group;
        group.points = {100, 100 + count + 4};
        group.lines.push_back({0.5, 102, count, 1});
        for (std::size_t i = 0; i < count + 1; ++i) group.values.push_back(0.1 * static_cast<double>(i + 1) / 3.0);
        const std::vector<double> plus{0.7}, minus{0.3};
        const double factor = 1.0 / 0.013;
        std::vector<double> out(group.points.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = 1.0 / static_cast<double>(i + 7);
        std::vector<double> expected = out;
        const double coefficient = (plus[0] - minus[0]) * factor;
        for (std::size_t i = 0; i < count; ++i) expected[2 + i] += coefficient * group.values[1 + i];
        PhaseIntensityGroups::AddCurves(group, plus, &minus, factor, out);
        EXPECT_EQ(out, expected) << count << " points";
    }
}

}  // namespace
}  // namespace DataTest
