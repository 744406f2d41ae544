// Problems of single reflections: which correction values and missing
// profiles queue a reflection, and the one message per kind and fault that
// the phase writes from its queues.
#include <gtest/gtest.h>

#include <tbb/parallel_for.h>

#include <cmath>
#include <limits>
#include <set>

#include "crystal/ReflectionHKL.h"
#include "diffraction/Phase.h"
#include "foundation/Constants.h"
#include "language/CarrierPhase.h"
#include "language/nodes/Variable.h"
#include "tests/diffraction/SplitReflectionFixture.h"
#include "tests/profiles/PipelineFixtures.h"

namespace {

using namespace ProfilesTest;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Objects::Crystallography::ReflectionHKL;
using Dovrakel::Objects::Diffraction::Phase;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using ObjectsTest::ErrorRow;
using ObjectsTest::Errors;

using Plinthos::NaN;
constexpr double Inf = std::numeric_limits<double>::infinity();
using Plinthos::DegToRad;

// Calls the phase's checks directly on single reflections, with no pattern calculated. The members
// are built in the order they are declared and destroyed in reverse: `pools` comes first because
// the nodes and reflections are given a pointer to it.
class PhaseProblemsTest : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    // Another name for the carrier inside `grids`, which must therefore be declared before it.
    // What a test sets in `e` is what the phase's checks receive.
    CarrierExperimental& e = *grids.carrier;
    TestParent terms;
    // Keeps the nodes made by Value alive, since the fields of `e` that refer to them are plain
    // pointers.
    std::vector<std::shared_ptr<Node>> nodes;
    std::shared_ptr<Phase> phase =
        std::make_shared<Phase>(ObjectsTest::ReadOne(*pools, "PHASE\n    REFLECTIONXI 30 1\n    REFLECTIONXI 40 1\n"));

    // Gives the carrier one pre-calculated GAUSS term, from which Ready can build profiles. The
    // check is an EXPECT because gtest's fatal assertions cannot be used in a constructor.
    PhaseProblemsTest()
    {
        EXPECT_TRUE(terms.Process(*pools, "GAUSS 0.1\n").empty());
        for (const auto& term : *terms.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        e.Profiles = terms.profiles;
    }

    // Index 0 is the peak at 30°, index 1 the one at 40°, as in the script above.
    ReflectionXI& User(int i) { return *phase->refUser->Get(i); }
    // Pre-calculated in full: it has its peak and a profile.
    ReflectionXI& Ready(ReflectionXI& r)
    {
        // The tests call this before they put a faulty value into `e`, so the peak is calculated
        // from sound corrections and lies at its nominal 2θ, which the expected messages quote.
        r.PreCalcule(e, nullptr, 1.0);
        EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
        return r;
    }
    // Peaks at their positions, but no profile.
    static void PeaksOnly(ReflectionXI& r, const CarrierExperimental& e)
    {
        // The d-spacing comes first, then the position, then the peaks. Leaving out the full
        // pre-calculation is what leaves the reflection without a profile.
        r.calculeD(e);
        r.ProcessCarrierRefPosition(e);
        r.calculeXs(e);
    }
    // A cell reflection whose line-0 peak lies at `twoTheta`.
    std::unique_ptr<ReflectionXI> Cell(std::array<std::int32_t, 3> hkl, double twoTheta)
    {
        auto record = std::make_shared<ReflectionHKL>();
        record->ownHKL = hkl;
        record->D = 1.5406 / (2.0 * std::sin(twoTheta / 2.0 * DegToRad));
        record->F2 = 1.0;
        record->computedMultiplicity = 6;
        return std::make_unique<ReflectionXI>(record, pools.get());
    }
    // A correction value of the given value that, like an expression of
    // XPEAK, is evaluated per reflection (or, `dependent` false, is not).
    Node* Value(double value, bool dependent = true)
    {
        // The vector owns the node and the caller gets a plain pointer. It stays valid when the
        // vector grows, because only the shared pointers move, not the nodes.
        nodes.push_back(std::make_shared<ObjectsTest::FixedNode>(pools.get(), value, false, dependent));
        return nodes.back().get();
    }
    std::vector<ErrorRow> Collect()
    {
        // The checks only queue reflections; this call turns the queues into error records, which
        // are then read back from the pools.
        phase->ProcessErrorsFromReflection(e);
        return Errors(*pools);
    }
    bool QueuesEmpty() const
    {
        // A queue may be null as well as empty; both count as nothing queued.
        for (const auto& queue : phase->problemQueues)
            if (queue && !queue->empty()) return false;
        return true;
    }
};

// The correction values a reflection is checked for, in the order of the kinds.
enum class Kind { Zero, ShiftTan, Displacement, TwoThetaMono, PK, Alpha, MuT, MuR, DispL, DispV, AbsFunction };

// Puts `node` into the field of the given kind and leaves the others as they are. `valid` is used
// for ShiftTan alone.
void Set(CarrierExperimental& e, Kind kind, Node* node, Node* valid)
{
    switch (kind) {
    case Kind::Zero: e.nZero = node; break;
    // ShiftTan is a list of coefficients. The value under test goes second, behind a valid one, so
    // a check that looked at the first coefficient only would fail.
    case Kind::ShiftTan: e.nShiftTan = std::vector<Node*>{valid, node}; break;
    case Kind::Displacement: e.nDisplacement = node; break;
    case Kind::TwoThetaMono: e.nTwoThetaMono = node; break;
    case Kind::PK: e.nPK = node; break;
    case Kind::Alpha: e.nAlpha = node; break;
    case Kind::MuT: e.nMuT = node; break;
    case Kind::MuR: e.nMuR = node; break;
    case Kind::DispL: e.nDispL = node; break;
    case Kind::DispV: e.nDispV = node; break;
    case Kind::AbsFunction: e.nAbsFunction = node; break;
    }
}

// The code follows from the value: 2210 for NaN, 2240 for an infinity of either sign, 2220 for a
// finite value outside the limits of its kind.
struct ValueCase {
    const char* name;
    Kind kind;
    double value;
    int code;          // 0: nothing is recorded
    // Null when the code is 0; the test builds a string from it only for other codes, since
    // std::string cannot be made from a null pointer.
    const char* head;  // of the record
    // Last and with a default, so that the cases can leave it out unless they test a value that is
    // not evaluated per reflection.
    bool dependent = true;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ProblemMessages : public PhaseProblemsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ProblemMessages, ListTheReflectionUnderItsKindsHead)
{
    const ValueCase& c = GetParam();
    // The reflection has its profile before the value is set, so no message about a missing
    // profile can join the expected one.
    ReflectionXI& r = Ready(User(0));
    Set(e, c.kind, Value(c.value, c.dependent), Value(0.01));
    phase->VerifyProblemsInReflection(r, e);
    std::vector<ErrorRow> expected;
    // A user peak has no indices, so its item starts with "at"; a cell reflection would have "[h k
    // l]" in front. The position is written with three decimals.
    if (c.code != 0) expected.emplace_back(1, c.code, "PHASE", std::string(c.head) + "\r\nat 30.000°2θ");
    EXPECT_EQ(Collect(), expected);
    // Checked after Collect: writing the messages must also empty the queues, or the next
    // calculation would report the same reflections again.
    EXPECT_TRUE(QueuesEmpty());
}

// The heads are compared letter by letter, spelling included. Those for NaN and infinity say
// "Reflections", those for limits "reflections".
constexpr const char* ZeroNaN = "Some Reflections have Zero NaN:";
constexpr const char* ZeroInf = "Some Reflections have Zero infinity:";
constexpr const char* ShiftNaN = "Some Reflections have ShiftTan NaN:";
constexpr const char* ShiftInf = "Some Reflections have ShiftTan infinity:";
constexpr const char* DisplNaN = "Some Reflections have Displacement NaN:";
constexpr const char* DisplInf = "Some Reflections have Displacement infinity:";
constexpr const char* MonoNaN = "Some Reflections have MonochromatorTwoTheta NaN:";
constexpr const char* MonoInf = "Some Reflections have MonochromatorTwoTheta infinity:";
constexpr const char* MonoOut =
    "Some reflections have MonochromatorTwoTheta outside the allowable limits (between 0 and 90):";
constexpr const char* PKNaN = "Some Reflections have Polarization NaN:";
constexpr const char* PKInf = "Some Reflections have Polarization infinity:";
constexpr const char* PKOut = "Some reflections have Polarization outside the allowable limits (between 0 and 1):";
constexpr const char* AlphaNaN = "Some Reflections have IncidentAngle NaN:";
constexpr const char* AlphaInf = "Some Reflections have IncidentAngle infinity:";
constexpr const char* AlphaOut = "Some reflections have IncidentAngle outside the allowable limits (between 0 and 90):";
constexpr const char* MuTNaN = "Some Reflections have SpecimentThickness NaN:";
constexpr const char* MuTInf = "Some Reflections have SpecimentThickness infinity:";
constexpr const char* MuTOut = "Some reflections have SpecimentThickness outside the allowable limits (greater than 0):";
constexpr const char* MuRNaN = "Some Reflections have CappilaryRadius NaN:";
constexpr const char* MuRInf = "Some Reflections have CappilaryRadius infinity:";
constexpr const char* MuROut = "Some reflections have CappilaryRadius outside the allowable limits (greater than 0):";
constexpr const char* DispLNaN = "Some Reflections have DisplacementL NaN:";
constexpr const char* DispLInf = "Some Reflections have DisplacementL infinity:";
constexpr const char* DispVNaN = "Some Reflections have DisplacementV NaN:";
constexpr const char* DispVInf = "Some Reflections have DisplacementV infinity:";
constexpr const char* AbsNaN = "Some Reflections have AbsorptionFunction NaN:";
constexpr const char* AbsInf = "Some Reflections have AbsorptionFunction infinity:";
constexpr const char* AbsOut = "Some reflections have AbsorptionFunction outside the allowable limits (greater than 0):";

using V = Kind;

// The values at the limits fix which ends are allowed: 0 and 90 both pass for the monochromator, 0
// and 1 for the polarization, but for the incident angle 0 passes and 90 does not. Thickness,
// radius and absorption function must be above 0. An infinity is reported as such (2240) even
// where limits exist. A NaN that does not depend on the reflection records nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProblemMessages,
    ::testing::Values(
        ValueCase{"ZeroNaN", V::Zero, NaN, 2210, ZeroNaN},
        ValueCase{"ZeroPlusInfinity", V::Zero, Inf, 2240, ZeroInf},
        ValueCase{"ZeroMinusInfinity", V::Zero, -Inf, 2240, ZeroInf},
        ValueCase{"ZeroNegative", V::Zero, -0.3, 0, nullptr},
        ValueCase{"ZeroNaNNotOfTheReflection", V::Zero, NaN, 0, nullptr, false},
        ValueCase{"ShiftTanNaN", V::ShiftTan, NaN, 2210, ShiftNaN},
        ValueCase{"ShiftTanPlusInfinity", V::ShiftTan, Inf, 2240, ShiftInf},
        ValueCase{"ShiftTanMinusInfinity", V::ShiftTan, -Inf, 2240, ShiftInf},
        ValueCase{"ShiftTanNegative", V::ShiftTan, -0.3, 0, nullptr},
        ValueCase{"DisplacementNaN", V::Displacement, NaN, 2210, DisplNaN},
        ValueCase{"DisplacementPlusInfinity", V::Displacement, Inf, 2240, DisplInf},
        ValueCase{"DisplacementMinusInfinity", V::Displacement, -Inf, 2240, DisplInf},
        ValueCase{"DisplacementNegative", V::Displacement, -0.3, 0, nullptr},
        ValueCase{"MonochromatorNaN", V::TwoThetaMono, NaN, 2210, MonoNaN},
        ValueCase{"MonochromatorPlusInfinity", V::TwoThetaMono, Inf, 2240, MonoInf},
        ValueCase{"MonochromatorMinusInfinity", V::TwoThetaMono, -Inf, 2240, MonoInf},
        ValueCase{"MonochromatorBelowZero", V::TwoThetaMono, -0.5, 2220, MonoOut},
        ValueCase{"MonochromatorAtZero", V::TwoThetaMono, 0.0, 0, nullptr},
        ValueCase{"MonochromatorAtNinety", V::TwoThetaMono, 90.0, 0, nullptr},
        ValueCase{"MonochromatorAboveNinety", V::TwoThetaMono, 90.5, 2220, MonoOut},
        ValueCase{"MonochromatorValid", V::TwoThetaMono, 26.6, 0, nullptr},
        ValueCase{"PolarizationNaN", V::PK, NaN, 2210, PKNaN},
        ValueCase{"PolarizationPlusInfinity", V::PK, Inf, 2240, PKInf},
        ValueCase{"PolarizationMinusInfinity", V::PK, -Inf, 2240, PKInf},
        ValueCase{"PolarizationBelowZero", V::PK, -0.1, 2220, PKOut},
        ValueCase{"PolarizationAtZero", V::PK, 0.0, 0, nullptr},
        ValueCase{"PolarizationAtOne", V::PK, 1.0, 0, nullptr},
        ValueCase{"PolarizationAboveOne", V::PK, 1.5, 2220, PKOut},
        ValueCase{"PolarizationValid", V::PK, 0.5, 0, nullptr},
        ValueCase{"IncidentAngleNaN", V::Alpha, NaN, 2210, AlphaNaN},
        ValueCase{"IncidentAnglePlusInfinity", V::Alpha, Inf, 2240, AlphaInf},
        ValueCase{"IncidentAngleMinusInfinity", V::Alpha, -Inf, 2240, AlphaInf},
        ValueCase{"IncidentAngleBelowZero", V::Alpha, -1.0, 2220, AlphaOut},
        ValueCase{"IncidentAngleAtZero", V::Alpha, 0.0, 0, nullptr},
        ValueCase{"IncidentAngleAtNinety", V::Alpha, 90.0, 2220, AlphaOut},
        ValueCase{"IncidentAngleValid", V::Alpha, 45.0, 0, nullptr},
        ValueCase{"SpecimentThicknessNaN", V::MuT, NaN, 2210, MuTNaN},
        ValueCase{"SpecimentThicknessPlusInfinity", V::MuT, Inf, 2240, MuTInf},
        ValueCase{"SpecimentThicknessMinusInfinity", V::MuT, -Inf, 2240, MuTInf},
        ValueCase{"SpecimentThicknessBelowZero", V::MuT, -1.0, 2220, MuTOut},
        ValueCase{"SpecimentThicknessAtZero", V::MuT, 0.0, 2220, MuTOut},
        ValueCase{"SpecimentThicknessValid", V::MuT, 0.5, 0, nullptr},
        ValueCase{"CappilaryRadiusNaN", V::MuR, NaN, 2210, MuRNaN},
        ValueCase{"CappilaryRadiusPlusInfinity", V::MuR, Inf, 2240, MuRInf},
        ValueCase{"CappilaryRadiusMinusInfinity", V::MuR, -Inf, 2240, MuRInf},
        ValueCase{"CappilaryRadiusBelowZero", V::MuR, -1.0, 2220, MuROut},
        ValueCase{"CappilaryRadiusAtZero", V::MuR, 0.0, 2220, MuROut},
        ValueCase{"CappilaryRadiusValid", V::MuR, 0.5, 0, nullptr},
        // The capillary displacements may be 0 or negative: no limits.
        ValueCase{"DisplacementLNaN", V::DispL, NaN, 2210, DispLNaN},
        ValueCase{"DisplacementLPlusInfinity", V::DispL, Inf, 2240, DispLInf},
        ValueCase{"DisplacementLMinusInfinity", V::DispL, -Inf, 2240, DispLInf},
        ValueCase{"DisplacementLAtZero", V::DispL, 0.0, 0, nullptr},
        ValueCase{"DisplacementVNaN", V::DispV, NaN, 2210, DispVNaN},
        ValueCase{"DisplacementVPlusInfinity", V::DispV, Inf, 2240, DispVInf},
        ValueCase{"DisplacementVMinusInfinity", V::DispV, -Inf, 2240, DispVInf},
        ValueCase{"DisplacementVAtZero", V::DispV, 0.0, 0, nullptr},
        ValueCase{"AbsorptionFunctionNaN", V::AbsFunction, NaN, 2210, AbsNaN},
        ValueCase{"AbsorptionFunctionPlusInfinity", V::AbsFunction, Inf, 2240, AbsInf},
        ValueCase{"AbsorptionFunctionMinusInfinity", V::AbsFunction, -Inf, 2240, AbsInf},
        ValueCase{"AbsorptionFunctionBelowZero", V::AbsFunction, -1.0, 2220, AbsOut},
        ValueCase{"AbsorptionFunctionAtZero", V::AbsFunction, 0.0, 2220, AbsOut},
        ValueCase{"AbsorptionFunctionValid", V::AbsFunction, 0.5, 0, nullptr}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The items of a record's detail after its head, in any order.
std::multiset<std::string> Items(const std::string& detail, const std::string& head)
{
    // The 2 stands for the line break "\r\n" between the head and the items.
    EXPECT_EQ(detail.substr(0, head.size() + 2), head + "\r\n");
    std::multiset<std::string> items;
    std::size_t start = head.size() + 2;
    while (start <= detail.size()) {
        // Without a further "; " find returns npos, and the minimum cuts it to the end of the
        // text. The last item then sets `start` to two past the end, which ends the loop. A
        // multiset is used so that an item listed twice is noticed.
        const std::size_t end = std::min(detail.find("; ", start), detail.size());
        items.insert(detail.substr(start, end - start));
        start = end + 2;
    }
    return items;
}

TEST_F(PhaseProblemsTest, TwoReflectionsWithAZeroOfNaNShareOneMessage)
{
    std::vector<std::unique_ptr<ReflectionXI>> cell;
    cell.push_back(Cell({1, 0, 0}, 21.345));
    cell.push_back(Cell({1, 1, 0}, 30.2));
    for (auto& r : cell) Ready(*r);
    e.nZero = Value(NaN);
    // Each task works on its own reflection; the phase and its queues are what the threads share.
    // The items may come in either order, hence the comparison through Items.
    tbb::parallel_for(std::size_t{0}, cell.size(), [&](std::size_t i) { phase->VerifyProblemsInReflection(*cell[i], e); });
    const auto errors = Collect();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::get<1>(errors[0]), 2210);
    EXPECT_EQ(Items(std::get<3>(errors[0]), ZeroNaN),
              (std::multiset<std::string>{"[1 0 0] at 21.345°2θ", "[1 1 0] at 30.200°2θ"}));
}

TEST_F(PhaseProblemsTest, ReflectionsQueuedFromManyThreadsAreEachListedOnce)
{
    // Without this flag each of these reflections would also be listed for its missing profile,
    // and there would be two messages instead of one.
    pools->set_IsSearchingProblems(true);  // no profiles needed
    std::vector<std::unique_ptr<ReflectionXI>> cell;
    std::multiset<std::string> expected;
    for (int h = 1; h <= 20000; ++h) {
        // The reflections share one position, so the first index alone tells them apart: a lost or
        // doubled entry shows up as a missing or repeated item.
        cell.push_back(Cell({h, 0, 0}, 30.0));
        PeaksOnly(*cell.back(), e);
        expected.insert("[" + std::to_string(h) + " 0 0] at 30.000°2θ");
    }
    e.nZero = Value(Inf);
    tbb::parallel_for(std::size_t{0}, cell.size(), [&](std::size_t i) { phase->VerifyProblemsInReflection(*cell[i], e); });
    const auto errors = Collect();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::get<1>(errors[0]), 2240);
    EXPECT_EQ(Items(std::get<3>(errors[0]), ZeroInf), expected);
}

TEST_F(PhaseProblemsTest, OneNaNCoefficientListsTheReflectionOnceUnderNaN)
{
    ReflectionXI& r = Ready(User(0));
    // The infinity comes first and the NaN second, yet the single message expected is the NaN one:
    // NaN takes precedence over the whole list of coefficients, whatever their order.
    e.nShiftTan = std::vector<Node*>{Value(Inf), Value(NaN)};
    phase->VerifyProblemsInReflection(r, e);
    EXPECT_EQ(Collect(), (std::vector<ErrorRow>{{1, 2210, "PHASE", std::string(ShiftNaN) + "\r\nat 30.000°2θ"}}));
}

// While refining, each message is laid on the refinable variables behind
// the value at fault, and no plain record is written.
TEST_F(PhaseProblemsTest, WhileRefiningEachKindBlamesTheVariablesOfItsValue)
{
    ReflectionXI& r = Ready(User(0));
    std::vector<Dovrakel::Math::Nodes::Variable*> variables;
    // Makes a faulty value that depends on one new refinable variable. The variable's own value is
    // a harmless 1; the link between the two is the node's list of variables, through which the
    // blame is traced.
    const auto over = [&](double value) {
        auto v = std::make_shared<Dovrakel::Math::Nodes::Variable>(pools.get());
        // Taken before the variable is appended, so key, name and index in `variables` agree: the
        // first is 0, "v0" and variables[0].
        v->Key = static_cast<std::int32_t>(variables.size());
        v->Identifier = "v" + std::to_string(variables.size());
        v->Value = 1.0;
        v->Refine = true;
        v->VariablesDependet = std::make_shared<Dovrakel::Math::Nodes::VariableList>();
        // The plain pointer is saved before the move below, which leaves `v` empty.
        variables.push_back(v.get());
        EXPECT_TRUE(pools->VariablesTryAdd(std::move(v)));
        Node* node = Value(value);
        node->VariablesDependet = std::make_shared<Dovrakel::Math::Nodes::VariableList>(
            Dovrakel::Math::Nodes::VariableList{variables.back()});
        return node;
    };
    // The order of these three lines fixes the indices: v0 lies behind the Zero, v1 behind the
    // polarization and v2 behind the second ShiftTan coefficient. The list `blamed` follows the
    // same order.
    e.nZero = over(NaN);
    e.nPK = over(1.5);
    e.nShiftTan = std::vector<Node*>{Value(0.01), over(Inf)};
    // Called once the variables have all been added and before the refinement is switched on.
    pools->VariablesProcessKeyList();
    pools->set_IsOptimizing(true);
    phase->VerifyProblemsInReflection(r, e);
    phase->ProcessErrorsFromReflection(e);
    // No plain record may appear, because the messages went to the variables instead.
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    const std::vector<std::pair<int, std::string>> blamed{{2210, ZeroNaN}, {2220, PKOut}, {2240, ShiftInf}};
    for (std::size_t i = 0; i < blamed.size(); ++i) {
        SCOPED_TRACE(blamed[i].second);
        ASSERT_NE(variables[i]->Error, nullptr);
        EXPECT_EQ(variables[i]->Error->Code, blamed[i].first);
        EXPECT_EQ(variables[i]->Error->Detail, blamed[i].second + "\r\nat 30.000°2θ");
    }
    // The faults must also have requested that the refinement stop.
    EXPECT_TRUE(pools->get_isCancelOptimiation());
}

// `searching` is the flag of the pools that suppresses the message about missing profiles;
// `errors` lists the expected records in the order they are written.
struct SearchCase {
    const char* name;
    bool searching;
    std::vector<ErrorRow> errors;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class MissingProfiles : public PhaseProblemsTest, public ::testing::WithParamInterface<SearchCase> {};

// One reflection with its peak but no profile, one with neither, both with
// a Zero of NaN: the second has no peak to be checked for it.
TEST_P(MissingProfiles, AreListedUnlessTheRefinementSearchesProblems)
{
    const SearchCase& c = GetParam();
    pools->set_IsSearchingProblems(c.searching);
    // Only the first reflection gets peaks, and before the Zero becomes NaN, so that its position
    // is a number. The second is checked untouched.
    PeaksOnly(User(0), e);
    e.nZero = Value(NaN);
    phase->VerifyProblemsInReflection(User(0), e);
    phase->VerifyProblemsInReflection(User(1), e);
    EXPECT_EQ(Collect(), c.errors);
    EXPECT_TRUE(QueuesEmpty());
}

// Without the flag both reflections lack a profile and are listed under 4110, the second with an
// empty position, "at °2θ", as it has no peak. Under 2210 only the first appears. With the flag
// the 4110 message goes and the other stays. The items have a fixed order because the checks run
// one after the other.
INSTANTIATE_TEST_SUITE_P(
    Flag, MissingProfiles,
    ::testing::Values(
        SearchCase{"Calculating",
                   false,
                   {{1, 4110, "PHASE", "Some Reflections don't have profile:\r\nat 30.000°2θ; at °2θ"},
                    {1, 2210, "PHASE", std::string(ZeroNaN) + "\r\nat 30.000°2θ"}}},
        SearchCase{"SearchingProblems", true, {{1, 2210, "PHASE", std::string(ZeroNaN) + "\r\nat 30.000°2θ"}}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST_F(PhaseProblemsTest, ASplitReflectionHasTheProfilesOfItsSubReflections)
{
    ASSERT_TRUE(terms.Process(*pools, "VOIGT 0.08 0.05\nFAULT 0.01 0.01\n").empty());
    for (const auto& term : *terms.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    const auto record = DiffractionTest::CubicReflection111();
    CarrierPhase carrier = DiffractionTest::CubicPhase();
    ReflectionXI r(record, pools.get());
    r.PreCalcule(e, &carrier, 1.0);
    ASSERT_EQ(Errors(*pools), std::vector<ErrorRow>{});
    ASSERT_NE(r.get_SubReflections(), nullptr);
    // The case under test: the profiles belong to the sub-reflections and the reflection itself
    // has none. A check that looked only at its own would list it as missing.
    ASSERT_EQ(r.get_CarrierProfile(), nullptr);
    phase->VerifyProblemsInReflection(r, e);
    EXPECT_EQ(Collect(), std::vector<ErrorRow>{});

    // Split but not yet calculated: no sub-reflection has a profile.
    ReflectionXI fresh(record, pools.get());
    // Splits the reflection without calculating anything, so the sub-reflections exist but are
    // still without profiles. It shares the record with `r`, and the message names its indices but
    // no position.
    ASSERT_TRUE(fresh.VerifyProfilesWithSubcomponents(e, &carrier));
    phase->VerifyProblemsInReflection(fresh, e);
    EXPECT_EQ(Collect(), (std::vector<ErrorRow>{{1, 4110, "PHASE", "Some Reflections don't have profile:\r\n[1 1 1] at °2θ"}}));
}


// The loops check only the kinds whose value can change from one reflection
// to the next; the choice, made once per pre-calculation, must keep every
// such kind and drop the others.
class PreparedChecks : public PhaseProblemsTest, public ::testing::WithParamInterface<Kind> {};

// Runs the same NaN twice, first depending on the reflection and then not. It must be queued in
// the first pass and skipped in the second.
TEST_P(PreparedChecks, KeepTheKindsThatDependOnTheReflection)
{
    ReflectionXI& r = Ready(User(0));
    for (const bool dependent : {true, false}) {
        // The valid value is independent in both passes. For ShiftTan this means that one
        // dependent coefficient among several is enough to keep the kind.
        Set(e, GetParam(), Value(NaN, dependent), Value(0.0, false));
        // Must follow Set, since the choice is made from the values the carrier holds at that
        // moment, and precede the check that uses it.
        phase->PrepareProblemChecks(e);
        phase->VerifyProblemsInReflection(r, e);
        EXPECT_EQ(!QueuesEmpty(), dependent) << (dependent ? "dependent" : "independent");
        // Empties the queues without writing messages; an entry left from the first pass would
        // make the second fail.
        for (auto& queue : phase->problemQueues)
            if (queue) queue->clear();
    }
}

// Indexes the names by the value of the enumerator, so the array must keep the order of Kind. The
// names also serve as test names.
std::string KindName(const ::testing::TestParamInfo<Kind>& info)
{
    static const char* names[] = {"Zero", "ShiftTan", "Displacement", "TwoThetaMono", "PK", "Alpha",
                                  "MuT",  "MuR",      "DispL",        "DispV",        "AbsFunction"};
    return names[static_cast<int>(info.param)];
}

// KindName takes gtest's parameter info, so the kind is wrapped in one; the index 0 has no effect
// on the name.
void PrintTo(Kind kind, std::ostream* os) { *os << KindName(::testing::TestParamInfo<Kind>(kind, 0)); }

// A new kind has to be added here as well as to the enum, to Set and to the names, or its
// preparation goes untested.
INSTANTIATE_TEST_SUITE_P(EveryKind, PreparedChecks,
                         ::testing::Values(Kind::Zero, Kind::ShiftTan, Kind::Displacement, Kind::TwoThetaMono, Kind::PK,
                                           Kind::Alpha, Kind::MuT, Kind::MuR, Kind::DispL, Kind::DispV,
                                           Kind::AbsFunction),
                         KindName);

}  // namespace
