// A reflection of a phase: its spacing and one peak per radiation line at
// the Bragg positions, the check of those positions, its intensities and
// their refusals, the fault sub-reflections and the drawing of its peaks.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <numeric>

#include "crystal/ReflectionHKL.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "language/CarrierPhase.h"
#include "language/math/DiffractionMethods.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/Number.h"
#include "language/nodes/Variable.h"
#include "language/results/ResultsReflection.h"
#include "tests/diffraction/SplitReflectionFixture.h"
#include "tests/profiles/PipelineFixtures.h"

namespace {

using namespace ProfilesTest;
using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::Crystallography::ReflectionHKL;
using Dovrakel::Objects::Diffraction::PatternSegments;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using Dovrakel::Objects::Diffraction::ReflectionXIUser;
using ObjectsTest::ErrorRow;
using ObjectsTest::Errors;

// Runs a ReflectionXI on a carrier with hand-set radiation lines and profile terms, and compares
// its peaks, messages, drawn pattern and result row with values worked out in the tests. Lines,
// Terms and direct writes prepare the carrier, while User and Cell make the two kinds of record a
// reflection can come from. Control then goes from spacing to positions to intensities, by single
// steps or through PreCalcule, and only after that to CalculeYc or GetResults. Since the steps
// read the carrier at the call, tests change it and run them again on the same reflection. The
// carrier takes raw node pointers, so the fixture keeps the nodes alive.
class ReflectionTest : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    // Refers to the carrier that grids holds, so grids has to be declared first.
    CarrierExperimental& e = *grids.carrier;
    std::vector<std::shared_ptr<Dovrakel::Math::Nodes::Node>> nodes;
    TestParent terms;

    ReflectionTest() { Lines({{1.5406, 1.0}, {1.54443, 0.5}}); }

    void Lines(const std::vector<std::array<double, 2>>& values)
    {
        // Replaces the whole list, including terms given to a line, so a line's own terms have to
        // be added after this call.
        e.Radiations.clear();
        for (const auto& v : values) {
            auto line = std::make_shared<CarrierRadiation>();
            line->Values = v;
            e.Radiations.push_back(line);
        }
    }
    Dovrakel::Math::Nodes::Node* N(double value)
    {
        nodes.push_back(std::make_shared<Dovrakel::Math::Nodes::Number>(Plinthos::Numbers::Format(value), 1,
                                                                          pools.get()));
        return nodes.back().get();
    }
    std::shared_ptr<ReflectionXIUser> User(const std::string& text)
    {
        return ObjectBase::Create<ReflectionXIUser>(ObjectsTest::ReadOne(*pools, text), true);
    }
    static std::shared_ptr<ReflectionHKL> Cell(double d, double f2 = 1.0)
    {
        auto r = std::make_shared<ReflectionHKL>();
        r->ownHKL = {1, 1, 0};
        r->D = d;
        r->F2 = f2;
        // Filled in by hand because no phase counts the family here; 12 is the size of the cubic
        // {1 1 0} family.
        r->computedMultiplicity = 12;
        return r;
    }
    // The experimental's own profile terms, pre-calculated.
    void Terms(const std::string& script)
    {
        ASSERT_TRUE(terms.Process(*pools, script).empty());
        for (const auto& term : *terms.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        // The carrier shares the list with the parent, so a later change to a term through terms
        // is seen by the reflections too.
        e.Profiles = terms.profiles;
    }
    // Spacing, positions and intensities, as PreCalcule runs them.
    void Steps(ReflectionXI& r, double scale = 1.0)
    {
        // The order is fixed: the positions follow from the spacing, and calculeXs makes the peaks
        // that calculeIPeaks then fills.
        r.calculeD(e);
        r.ProcessCarrierRefPosition(e);
        r.calculeXs(e);
        r.calculeIPeaks(scale, e);
    }
    static std::vector<double> Positions(const ReflectionXI& r)
    {
        std::vector<double> x;
        for (const auto& p : r.Peaks()) x.push_back(p->get_Position());
        return x;
    }
};

TEST_F(ReflectionTest, AUserReflectionHasOnePeakPerLineAtItsBraggPositions)
{
    ReflectionXI r(User("REFLECTIONXI 30 1\n"), pools.get());
    Steps(r);
    EXPECT_NEAR(r.get_D(), 2.9762106560, 1e-10);
    ASSERT_EQ(r.Peaks().size(), 2u);
    EXPECT_NEAR(r.Peaks()[0]->get_Position(), 30.0, 1e-9);
    EXPECT_NEAR(r.Peaks()[1]->get_Position(), 30.0763401057, 1e-9);
    EXPECT_EQ(r.Peaks()[0]->get_LineIndex(), 0);
    EXPECT_EQ(r.Peaks()[1]->get_LineIndex(), 1);
    // Line 1 takes its line's share of line 0's intensity.
    EXPECT_DOUBLE_EQ(r.Peaks()[1]->get_Intensity(), 0.5 * r.Peaks()[0]->get_Intensity());

    ReflectionXI peak(User("PEAKXI 30 1\n"), pools.get());
    Steps(peak);
    // A PEAKXI stays a single peak at its written position although the carrier still has two
    // lines.
    EXPECT_EQ(Positions(peak), std::vector<double>{30.0});
    EXPECT_TRUE(Errors(*pools).empty());
}

TEST_F(ReflectionTest, PeaksFollowTheNumberOfLines)
{
    ReflectionXI r(User("REFLECTIONXI 30 1\n"), pools.get());
    Lines({{1.5406, 1.0}, {1.54443, 0.5}, {1.39, 0.2}});
    Steps(r);
    // Only the address is kept, to show that a change in the number of lines reuses the existing
    // peaks instead of making new ones.
    const Dovrakel::Objects::Diffraction::Peak* first = r.Peaks()[0].get();
    Lines({{1.5406, 1.0}, {1.54443, 0.5}});
    Steps(r);
    EXPECT_EQ(r.Peaks().size(), 2u);
    EXPECT_EQ(r.Peaks()[0].get(), first);
    Lines({{1.5406, 1.0}, {1.54443, 0.5}, {1.39, 0.2}});
    r.calculeXs(e);
    ASSERT_EQ(r.Peaks().size(), 3u);
    // The third peak was dropped and made again, so it has no intensity until the next step and
    // must not bring back the value of its predecessor.
    EXPECT_TRUE(std::isnan(r.Peaks()[2]->get_Intensity()));
    r.calculeIPeaks(1.0, e);
    EXPECT_DOUBLE_EQ(r.Peaks()[2]->get_Intensity(), 0.2 * r.Peaks()[0]->get_Intensity());
}

TEST_F(ReflectionTest, AUserIntensityIsTheProductOfItsFactorsWithF2One)
{
    e.nPK = N(0.5);  // Polarization alone: 2θ_M is 0
    ReflectionXI plain(User("REFLECTIONXI 30 2.5\n"), pools.get());
    Steps(plain, 3.0);
    const double lp = Dovrakel::Math::DiffractionMethods::LPFactor(30.0, 0.0, 0.5);
    // Scale 3, the polarization factor and the written intensity 2.5; the structure factor enters
    // as 1.
    EXPECT_NEAR(plain.GetI(), 3.0 * lp * 2.5, 1e-12);

    ReflectionXI counted(User("REFLECTIONXI 30 2.5\n    Multiplicity 4\n"), pools.get());
    counted.poFactor = 0.5;
    Steps(counted, 3.0);
    // Multiplicity 4 and orientation factor 0.5 join the product, which makes it 3 · 4 · 0.5 · 2.5
    // = 15 times the polarization factor.
    EXPECT_NEAR(counted.GetI(), 3.0 * lp * 4 * 0.5 * 2.5, 1e-12);

    // A NaN orientation factor makes the intensity NaN, and the intensity check names the peak.
    counted.poFactor = NAN;
    // Only the intensities are run again, so the peak keeps its position and the message can still
    // name 30.000.
    counted.calculeIPeaks(100.0, e);
    EXPECT_TRUE(std::isnan(counted.GetI()));
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{{1, 4120, "REFLECTIONXI", "Peak (at 30.000) don't have Intensity (NaN) information"}}));
}

struct MessageCase {
    const char* name;
    bool user;           // a PEAKXI 179 1 and Zero 1, else a cell reflection (1 1 0)
    double d, f2, zero;  // of the cell reflection
    bool noRadiation;
    // Passed on to the pools as their searching state, in which a negative intensity is not
    // recorded.
    bool searching;
    std::vector<ErrorRow> errors;
    bool held = false;  // a refinable variable is held as a problem of the refinement
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ReflectionMessages : public ReflectionTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ReflectionMessages, RecordWhatIsWrong)
{
    const MessageCase& c = GetParam();
    if (c.noRadiation) e.Radiations.clear();
    pools->set_IsSearchingProblems(c.searching);
    if (c.held) {
        auto variable = std::make_shared<Dovrakel::Math::Nodes::Variable>(pools.get());
        variable->Key = 0;
        variable->Identifier = "s";
        variable->Refine = true;
        variable->VariablesDependet = std::make_shared<Dovrakel::Math::Nodes::VariableList>();
        // The variable is registered before its key is marked as a problem, since the mark refers
        // to it by key 0 alone.
        ASSERT_TRUE(pools->VariablesTryAdd(std::move(variable)));
        ASSERT_TRUE(pools->VariablesProblemAdd(0));
    }
    // A user row adds 1 to a peak at 179 and so lands exactly on 180, which is already refused.
    e.nZero = N(c.user ? 1.0 : c.zero);
    ReflectionXI r = c.user ? ReflectionXI(User("PEAKXI 179 1\n"), pools.get())
                            : ReflectionXI(Cell(c.d, c.f2), pools.get());
    // The steps run on after a refusal, so a row also shows that one cause leaves one message, not
    // a second one from the intensities.
    Steps(r);
    EXPECT_EQ(Errors(*pools), c.errors);
}

// d of (1 1 0) for a peak of line 0 at 28.4431.
const double D28 = 1.5406 / (2.0 * std::sin(28.4431 / 2.0 * 0.017453292519943295));

// The first row has θ = 89.8, so 2θ is 179.6 and the zero of 0.5 moves it to 180.1. NaN and
// infinite intensities carry different codes, and both go unrecorded while a problem is held; a
// negative one is still recorded then, and is dropped only while searching.
INSTANTIATE_TEST_SUITE_P(
    Reflections, ReflectionMessages,
    ::testing::Values(
        MessageCase{"AtLeast180WithIndices", false, 1.5406 / 2.0 / std::sin(89.8 * 0.017453292519943295), 1, 0.5,
                    false, false, {{0, 2220, "ReflectionHKL", "X (=180.1) of Reflection [1 1 0] is greater than 180"}}},
        MessageCase{"AtLeast180WithoutIndices", true, 0, 1, 0, false, false,
                    {{1, 2220, "PEAKXI", "X (=180) is greater than 180"}}},
        MessageCase{"NaNSpacing", false, NAN, 1, 0, false, false,
                    {{0, 2210, "ReflectionHKL", "X of Reflection [1 1 0] is NaN"}}},
        MessageCase{"NaNIntensity", false, D28, NAN, 0, false, false,
                    {{0, 4120, "ReflectionHKL", "Peak (at 28.443) don't have Intensity (NaN) information [1 1 0]"}}},
        MessageCase{"NaNIntensityWhileProblemsAreHeld", false, D28, NAN, 0, false, false, {}, true},
        MessageCase{"InfiniteIntensityWhileProblemsAreHeld", false, D28, INFINITY, 0, false, false, {}, true},
        MessageCase{"NegativeIntensityWhileProblemsAreHeld", false, D28, -1, 0, false, false,
                    {{0, 2220, "ReflectionHKL", "Intensity cant be negative"}}, true},
        MessageCase{"InfiniteIntensity", false, D28, INFINITY, 0, false, false,
                    {{0, 2240, "ReflectionHKL", "Peak (at 28.443) don't have Intensity (Infinity) information [1 1 0]"}}},
        MessageCase{"NegativeIntensity", false, D28, -1, 0, false, false,
                    {{0, 2220, "ReflectionHKL", "Intensity cant be negative"}}},
        MessageCase{"NegativeWhileSearching", false, D28, -1, 0, false, true, {}},
        MessageCase{"NoRadiation", false, D28, 1, 0, true, false,
                    {{0, 4120, "ReflectionHKL", "Radiation object is necessary to calcule reflection from cell"}}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST_F(ReflectionTest, PeaksShareTheReflectionsRecordUnlessTheirLineHasTerms)
{
    Terms("GAUSS 0.1\n");
    ReflectionXI r(User("REFLECTIONXI 30 1\n"), pools.get());
    r.PreCalcule(e, nullptr, 1.0);
    ASSERT_TRUE(Errors(*pools).empty());
    ASSERT_NE(r.get_CarrierProfile(), nullptr);
    // A null record on a peak means that it uses the reflection's own.
    for (const auto& peak : r.Peaks()) EXPECT_EQ(peak->get_CarrierProfile(), nullptr);
    PatternSegments yc{std::vector<double>(grids.X().size(), 0.0)};
    r.CalculeYc(yc, e, nullptr);
    // Each peak is drawn at its own position: both areas land in the pattern.
    const double area = std::accumulate(yc[0].begin(), yc[0].end(), 0.0) * 0.02;
    EXPECT_NEAR(area, 1.5, 1e-3);
    // The shared record is moved from peak to peak while drawing, so afterwards it stands at the
    // last one.
    EXPECT_NEAR(r.get_CarrierProfile()->Info->X, r.Peaks()[1]->get_Position(), 1e-12);

    // A line with a term of its own: every peak combines its own record.
    TestParent line;
    ASSERT_TRUE(line.Process(*pools, "LORENTZ 0.05\n").empty());
    for (const auto& term : *line.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    e.Radiations[1]->Profiles = line.profiles;
    r.PreCalcule(e, nullptr, 1.0);
    ASSERT_TRUE(Errors(*pools).empty());
    for (const auto& peak : r.Peaks()) EXPECT_NE(peak->get_CarrierProfile(), nullptr);
}

TEST_F(ReflectionTest, TinyAndNaNIntensitiesAreNotDrawn)
{
    Terms("GAUSS 0.1\n");
    Lines({{1.5406, 1.0}});
    // With one line and no other factor the intensity is the written 1e-12, which is already too
    // small to be drawn.
    ReflectionXI tiny(User("REFLECTIONXI 30 1e-12\n"), pools.get());
    tiny.PreCalcule(e, nullptr, 1.0);
    ReflectionXI unknown(User("REFLECTIONXI 30 1\n"), pools.get());
    unknown.PreCalcule(e, nullptr, 1.0);
    unknown.poFactor = NAN;  // keeps the intensity as it is: set it NaN by hand
    // Done after PreCalcule, whose intensity check would otherwise record the NaN. Peaks gives
    // read access only, hence the cast.
    const_cast<Dovrakel::Objects::Diffraction::Peak&>(*unknown.Peaks()[0]).set_Intensity(NAN);
    ASSERT_TRUE(Errors(*pools).empty());
    PatternSegments yc{std::vector<double>(grids.X().size(), 0.0)};
    tiny.CalculeYc(yc, e, nullptr);
    unknown.CalculeYc(yc, e, nullptr);
    // Counts exact zeros: even a tiny contribution would lower the count, and so would a NaN,
    // which does not compare equal to 0.
    EXPECT_EQ(std::count(yc[0].begin(), yc[0].end(), 0.0), static_cast<long>(yc[0].size()));
}

TEST_F(ReflectionTest, HKLDependentTermsAreRefusedForUserReflectionsOnly)
{
    Terms("GAUSS 0.1\n");
    // Set by hand on the shared term, since a width written as a plain number does not depend on
    // the indices.
    terms.profiles->front()->IsHKLDependent = true;
    Lines({{1.5406, 1.0}});
    ReflectionXI user(User("REFLECTIONXI 30 1\n"), pools.get());
    user.PreCalcule(e, nullptr, 1.0);
    // Clears what the first reflection recorded, so the list below holds only what the second one
    // adds.
    pools->ErrorsClear();
    ReflectionXI second(User("REFLECTIONXI 31 1\n"), pools.get());
    second.PreCalcule(e, nullptr, 1.0);
    // The same reflection runs twice but may leave only one message.
    second.PreCalcule(e, nullptr, 1.0);
    EXPECT_EQ(Errors(*pools),
              (std::vector<ErrorRow>{{1, 4120, "ReflectionXI", "ReflectionXI can't have a profiles (Gauss) with HKL dependence"}}));
    pools->ErrorsClear();
    ReflectionXI cell(Cell(D28), pools.get());
    // A cell reflection has indices, so the same term on the same carrier is accepted.
    cell.PreCalcule(e, nullptr, 1.0);
    EXPECT_TRUE(Errors(*pools).empty());
}

TEST_F(ReflectionTest, FaultTermsSplitCellReflectionsOnly)
{
    const auto record = DiffractionTest::CubicReflection111();
    Terms("FAULT 0.01 0.01\n");
    ReflectionXI r(record, pools.get());
    // True means that the reflection now has sub-reflections, made because of the fault term on
    // the carrier.
    ASSERT_TRUE(r.VerifyProfilesWithSubcomponents(e, nullptr));
    ASSERT_NE(r.get_SubReflections(), nullptr);
    const auto& subs = *r.get_SubReflections();
    ASSERT_GE(subs.size(), 2u);
    std::vector<const ReflectionXI*> first;
    int members = 0;
    for (const auto& sub : subs) {
        // The addresses are kept to show below that a second verification reuses the
        // sub-reflections instead of making them again.
        first.push_back(sub.get());
        members += sub->Multiplicity();
        EXPECT_FALSE(sub->VerifyProfilesWithSubcomponents(e, nullptr));  // a sub-reflection splits no further
    }
    // The split only shares out the family: the multiplicities of the parts must add up to the
    // eight members of {1 1 1}.
    EXPECT_EQ(members, 8);  // every member and its Friedel mate
    ASSERT_TRUE(r.VerifyProfilesWithSubcomponents(e, nullptr));
    for (std::size_t i = 0; i < subs.size(); ++i) EXPECT_EQ(subs[i].get(), first[i]);
    EXPECT_TRUE(Errors(*pools).empty());

    ReflectionXI peak(User("PEAKXI 30 1\n"), pools.get());
    // A PEAKXI has no indices to split by, so the fault term is refused with a message and the
    // result is false.
    EXPECT_FALSE(peak.VerifyProfilesWithSubcomponents(e, nullptr));
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{1, 4120, "PEAKXI",
                                                      "ReflectionHKL is necessary to use a profile with subcomponents"}}));
    pools->ErrorsClear();
    Terms("FAULT 0.01 0.01\nFAULT 0.02 0.01\n");
    // Refused although r was split before: the number of fault terms is looked at in this call
    // too, and an earlier split does not stand in for it.
    EXPECT_FALSE(r.VerifyProfilesWithSubcomponents(e, nullptr));
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{0, 4120, "ReflectionHKL",
                                                      "It is not possible to have more than one Fault profile"}}));
}

}  // namespace

namespace {

TEST_F(ReflectionTest, ASplitReflectionDrawsOnlyItsSubReflections)
{
    const auto record = DiffractionTest::CubicReflection111();
    Lines({{1.5406, 1.0}});
    // The VOIGT term gives the parts a width to be drawn with, while the FAULT term causes the
    // split.
    Terms("VOIGT 0.08 0.05\nFAULT 0.01 0.01\n");
    CarrierPhase phase = DiffractionTest::CubicPhase();
    ReflectionXI r(record, pools.get());
    r.PreCalcule(e, &phase, 1.0);
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    ASSERT_NE(r.get_SubReflections(), nullptr);
    EXPECT_EQ(r.get_CarrierProfile(), nullptr);  // the parent combines no profile of its own

    PatternSegments whole{std::vector<double>(grids.X().size(), 0.0)};
    r.CalculeYc(whole, e, &phase);
    PatternSegments parts{std::vector<double>(grids.X().size(), 0.0)};
    for (const auto& sub : *r.get_SubReflections()) sub->CalculeYc(parts, e, &phase);
    // Compared for exact equality, which holds because the parent adds nothing beside its parts.
    EXPECT_EQ(whole, parts);
    // Rules out that both patterns agree only because both are empty.
    EXPECT_GT(*std::max_element(whole[0].begin(), whole[0].end()), 0.0);
}

}  // namespace

// ---- the reflection's row of the results ----

namespace {

using Dovrakel::Results::ResultsReflection;
using Plinthos::Numbers::NumberESD;

struct RowCase {
    const char* name;
    // Sets the experiment up and returns the reflection, pre-calculated.
    std::function<std::unique_ptr<ReflectionXI>(ReflectionTest&)> make;
    std::function<void(const ReflectionXI&, const ResultsReflection&)> check;
    // NaN means that the caller gives no uncertainty; 0.0 states that the spacing is known
    // exactly. The two lead to different rows.
    double dEsd = NAN;  // the caller's uncertainty of d, for a cell reflection
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// The using declarations make protected members of the fixture public, because the lambdas of the
// rows are not members of the class.
class ResultRows : public ReflectionTest, public ::testing::WithParamInterface<RowCase> {
public:
    using ReflectionTest::Cell;
    using ReflectionTest::e;
    using ReflectionTest::grids;
    using ReflectionTest::Lines;
    using ReflectionTest::N;
    using ReflectionTest::nodes;
    using ReflectionTest::pools;
    using ReflectionTest::Terms;
    using ReflectionTest::User;

    std::unique_ptr<ReflectionXI> Made(std::unique_ptr<ReflectionXI> r)
    {
        r->PreCalcule(e, nullptr, 1.0);
        return r;
    }
    std::unique_ptr<ReflectionXI> MadeCell(double f2, double f, std::vector<std::array<std::int32_t, 3>> family = {})
    {
        // The record is completed before the reflection is made and pre-calculated; without a
        // family the equivalents stay unset.
        auto record = Cell(D28, f2);
        record->FResults = f;
        if (!family.empty())
            record->Equivalents = std::make_shared<const std::vector<std::array<std::int32_t, 3>>>(family);
        return Made(std::make_unique<ReflectionXI>(record, pools.get()));
    }
};

TEST_P(ResultRows, FillTheRecord)
{
    const RowCase& c = GetParam();
    // A single line, so the reflection has one peak and the row describes that one.
    Lines({{1.5406, 1.0}});
    auto r = c.make(*this);
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    ResultsReflection record;
    if (!std::isnan(c.dEsd)) {
        // GetResults takes the spacing's uncertainty from the record itself, so it has to be
        // written before the call.
        record.D.ESD = c.dEsd;
        record.D.HasValue = true;
    }
    r->GetResults(record, e, nullptr, 1.0, 0.0);
    c.check(*r, record);
}

// d of a peak at 30° and its slope in degrees, for the uncertainty that x0 gives d.
const double D30 = 1.5406 / (2.0 * std::sin(15.0 * 0.017453292519943295));
// From d = λ / (2 sin θ), the size of the change of d per degree of 2θ. At 30 it is 1.5406 ·
// 0.9659 / (4 · 0.06699) · π/180, about 0.0969, so an uncertainty of 0.01 in x0 gives about
// 0.00097 in d.
const double DSlope30 = 1.5406 * std::cos(15.0 * 0.017453292519943295) /
                        (4.0 * std::pow(std::sin(15.0 * 0.017453292519943295), 2.0)) * 0.017453292519943295;

INSTANTIATE_TEST_SUITE_P(
    Reflections, ResultRows,
    ::testing::Values(
        RowCase{"AUserReflection",
                [](ReflectionTest& t) {
                    // RowCase is declared before ResultRows and so takes the base fixture; the
                    // cast holds because FillTheRecord passes a ResultRows.
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("GAUSS 0.1\n");
                    auto user = f.User("REFLECTIONXI 30 2\n");
                    Dovrakel::Math::Nodes::Node* leaf = user->get_X0();
                    while (leaf->Child) leaf = leaf->Child.get();
                    // The uncertainty goes on the innermost node, reached through the first
                    // children, not on the node that get_X0 returns.
                    leaf->ESD = 0.01;
                    return f.Made(std::make_unique<ReflectionXI>(user, f.pools.get()));
                },
                [](const ReflectionXI& r, const ResultsReflection& row) {
                    EXPECT_TRUE(row.User);
                    EXPECT_FALSE(row.H || row.K || row.L);
                    EXPECT_FALSE(row.F.HasValue || row.F2.HasValue);
                    EXPECT_EQ(row.D.Format, "F6");
                    EXPECT_NEAR(row.D.Value, D30, 1e-12);
                    EXPECT_NEAR(row.D.ESD, 0.01 * DSlope30, 1e-3 * 0.01 * DSlope30);
                    // A refined written position is the position's own uncertainty.
                    EXPECT_NEAR(row.TwoTheta.ESD, 0.01, 1e-4 * 0.01);
                    EXPECT_EQ(row.POrientation.ESD, 0.0);
                    EXPECT_EQ(row.Multiplicity, 1);
                    EXPECT_EQ(row.I.Value, r.GetI());
                    EXPECT_EQ(row.I.Format, "G6");
                    EXPECT_NEAR(row.Profile.FWHM.Value, 0.1, 1e-3);
                    EXPECT_EQ(row.Y.Text, "");
                    // Height of a Gaussian of area I: 2√(ln 2 / π) is 0.9394, so an intensity of 2
                    // with a width of 0.1 gives about 18.8.
                    EXPECT_NEAR(row.Y.Value, r.GetI() * 2.0 * std::sqrt(std::log(2.0) / std::numbers::pi) / 0.1,
                                1e-3 * row.Y.Value);
                    EXPECT_DOUBLE_EQ(row.Lambda, 1.5406);
                }},
        RowCase{"StructureFactorsOfOneAreEmpty",
                [](ReflectionTest& t) { return static_cast<ResultRows&>(t).MadeCell(1.0, 1.0); },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // F and F2 of exactly 1 are taken as not given, so both cells of the row stay
                    // empty.
                    EXPECT_FALSE(row.F.HasValue);
                    EXPECT_FALSE(row.F2.HasValue);
                    EXPECT_EQ(row.H, 1);
                    EXPECT_EQ(row.L, 0);
                    // A cell reflection writes its spacing with four decimals, where a user
                    // reflection has six.
                    EXPECT_EQ(row.D.Format, "F4");
                }},
        RowCase{"StructureFactors",
                [](ReflectionTest& t) { return static_cast<ResultRows&>(t).MadeCell(4.0, 2.0); },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    EXPECT_EQ(row.F.Value, 2.0);
                    EXPECT_EQ(row.F.Format, "F2");
                    EXPECT_EQ(row.F2.Value, 4.0);
                    EXPECT_EQ(row.F2.Format, "F2");
                }},
        RowCase{"ThreeEquivalentsAndTheirNegatives",
                [](ReflectionTest& t) {
                    return static_cast<ResultRows&>(t).MadeCell(4.0, 2.0, {{1, 1, 0}, {-1, 1, 0}, {1, 0, 1}});
                },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // The members are put in descending order first, and their negatives follow in
                    // that same order: (1 0 1) moves ahead of (−1 1 0), and (−1 0 −1) ahead of (1
                    // −1 0).
                    EXPECT_EQ(row.Equivalents, (std::vector<std::array<std::int32_t, 3>>{
                                                   {1, 1, 0}, {1, 0, 1}, {-1, 1, 0}, {-1, -1, 0}, {-1, 0, -1}, {1, -1, 0}}));
                }},
        RowCase{"NoAbsorptionNorPolarizationSource",
                [](ReflectionTest& t) { return static_cast<ResultRows&>(t).MadeCell(4.0, 2.0); },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // A factor without a source is exactly 1 with no uncertainty, and it carries
                    // no format. This needs the spacing uncertainty of 0.0 that the row passes.
                    EXPECT_EQ(row.Absorption.Value, 1.0);
                    EXPECT_EQ(row.Absorption.ESD, 0.0);
                    EXPECT_FALSE(row.Absorption.Format.has_value());
                    EXPECT_EQ(row.Polarization.Value, 1.0);
                    EXPECT_EQ(row.Polarization.ESD, 0.0);
                },
                0.0},
        RowCase{"OnlyZeroRefined",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    // A refined variable, as a script's @ makes it.
                    auto zero = std::make_shared<Dovrakel::Math::Nodes::Variable>(f.pools.get());
                    zero->Refine = true;
                    zero->Value = 0.05;
                    zero->ESD = 0.003;
                    // The carrier gets only a raw pointer, so the variable is stored with the
                    // fixture's nodes to outlive this function.
                    f.nodes.push_back(zero);
                    f.e.nZero = zero.get();
                    // Makes the polarization depend on the angle; without it the factor would be a
                    // constant 1 and could have no uncertainty.
                    f.e.nPK = f.N(0.5);
                    return f.MadeCell(4.0, 2.0);
                },
                [](const ReflectionXI& r, const ResultsReflection& row) {
                    // The zero is added to the position with slope 1 and the spacing is exact, so
                    // its 0.003 arrives unchanged.
                    EXPECT_NEAR(row.TwoTheta.ESD, 0.003, 0.003 * 1e-6);
                    EXPECT_EQ(row.TwoTheta.Value, r.GetxPeak());
                    EXPECT_EQ(row.TwoTheta.Format, "F4");
                    // The polarisation and the intensity move with the position.
                    EXPECT_GT(row.Polarization.ESD, 0.0);
                    EXPECT_GT(row.I.ESD, 0.0);
                },
                0.0},
        RowCase{"AnUnknownSpacingUncertainty",
                [](ReflectionTest& t) { return static_cast<ResultRows&>(t).MadeCell(4.0, 2.0); },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // No uncertainty of the spacing was passed, so NaN spreads to whatever depends
                    // on the position, even to the absorption, which has no source here.
                    EXPECT_TRUE(std::isnan(row.TwoTheta.ESD));
                    EXPECT_TRUE(std::isnan(row.Absorption.ESD));
                    EXPECT_TRUE(std::isnan(row.I.ESD));
                }},
        RowCase{"TwoSizeTerms",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("VOIGTIANSIZE 100 0.5\nVOIGTIANSIZE 200 0.5\n");
                    return f.MadeCell(4.0, 2.0);
                },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // Two size terms give no single size to report, so the cells are left empty
                    // instead of showing one of them.
                    EXPECT_FALSE(row.Size.HasValue);
                    EXPECT_FALSE(row.AppSize.HasValue);
                }},
        RowCase{"OneSizeTerm",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("VOIGTIANSIZE 100 0.5\n    KSphere 1\n");
                    return f.MadeCell(4.0, 2.0);
                },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    EXPECT_EQ(row.Size.Format, "G4");
                    // The one term's own size of 100 comes through, and with no strain term the
                    // strain cell below stays empty.
                    EXPECT_NEAR(row.Size.Value, 100.0, 1e-9);
                    EXPECT_TRUE(row.AppSize.HasValue);
                    EXPECT_FALSE(row.StrainRMS.HasValue);
                }},
        RowCase{"AreaZero",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("GAUSS 0.1\n");
                    auto r = f.MadeCell(4.0, 2.0);
                    // Changed after the pre-calculation, so the row reads the zero when it divides
                    // by the area.
                    r->get_CarrierProfile()->Info->Area = 0.0;
                    return r;
                },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    // The height is still written, but as a value that is not finite.
                    EXPECT_TRUE(row.Y.HasValue);
                    EXPECT_FALSE(std::isfinite(row.Y.Value));
                }},
        RowCase{"NoReciprocalGrid",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("GAUSS 0.1\n");
                    auto r = f.MadeCell(4.0, 2.0);
                    // Cleared only after the pre-calculation, so the profile still has its
                    // transform while the offsets can no longer be worked out.
                    f.e.SGrid.clear();
                    return r;
                },
                [](const ReflectionXI&, const ResultsReflection& row) {
                    EXPECT_FALSE(row.XCFT.has_value());
                    EXPECT_TRUE(row.FTGrid != nullptr);
                }},
        RowCase{"TheReciprocalGridAtThePeak",
                [](ReflectionTest& t) {
                    auto& f = static_cast<ResultRows&>(t);
                    f.Terms("GAUSS 0.1\n");
                    // Set before the reflection is made; the largest offset of the row is
                    // converted at this angle.
                    f.e.CarrierToCalcule.XMax = {90.0, 0.0};
                    return f.MadeCell(4.0, 2.0);
                },
                [](const ReflectionXI& r, const ResultsReflection& row) {
                    ASSERT_TRUE(row.XCFT.has_value());
                    ASSERT_TRUE(row.FTGrid != nullptr);
                    ASSERT_EQ(row.XCFT.size(), row.FTGrid->size());
                    // s = 2 sin θ / λ: an offset δs is δ(2θ) = δs · λ / cos θ in radians.
                    const double cosTheta = std::cos(r.GetxPeak() / 2.0 * 0.017453292519943295);
                    const std::size_t n = row.XCFT.size();
                    // Turns an offset in degrees back into reciprocal units, so that the even
                    // spacing can be checked without the angle.
                    const double s1 = row.XCFT[1] * cosTheta / (1.5406 * 57.29577951308232);
                    // Index n/2 − 1 is the last entry of the first half, which has to lie exactly
                    // that many first steps from zero.
                    const double sHalf = row.XCFT[n / 2 - 1] * cosTheta / (1.5406 * 57.29577951308232);
                    EXPECT_GT(s1, 0.0);
                    EXPECT_NEAR(sHalf, s1 * static_cast<double>(n / 2 - 1), 1e-9 * sHalf);
                    // The largest offset at the data's largest angle, 90°.
                    EXPECT_NEAR(row.XCFTMax, sHalf * 1.5406 * 57.29577951308232 / std::cos(0.25 * std::numbers::pi),
                                1e-9 * row.XCFTMax);
                }}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// A reflection whose intensity is below 1e-12 leaves its record untouched.
TEST_F(ReflectionTest, ATinyReflectionWritesNoRow)
{
    Lines({{1.5406, 1.0}});
    ReflectionXI tiny(User("REFLECTIONXI 30 1e-13\n"), pools.get());
    tiny.PreCalcule(e, nullptr, 1.0);
    ResultsReflection record;
    tiny.GetResults(record, e, nullptr, 1.0, 0.0);
    // The record was empty before the call, so a value here would mean that the row was partly
    // written.
    EXPECT_FALSE(record.D.HasValue);
    EXPECT_FALSE(record.I.HasValue);
}

}  // namespace
