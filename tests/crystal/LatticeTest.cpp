// Cell parameters, reciprocal cell, metric tensors, volume, d, the checks of
// the parameter nodes and the propagation of their uncertainties.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "LatticeFixture.h"
#include "crystal/LatticeCodes.h"
#include "tests/language/math/ReferenceTable.h"

namespace LatticeTest {
namespace {

using Dovrakel::Crystallography::LatticeIndex;
namespace SGMethods = Dovrakel::Crystallography::SGMethods;

// A cubic lattice is given one node, for a. The field b stays NaN, while GetLatticeParameters
// fills in a for the lengths and 90 for the angles, so a caller that wants the complete cell has
// to take it from there and not from the fields.
TEST_F(LatticeFixture, CubicSetsOnlyAAndReadsTheRestThroughDefaults)
{
    auto cubic = Make(LatticeSystem::Cubic, {4.0});
    EXPECT_TRUE(std::isnan(cubic->b));
    EXPECT_EQ(cubic->GetLatticeParameters(), (std::array<double, 6>{4, 4, 4, 90, 90, 90}));
    for (double cosine : {cubic->CosAlpha, cubic->CosBeta, cubic->CosGamma, cubic->CosAlphaStar, cubic->CosBetaStar,
                          cubic->CosGammaStar})
        EXPECT_EQ(cosine, 0.0);
    // With three right angles the reciprocal length is 1/a, here 1/4.
    EXPECT_DOUBLE_EQ(cubic->AStar, 0.25);
    EXPECT_EQ(cubic->AStar, cubic->BStar);
    EXPECT_EQ(cubic->AStar, cubic->CStar);
    EXPECT_EQ(cubic->MetricTensor, Eigen::Matrix3d(Eigen::Vector3d(16, 16, 16).asDiagonal()));
    // The expected diagonal is formed from the lattice's own AStar, which lets the tensor be
    // compared exactly instead of within a tolerance.
    const double g = cubic->AStar * cubic->AStar;
    EXPECT_EQ(cubic->ReciprocalMetricTensor, Eigen::Matrix3d(Eigen::Vector3d(g, g, g).asDiagonal()));
    // The qualified name forces LatticeBase's own CalculeD, whereas the next line calls whatever
    // the cubic lattice supplies. Both must give a/sqrt(h²+k²+l²), about 2.3094 here.
    EXPECT_DOUBLE_EQ(cubic->LatticeBase::CalculeD(HKLTriple{1, 1, 1}), 4.0 / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(cubic->CalculeD(HKLTriple{1, 1, 1}), 4.0 / std::sqrt(3.0));
}

TEST_F(LatticeFixture, OnlyAnAngleOfExactlyNinetyIsARightAngle)
{
    // An excess of 1e-7 degrees is 1.7453e-9 radians, and the cosine just past 90 degrees is minus
    // that. A tolerant comparison with 90 would turn it into zero.
    auto nearly = Make(LatticeSystem::Triclinic, {5, 6, 7, 90.0000001, 90, 90});
    EXPECT_NEAR(nearly->CosAlpha, -1.7453e-9, 1e-13);
    EXPECT_NE(nearly->CosAlphaStar, 0.0);
    // With beta and gamma at 90 the formula (cos β cos γ - cos α)/(sin β sin γ) shrinks to -cos α.
    // The lattice rounds the result to 13 decimals, so the expected value has to be rounded the
    // same way before an exact comparison.
    EXPECT_EQ(nearly->CosAlphaStar, std::nearbyint(-nearly->CosAlpha * 1e13) / 1e13);
    EXPECT_NE(nearly->MetricTensor(1, 2), 0.0);

    // A triclinic cell keeps the computed reciprocal cosine at a right angle...
    auto triclinic = Make(LatticeSystem::Triclinic, {5, 6, 7, 90, 100, 110});
    const double cb = std::cos(100 * Plinthos::DegToRad), cg = std::cos(110 * Plinthos::DegToRad);
    // The same formula with cos α = 0: 0.0594 / 0.9254 is about 0.0642, so a right angle alpha
    // does not imply a right angle alpha* when the two other angles are oblique.
    const double expected = cb * cg / (std::sin(100 * Plinthos::DegToRad) * std::sin(110 * Plinthos::DegToRad));
    EXPECT_NE(triclinic->CosAlphaStar, 0.0);
    EXPECT_EQ(triclinic->CosAlphaStar, std::nearbyint(expected * 1e13) / 1e13);
    // The element is b·c·cos α. It is exactly zero because 90 degrees gives a cosine of exactly 0,
    // where std::cos of the converted angle would leave a residue near 6e-17.
    EXPECT_EQ(triclinic->MetricTensor(1, 2), 0.0);
    // ...the other systems set it to zero.
    auto monoclinic = Make(LatticeSystem::Monoclinic, {5, 6, 7, 100});
    // The fourth value is beta under the default axis choice 0, so beta* is the one oblique
    // reciprocal angle.
    EXPECT_EQ(monoclinic->CosAlphaStar, 0.0);
    EXPECT_EQ(monoclinic->CosGammaStar, 0.0);
    EXPECT_NE(monoclinic->CosBetaStar, 0.0);
}

TEST_F(LatticeFixture, ClosedFormVolumes)
{
    // A hexagonal cell has V = a²c·√3/2, and with unit edges the stored volume must be the very
    // double nearest to that factor.
    EXPECT_EQ(Make(LatticeSystem::Hexagonal, {1, 1})->Volume, 0.8660254037844386);
    // V = a³·sqrt(1 - 3cos² + 2cos³). At 60 degrees the root is taken of 1 - 0.75 + 0.25 = 0.5,
    // which gives 27/√2.
    EXPECT_DOUBLE_EQ(Make(LatticeSystem::Rhombohedral, {3, 60})->Volume, 27 / std::sqrt(2.0));
    EXPECT_EQ(Make(LatticeSystem::Tetragonal, {2, 3})->Volume, 12.0);
    EXPECT_EQ(Make(LatticeSystem::Orthorhombic, {2, 3, 4})->Volume, 24.0);
}

// Each system takes its free parameters from the nodes in a fixed order and derives the others;
// the axis choice may also be replaced along the way. A caller must therefore read axisChoice from
// the lattice after evaluation rather than rely on the value it passed in.
TEST_F(LatticeFixture, FreeParametersOfTheSystems)
{
    // The second node is the common angle, which Beta and Gamma must also report. The axis choice
    // 0 passed here ends up as 2.
    auto rhombohedral = Make(LatticeSystem::Rhombohedral, {5, 75}, 0);
    EXPECT_EQ(rhombohedral->Beta(), 75.0);
    EXPECT_EQ(rhombohedral->Gamma(), 75.0);
    EXPECT_EQ(rhombohedral->axisChoice, 2);

    // Gamma is fixed at 120 and b follows a. The axis choice 20 becomes 0, and 10 becomes 11
    // below.
    auto hexagonal = Make(LatticeSystem::Hexagonal, {3, 5}, 20);
    EXPECT_EQ(hexagonal->GetLatticeParameters(), (std::array<double, 6>{3, 3, 5, 90, 90, 120}));
    EXPECT_EQ(hexagonal->axisChoice, 0);
    EXPECT_EQ(Make(LatticeSystem::Hexagonal, {3, 5}, 10)->axisChoice, 11);

    // The monoclinic nodes are a, b, c and one free angle, and the axis choice decides which angle
    // that is: 0 makes it beta, 1 gamma and 2 alpha. The two others stay at 90.
    auto uniqueC = Make(LatticeSystem::Monoclinic, {5, 6, 7, 100}, 1);
    EXPECT_EQ(uniqueC->GetLatticeParameters(), (std::array<double, 6>{5, 6, 7, 90, 90, 100}));
    EXPECT_EQ(Make(LatticeSystem::Monoclinic, {5, 6, 7, 100}, 2)->Alpha(), 100.0);

    // Make would evaluate the lattice and let the exception escape, so this one is put together by
    // hand. Construction accepts the axis choice 5; evaluation is what rejects it.
    auto wrongAxis = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(LatticeSystem::Monoclinic), pools, 3, 5);
    for (double v : {5.0, 6.0, 7.0, 100.0}) wrongAxis->parameterNodes.push_back(Parameter(v));
    try {
        wrongAxis->CalculeLatticeParameters();
        FAIL() << "no fault raised";
    } catch (const std::logic_error& fault) {
        EXPECT_STREQ(fault.what(), "Internal error, AxisChoice must be 0, 1 or 2 for monoclinic lattice");
    }
    // The length c had already been stored when the exception left the evaluation, so a lattice
    // whose evaluation failed is partly updated and not back in its earlier state.
    EXPECT_EQ(wrongAxis->c, 7.0);
}

// Evaluation raises parametersChanged when a value differs from the previous one and does not
// lower it when nothing moved. Whoever consumes the flag has to clear it, as this test does
// between the steps.
TEST_F(LatticeFixture, ParametersChangedOnlyWhenAValueMoved)
{
    auto triclinic = Make(LatticeSystem::Triclinic, {5, 6, 7, 80, 95, 100});
    EXPECT_TRUE(triclinic->parametersChanged);
    triclinic->parametersChanged = false;
    triclinic->CalculeLatticeParameters();
    EXPECT_FALSE(triclinic->parametersChanged);
    // Node 3 is alpha, which moves from 80 to 81. The lattice holds plain pointers; the replaced
    // node stays alive in the fixture's own list.
    triclinic->parameterNodes[3] = Parameter(81.0);
    triclinic->CalculeLatticeParameters();
    EXPECT_TRUE(triclinic->parametersChanged);
    // The previous value is brought up to the new one, so it does not stay at the 80 of the first
    // evaluation.
    EXPECT_EQ(triclinic->PreviousAlpha, 81.0);
}

TEST_F(LatticeFixture, LatticeConstructByCode)
{
    // Codes 0 to 6 name the seven systems, so 7 is the first value outside the range and yields a
    // null pointer instead of an exception.
    EXPECT_EQ(LatticeBase::LatticeConstruct(7, pools, 3, 0), nullptr);
    for (std::uint8_t code = 0; code < 7; ++code) {
        // The axis choice 2 is stored unchanged for all seven systems, because nothing is
        // evaluated here; replacements such as hexagonal 20 to 0 are not expected from this call.
        auto lattice = LatticeBase::LatticeConstruct(code, pools, 3, 2);
        ASSERT_NE(lattice, nullptr);
        EXPECT_EQ(static_cast<std::uint8_t>(SGMethods::GetLatticeEnum(lattice.get())), code);
        EXPECT_EQ(lattice->axisChoice, 2);
        EXPECT_EQ(lattice->line, 3);
    }
}

// One word and the lattice expected from it. When Made is false the two last fields are not looked
// at. An axis choice of 255 is what a lattice built from a word carries until something sets it;
// the monoclinic words give 0 at once.
struct WordCase {
    const char* Word;
    bool Made;
    const char* ClassName;
    std::uint8_t AxisChoice;
};

// GoogleTest finds this overload through the namespace of its argument and prints the word instead
// of the raw bytes of the struct.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.Word; }

// Joining the fixture with the parameter interface gives each case a fresh set of pools as well as
// access to GetParam.
class LatticeWordTest : public LatticeFixture, public ::testing::WithParamInterface<WordCase> {};

TEST_P(LatticeWordTest, MakesTheClassOfTheWord)
{
    const WordCase& test = GetParam();
    auto lattice = LatticeBase::LatticeConstruct(test.Word, pools, 3);
    // This has to be a fatal assertion, since the lines below dereference the pointer.
    ASSERT_EQ(lattice != nullptr, test.Made);
    if (!test.Made) return;
    EXPECT_EQ(lattice->ClassName(), test.ClassName);
    EXPECT_EQ(lattice->axisChoice, test.AxisChoice);
}

// The cases fix that upper and lower case are equal, that Laue symbols and system names are both
// accepted, and that -3 and -3m lead to the hexagonal class rather than the rhombohedral one. A
// leading blank is not trimmed, and the single letter R is refused.
INSTANTIATE_TEST_SUITE_P(Words, LatticeWordTest,
                         ::testing::Values(WordCase{"-1", true, "Triclinic", 255},
                                           WordCase{"triclinic", true, "Triclinic", 255},
                                           WordCase{"2/m", true, "Monoclinic", 0},
                                           WordCase{"MONOCLINIC", true, "Monoclinic", 0},
                                           WordCase{"mmm", true, "Orthorhombic", 255},
                                           WordCase{"4/m", true, "Tetragonal", 255},
                                           WordCase{"4/MMM", true, "Tetragonal", 255},
                                           WordCase{"-3", true, "Hexagonal", 255},
                                           WordCase{"-3m", true, "Hexagonal", 255},
                                           WordCase{"6/mmm", true, "Hexagonal", 255},
                                           WordCase{"rhombohedral", true, "Rhombohedral", 255},
                                           WordCase{"m-3m", true, "Cubic", 255},
                                           WordCase{"Cubic", true, "Cubic", 255},
                                           WordCase{"R", false, "", 0},
                                           WordCase{" cubic", false, "", 0}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in a test name
                             // and requires names to be unique. A minus becomes M, other
                             // characters become an underscore, and the index separates words that
                             // would otherwise collide: "4/m" turns into "4_m_5" and "-3m" into
                             // "M3m_8".
                             std::string name;
                             // The cast below keeps a negative char out of std::isalnum, whose
                             // behaviour is undefined for such values.
                             for (const char* p = info.param.Word; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : (*p == '-' ? 'M' : '_');
                             return name + "_" + std::to_string(info.index);
                         });

// A lattice built from this word starts with the axis choice 255, as the word cases show, and the
// evaluation replaces it with 2. Code that depends on the choice must therefore run after
// CalculeLatticeParameters.
TEST_F(LatticeFixture, RhombohedralFromItsWordTakesAxisChoiceTwoWhenEvaluated)
{
    auto lattice = LatticeBase::LatticeConstruct("rhombohedral", pools, 3);
    lattice->parameterNodes = {Parameter(5.0), Parameter(80.0)};
    lattice->CalculeLatticeParameters();
    EXPECT_EQ(lattice->axisChoice, 2);
}

TEST_F(LatticeFixture, LatticeIndexOfALattice)
{
    const auto index = [&](LatticeSystem system, std::uint8_t axis) {
        // The temporary lattice lives until the end of the full expression, long enough for the
        // call that receives its raw pointer. What is returned is an enum value, so nothing refers
        // to the lattice afterwards.
        return SGMethods::GetLatticeIndex(
            LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(system), pools, 3, axis).get());
    };
    EXPECT_EQ(index(LatticeSystem::Monoclinic, 2), LatticeIndex::MonoclinicA);
    EXPECT_EQ(index(LatticeSystem::Monoclinic, 0), LatticeIndex::MonoclinicB);
    // An axis choice outside 0 to 2 falls back to the general monoclinic index. It raises no
    // exception here, unlike in the evaluation of the cell parameters.
    EXPECT_EQ(index(LatticeSystem::Monoclinic, 5), LatticeIndex::Monoclinic);
    EXPECT_EQ(index(LatticeSystem::Cubic, 0), LatticeIndex::Cubic);
    EXPECT_EQ(index(LatticeSystem::Hexagonal, 0), LatticeIndex::Hexagonal);
    EXPECT_EQ(index(LatticeSystem::Rhombohedral, 0), LatticeIndex::Rhombohedral);
    EXPECT_EQ(index(LatticeSystem::Tetragonal, 0), LatticeIndex::Tetragonal);
    EXPECT_EQ(index(LatticeSystem::Orthorhombic, 0), LatticeIndex::Orthorhombic);
    // Both lookups accept a null pointer and treat it as the system without symmetry restrictions.
    EXPECT_EQ(SGMethods::GetLatticeIndex(nullptr), LatticeIndex::Triclinic);
    EXPECT_EQ(SGMethods::GetLatticeEnum(nullptr), LatticeSystem::Triclinic);
}

// ---- checks ----

struct ValueCase {
    const char* Name;
    // Texts instead of numbers, because NaN and the overflowing product have to go through the
    // node's parser and evaluation.
    std::vector<std::string> Values;
    // The order matters: the test compares the records one by one in the sequence in which they
    // were written.
    std::vector<std::pair<int, std::string>> Records;  // code, detail
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.Name; }

class VerifyPreCalculeTest : public LatticeFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(VerifyPreCalculeTest, RecordsNaNAndNonPositiveParameters)
{
    // The lattice is filled with text nodes and checked without an explicit evaluation, so the
    // check has to work from the nodes as they stand.
    auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(LatticeSystem::Orthorhombic), pools, 3, 0);
    for (const std::string& value : GetParam().Values) lattice->parameterNodes.push_back(Parameter(value));
    lattice->VerifyPreCalcule(nullptr, nullptr, nullptr);
    const auto errors = Errors();
    // Fatal, because the loop below uses the index of one list to read the other.
    ASSERT_EQ(errors.size(), GetParam().Records.size());
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].Code, GetParam().Records[i].first);
        EXPECT_EQ(errors[i].Detail, GetParam().Records[i].second);
        EXPECT_EQ(errors[i].Object, "Orthorhombic");
        // The line is the 3 handed to LatticeConstruct.
        EXPECT_EQ(errors[i].Line, 3);
    }
}

// Values with the same fault are gathered into one record, separated by commas, and the NaN record
// comes before the one for zero or negative values. A NaN is not reported a second time as
// non-positive. The product 1e308*10 exceeds the largest double and becomes infinity, which shares
// the code 2220 but has a text of its own.
INSTANTIATE_TEST_SUITE_P(
    Values, VerifyPreCalculeTest,
    ::testing::Values(ValueCase{"Valid", {"1", "2", "3"}, {}},
                      ValueCase{"TwoNaN", {"NaN", "2", "NaN"}, {{2210, "Parameters of cell can't be NaN: NaN, NaN"}}},
                      ValueCase{"NegativeAndZero",
                                {"-1", "0", "3"},
                                {{2220, "Parameters of cell can't be be zero or negative: -1, 0"}}},
                      ValueCase{"NaNAndNegative",
                                {"NaN", "-1.5", "3"},
                                {{2210, "Parameters of cell can't be NaN: NaN"},
                                 {2220, "Parameters of cell can't be be zero or negative: -1.5"}}},
                      ValueCase{"Infinite",
                                {"1e308*10", "2", "3"},
                                {{2220, "Parameters of cell can't be infinite: Infinity"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Angles that close no cell: the metric's determinant is zero or negative.
struct AngleCase {
    const char* Name;
    LatticeSystem System;
    std::vector<double> Values;
    std::string Detail;  // empty: the angles make a cell
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.Name; }

class CellAnglesTest : public LatticeFixture, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(CellAnglesTest, AnglesThatCloseNoCellAreRecorded)
{
    const AngleCase& c = GetParam();
    // Make evaluates the lattice before the check runs, so impossible angles must pass through the
    // evaluation without an exception or an extra record: the test later expects one record in
    // total.
    auto lattice = Make(c.System, c.Values);
    lattice->VerifyPreCalcule(nullptr, nullptr, nullptr);
    const auto errors = Errors();
    if (c.Detail.empty()) {
        // The streamed message is evaluated when the expectation fails, and then the list is not
        // empty, so front() has an element to return.
        EXPECT_TRUE(errors.empty()) << errors.front().Detail;
        return;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2220);
    EXPECT_EQ(errors[0].Line, 3);
    EXPECT_EQ(errors[0].Object, std::string(lattice->ClassName()));
    EXPECT_EQ(errors[0].Detail,
              "Angles of cell don't make a cell (the determinant of the metric is not positive): " + c.Detail);
}

// The sign comes from 1 - cos²α - cos²β - cos²γ + 2·cos α·cos β·cos γ. Three angles of 150 give
// about -2.55, and 60, 60, 130 give about -0.23. At 120 three times it is 1 - 0.75 - 0.25 = 0,
// which rounding can push slightly above zero, so the check needs a margin. That margin must stay
// below the 0.0023 of 60, 60, 119.9, which is still a cell. Rhombohedral details list three angles
// although one node supplies them.
INSTANTIATE_TEST_SUITE_P(
    Angles, CellAnglesTest,
    ::testing::Values(
        AngleCase{"TriclinicObtuse", LatticeSystem::Triclinic, {5, 6, 7, 150, 150, 150}, "150, 150, 150"},
        AngleCase{"TriclinicTwoAcuteOneWide", LatticeSystem::Triclinic, {5, 6, 7, 60, 60, 130}, "60, 60, 130"},
        // A flat cell: the determinant is zero but for the rounding of the cosines.
        AngleCase{"TriclinicFlat", LatticeSystem::Triclinic, {5, 6, 7, 120, 120, 120}, "120, 120, 120"},
        AngleCase{"RhombohedralFlat", LatticeSystem::Rhombohedral, {5, 120}, "120, 120, 120"},
        AngleCase{"RhombohedralWide", LatticeSystem::Rhombohedral, {5, 130}, "130, 130, 130"},
        // A straight angle is refused by the cell's limit on the angle alone.
        AngleCase{"MonoclinicStraight", LatticeSystem::Monoclinic, {5, 6, 7, 180}, ""},
        AngleCase{"TriclinicNearlyFlat", LatticeSystem::Triclinic, {5, 6, 7, 60, 60, 119.9}, ""},
        AngleCase{"RhombohedralNearlyFlat", LatticeSystem::Rhombohedral, {5, 119.9}, ""},
        AngleCase{"HexagonalFixedAngles", LatticeSystem::Hexagonal, {3, 5}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Stands in for a parameter expression that reads the abscissa x.
class DependsOnX final : public Node {
public:
    using Node::Node;
    // Overriding this one property is enough to make the node count as dependent, with no
    // expression to parse.
    bool get_IsXDependent() const override { return true; }
};

TEST_F(LatticeFixture, DependenceOnAContextIsRecordedOnce)
{
    // Two dependent nodes must still produce a single record, and its detail names the whole group
    // of context variables rather than the one that was found.
    auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(LatticeSystem::Tetragonal), pools, 3, 0);
    DependsOnX first(&pools), second(&pools);
    lattice->parameterNodes = {Parameter(4.0), &first, &second};
    lattice->VerifyProcess();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2100);
    EXPECT_EQ(errors[0].Object, "Tetragonal");
    EXPECT_EQ(errors[0].Detail, "Can't have parameters dependent on: x; xPeak; fwhm; xMin; xMax; yMin; yMax");
}

// ---- uncertainties ----

// Every field of the lattice but parametersChanged, bit for bit.
std::vector<unsigned char> FieldBits(const LatticeBase& l)
{
    // The values are copied as bytes because fields may be NaN, as b is in a cubic lattice, and
    // NaN never compares equal to itself. A field added to the lattice has to be added here too,
    // or a change to it would go unnoticed.
    const double values[] = {l.a, l.b, l.c, l.alpha, l.beta, l.gamma, l.PreviousA, l.PreviousB, l.PreviousC,
                             l.PreviousAlpha, l.PreviousBeta, l.PreviousGamma, l.Volume, l.CosAlpha, l.CosBeta,
                             l.CosGamma, l.AStar, l.BStar, l.CStar, l.CosAlphaStar, l.CosBetaStar, l.CosGammaStar,
                             l.VolumeStar};
    // 23 doubles, two 3 by 3 matrices and four single bytes: 184 + 144 + 4 = 332 bytes.
    std::vector<unsigned char> bits(sizeof values + 2 * sizeof(Eigen::Matrix3d) + 4);
    std::memcpy(bits.data(), values, sizeof values);
    std::memcpy(bits.data() + sizeof values, l.MetricTensor.data(), sizeof(Eigen::Matrix3d));
    std::memcpy(bits.data() + sizeof values + sizeof(Eigen::Matrix3d), l.ReciprocalMetricTensor.data(),
                sizeof(Eigen::Matrix3d));
    bits[bits.size() - 4] = l.axisChoice;
    bits[bits.size() - 3] = static_cast<unsigned char>(l.MaxH);
    bits[bits.size() - 2] = static_cast<unsigned char>(l.familyFound);
    bits[bits.size() - 1] = static_cast<unsigned char>(l.terminalLevel);
    return bits;
}

TEST_F(LatticeFixture, UncertaintiesOfVolumeAndD)
{
    auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(LatticeSystem::Tetragonal), pools, 3, 0);
    lattice->parameterNodes = {Parameter("4{0.01}"), Parameter("6{0.03}")};
    lattice->CalculeLatticeParameters();
    // Cleared so that a raised flag further down can be traced to the uncertainty call and not to
    // the first evaluation.
    lattice->parametersChanged = false;
    const auto before = FieldBits(*lattice);

    // V = a²c: σ² = (2ac·σa)² + (a²·σc)²; d(0 0 1) = c.
    EXPECT_NEAR(lattice->CalculeVolumeEsd(nullptr), std::hypot(2 * 4 * 6 * 0.01, 16 * 0.03), 1e-4);
    // The uncertainty calculation must leave the cell exactly as it found it, yet it leaves
    // parametersChanged raised. A caller that uses the flag to decide on recalculation will see a
    // change although the fields are identical.
    EXPECT_EQ(FieldBits(*lattice), before);
    EXPECT_TRUE(lattice->parametersChanged);

    lattice->parametersChanged = false;
    const HKLTriple l001{0, 0, 1};
    // For (0 0 1) d equals c = 6, so the uncertainty of a contributes nothing and the 0.03 of c
    // comes through unchanged.
    EXPECT_NEAR(lattice->CalculeDEsd(l001, lattice->CalculeD(l001), nullptr), 0.03, 1e-8);
    EXPECT_EQ(FieldBits(*lattice), before);
    EXPECT_TRUE(lattice->parametersChanged);
    // A node left in derivative mode would affect later evaluations, so the mode has to be off
    // again on each of them.
    for (Node* node : lattice->parameterNodes) EXPECT_FALSE(node->InDerivative);
}

// Without an uncertain parameter both results are exactly zero and parametersChanged stays down,
// in contrast to the test above, where the same calls raise it.
TEST_F(LatticeFixture, UncertaintiesWithoutUncertainParametersAreZero)
{
    auto lattice = Make(LatticeSystem::Orthorhombic, {4, 5, 6});
    lattice->parametersChanged = false;
    const auto before = FieldBits(*lattice);
    EXPECT_EQ(lattice->CalculeVolumeEsd(nullptr), 0.0);
    EXPECT_EQ(lattice->CalculeDEsd({1, 1, 1}, lattice->CalculeD(HKLTriple{1, 1, 1}), nullptr), 0.0);
    EXPECT_EQ(FieldBits(*lattice), before);
    EXPECT_FALSE(lattice->parametersChanged);
}

TEST_F(LatticeFixture, DUncertaintyOfACancelledRunIsZeroAndStillReevaluates)
{
    auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(LatticeSystem::Cubic), pools, 3, 0);
    lattice->parameterNodes = {Parameter("4{0.01}")};
    lattice->CalculeLatticeParameters();
    // The new node is put in without evaluating the lattice, so a is still 4 when the uncertainty
    // is requested.
    lattice->parameterNodes[0] = Parameter("5{0.01}");
    // The run must be cancelled before the call, since the cancelled state is what makes the
    // uncertainty zero in spite of the 0.01 on the node.
    pools.CancelAsyncWrite(true, false);
    EXPECT_EQ(lattice->CalculeDEsd({1, 0, 0}, 4.0, nullptr), 0.0);
    // The value 5 can only have come from an evaluation inside CalculeDEsd, so even a cancelled
    // call refreshes the cell.
    EXPECT_EQ(lattice->a, 5.0);
}

// ---- indices beyond 32-bit products ----

struct LargeIndexCase {
    const char* Name;
    LatticeSystem System;
    std::vector<double> Values;
};

void PrintTo(const LargeIndexCase& c, std::ostream* os) { *os << c.Name; }

class LargeIndexTest : public LatticeFixture, public ::testing::WithParamInterface<LargeIndexCase> {};

// d scales as 1/n along a direction: n·(1 1 1) with n = 50000 has 2hk = 5e9, beyond 32 bits.
TEST_P(LargeIndexTest, DOfAMultipleOfATripleIsItsFraction)
{
    auto lattice = Make(GetParam().System, GetParam().Values);
    const std::int32_t n = 50000;
    // The sign changes make the cross terms hk, hl and kl positive in some triples and negative in
    // others, so an overflow in either direction would show.
    for (const HKLTriple& t : {HKLTriple{1, 1, 1}, HKLTriple{1, -1, 1}, HKLTriple{1, 1, -1}}) {
        const double unit = lattice->CalculeD(t);
        // The indices themselves, up to 50000, fit 32 bits easily; it is their products inside
        // CalculeD that need a wider type.
        const double multiple = lattice->CalculeD(HKLTriple{n * t[0], n * t[1], n * t[2]});
        // Since d(nh nk nl) = d(hkl)/n, the quotient should be 1, which turns the tolerance into a
        // relative one.
        EXPECT_NEAR(multiple * n / unit, 1.0, 1e-12) << TripleText(t);
    }
}

// These systems have cross terms in their reciprocal metric, so the doubled products of the
// indices really enter d.
INSTANTIATE_TEST_SUITE_P(
    Systems, LargeIndexTest,
    ::testing::Values(LargeIndexCase{"Hexagonal", LatticeSystem::Hexagonal, {4.76, 13.0}},
                      LargeIndexCase{"Rhombohedral", LatticeSystem::Rhombohedral, {5.1, 55.3}},
                      LargeIndexCase{"Triclinic", LatticeSystem::Triclinic, {4.0, 5.0, 6.0, 80.0, 95.0, 100.0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- against cctbx ----

TEST_F(LatticeFixture, RandomCellsMatchTheReference)
{
    // Columns of a row: 0 the system, 1 the axis choice, 2 to 7 the cell, 8 the volume, 9 to 14
    // the metric tensor, 15 to 20 the reciprocal one, and from 21 on groups of h, k, l and d.
    const auto rows = DovrakelTests::ReadReferenceTable("tests/crystal/lattice_reference.tsv");
    // A shortened table would otherwise pass with fewer cells compared.
    ASSERT_EQ(rows.size(), 350u);
    using DovrakelTests::ParseDouble;
    using DovrakelTests::RelativeError;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const auto system = static_cast<LatticeSystem>(std::stoi(row[0]));
        const auto axis = static_cast<std::uint8_t>(std::stoi(row[1]));
        std::array<double, 6> cell{};
        for (int i = 0; i < 6; ++i) cell[i] = ParseDouble(row[2 + i]);
        std::vector<double> values;
        // Picks the free parameters from the six cell values in the order in which the nodes of
        // that system are read. Passing all six would shift the angle of a rhombohedral cell to
        // the wrong node.
        switch (system) {
        case LatticeSystem::Cubic: values = {cell[0]}; break;
        case LatticeSystem::Hexagonal:
        case LatticeSystem::Tetragonal: values = {cell[0], cell[2]}; break;
        case LatticeSystem::Rhombohedral: values = {cell[0], cell[3]}; break;
        case LatticeSystem::Orthorhombic: values = {cell[0], cell[1], cell[2]}; break;
        // The free angle is beta in cell[4] for axis choice 0, gamma in cell[5] for 1 and alpha in
        // cell[3] otherwise.
        case LatticeSystem::Monoclinic: values = {cell[0], cell[1], cell[2], cell[axis == 0 ? 4 : (axis == 1 ? 5 : 3)]}; break;
        case LatticeSystem::Triclinic: values = {cell.begin(), cell.end()}; break;
        }
        auto lattice = Make(system, values, axis);
        SCOPED_TRACE("row " + std::to_string(r) + " " + std::string(lattice->ClassName()));
        // An exact comparison works because the nodes are built from the shortest text of each
        // double, which reads back as the same value, and the derived lengths and fixed angles are
        // set rather than computed.
        EXPECT_EQ(lattice->GetLatticeParameters(), cell);
        EXPECT_LT(RelativeError(lattice->Volume, ParseDouble(row[8])), 1e-12);
        // Tensor elements in the order 11 22 33 12 13 23, to 1e-12 of the largest diagonal element.
        const auto compare = [&](const Eigen::Matrix3d& m, std::size_t first) {
            const int i[] = {0, 1, 2, 0, 0, 1}, j[] = {0, 1, 2, 1, 2, 2};
            // Off-diagonal elements may be zero, where a relative error has no meaning, so the
            // largest diagonal element sets the scale.
            const double scale = m.diagonal().maxCoeff();
            for (int e = 0; e < 6; ++e)
                EXPECT_NEAR(m(i[e], j[e]), ParseDouble(row[first + e]), 1e-12 * scale) << "element " << e;
        };
        compare(lattice->MetricTensor, 9);
        compare(lattice->ReciprocalMetricTensor, 15);
        // cctbx's d is 1/sqrt(hᵀG*h) with its own G*: every triple of the box
        // against that, and the sampled triples against cctbx's d itself.
        Eigen::Matrix3d referenceGStar;
        // The comma form fills the matrix row by row. The table stores 11 22 33 12 13 23, so each
        // off-diagonal column is read twice to make the matrix symmetric.
        referenceGStar << ParseDouble(row[15]), ParseDouble(row[18]), ParseDouble(row[19]), ParseDouble(row[18]),
            ParseDouble(row[16]), ParseDouble(row[20]), ParseDouble(row[19]), ParseDouble(row[20]), ParseDouble(row[17]);
        for (int h = -4; h <= 4; ++h)
            for (int k = -4; k <= 4; ++k)
                for (int l = -4; l <= 4; ++l) {
                    // The zero triple has no spacing: the formula would divide by zero. The other
                    // 728 triples of the box are compared.
                    if (h == 0 && k == 0 && l == 0) continue;
                    const Eigen::Vector3d v(h, k, l);
                    const double reference = 1.0 / std::sqrt(v.dot(referenceGStar * v));
                    EXPECT_LT(RelativeError(lattice->CalculeD(HKLTriple{h, k, l}), reference), 1e-12)
                        << TripleText({h, k, l});
                }
        // The bound f + 3 keeps an incomplete group at the end of a row from being read.
        for (std::size_t f = 21; f + 3 < row.size(); f += 4) {
            const HKLTriple hkl{std::stoi(row[f]), std::stoi(row[f + 1]), std::stoi(row[f + 2])};
            EXPECT_LT(RelativeError(lattice->CalculeD(hkl), ParseDouble(row[f + 3])), 1e-12) << TripleText(hkl);
        }
    }
}

}  // namespace
}  // namespace LatticeTest
