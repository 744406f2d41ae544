// Reading Hall symbols into generators: lattice centring, order, centro flag, powers and every
// generator's rotation and translation; and the texts outside the grammar.

#include "crystal/HallConstructor.h"
#include "language/objects/ProgrammingFaults.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Dovrakel::Crystallography;

using Rotation = std::array<int, 9>;  // rows in sequence
using Vector = std::array<double, 3>;

// The rotation and translation expected of one entry of op.Seitz; the fourth matrix row is the
// same for all and is checked in ExpectSeitz.
struct Generator {
    Rotation R;
    Vector T;
};

constexpr double Third = 1.0 / 3.0;

// Element (i, j) stands at 3 * i + j, and a matrix acts on a column of coordinates: ThreeC takes
// (x, y, z) to (-y, x - y, z).
const Rotation Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Rotation Inversion = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
const Rotation TwoA = {1, 0, 0, 0, -1, 0, 0, 0, -1};
const Rotation TwoB = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
// Takes (x, y, z) to (-y, -x, -z), so (1, -1, 0) stays fixed; TwoAPlusB fixes (1, 1, 0) instead.
const Rotation TwoAMinusB = {0, -1, 0, -1, 0, 0, 0, 0, -1};
const Rotation TwoAPlusB = {0, 1, 0, 1, 0, 0, 0, 0, -1};
const Rotation ThreeC = {0, -1, 0, 1, -1, 0, 0, 0, 1};
// Takes (x, y, z) to (z, x, y), a cyclic exchange that fixes (1, 1, 1).
const Rotation ThreeDiagonal = {0, 0, 1, 1, 0, 0, 0, 1, 0};
const Rotation FourC = {0, -1, 0, 1, 0, 0, 0, 0, 1};
const Rotation SixC = {1, -1, 0, 1, 0, 0, 0, 0, 1};
const Vector Zero = {0, 0, 0};
const Vector Quarter = {0.25, 0.25, 0.25};

struct HallCase {
    std::string Name;
    std::string Hall;
    // Counts centring and the centre too: (centring vectors + 1) × (2 if Centro) × the product of
    // (power + 1). "F 4D 2 3 -1D" gives 4 × (4 · 2 · 3 · 2) = 192.
    int Order;
    // Set by a leading minus alone; the inversion written as "-1D" is a generator with power 1 and
    // leaves this false.
    bool Centro;
    // One entry per generator, in the same sequence: the order of its rotation less one, so 3 for
    // a fourfold axis.
    std::vector<int> Powers;
    // The zero vector is left out, so a P lattice has an empty list.
    std::vector<Vector> Centring;
    std::vector<Generator> Generators;
};

void PrintTo(const HallCase& c, std::ostream* os) { *os << c.Name; }

// A bare 2 takes its axis from the rotation before it: a after 4, a-b after 3 or 6; ' and " name
// a-b and a+b outright. Translation letters add up, as in 4BD: (0, 1/2, 0) + (1/4, 1/4, 1/4) =
// (1/4, 3/4, 1/4). The shift (0 0 4) counts in twelfths, so v = (0, 0, 1/3).
const std::vector<HallCase> HallCases = {
    {"P1", "P 1", 1, false, {}, {}, {}},
    {"MinusP1", "-P 1", 2, true, {}, {}, {}},
    {"MinusP2YBC", "-P 2YBC", 4, true, {1}, {}, {{TwoB, {0, 0.5, 0.5}}}},
    {"R3", "R 3", 9, false, {2}, {{Third, 2 * Third, 2 * Third}, {2 * Third, Third, Third}}, {{ThreeC, Zero}}},
    {"F4D23Minus1D", "F 4D 2 3 -1D", 192, false, {3, 1, 2, 1},
     {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}},
     {{FourC, Quarter}, {TwoA, Zero}, {ThreeDiagonal, Zero}, {Inversion, Quarter}}},
    {"P3Star2", "P 3* 2", 6, false, {2, 1}, {}, {{ThreeDiagonal, Zero}, {TwoAMinusB, Zero}}},
    {"Row150TwoFoldAlongAPlusB", "P 3 2\"", 6, false, {2, 1}, {}, {{ThreeC, Zero}, {TwoAPlusB, Zero}}},
    {"Row177TwoFoldAlongAMinusB", "P 6 2", 12, false, {5, 1}, {}, {{SixC, Zero}, {TwoAMinusB, Zero}}},
    {"P42TwoFoldAlongA", "P 4 2", 8, false, {3, 1}, {}, {{FourC, Zero}, {TwoA, Zero}}},
    {"ApostropheAfterAxisC", "P 4 2'", 8, false, {3, 1}, {}, {{FourC, Zero}, {TwoAMinusB, Zero}}},
    {"MinusP223", "-P 2 2 3", 24, true, {1, 1, 2},
     {}, {{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, Zero}, {TwoA, Zero}, {ThreeDiagonal, Zero}}},
    // The change of basis moves the last generator only: V S V^-1 adds v - R v = (0, 0, 2/3).
    {"P312ChangeOfBasis", "P 31 2 (0 0 4)", 6, false, {2, 1}, {}, {{ThreeC, {0, 0, Third}}, {TwoAMinusB, {0, 0, 2 * Third}}}},
    {"ImproperScrewAndCentring", "-I 4BD 2C 3", 96, true, {3, 1, 2},
     {{0.5, 0.5, 0.5}},
     {{FourC, {0.25, 0.75, 0.25}}, {TwoA, {0, 0, 0.5}}, {ThreeDiagonal, Zero}}},
};

void ExpectSeitz(const SeitzMatrix& m, const Rotation& r, const Vector& t, const std::string& what)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), r[3 * i + j]) << what << " rotation (" << i << "," << j << ")";
        // Thirds are not exact in binary, hence a tolerance; the value is not reduced modulo 1, so
        // 4/3 would not pass for 1/3.
        EXPECT_NEAR(m(i, 3), t[i], 1e-15) << what << " translation " << i;
        EXPECT_EQ(m(3, i), 0.0) << what;
    }
    EXPECT_EQ(m(3, 3), 1.0) << what;
}

class HallSymbol : public testing::TestWithParam<HallCase> {};

TEST_P(HallSymbol, GivesItsGenerators)
{
    const HallCase& c = GetParam();
    const HallOperation op = HallConstructor::Process(c.Hall);
    EXPECT_EQ(op.Order, c.Order);
    EXPECT_EQ(op.Centro, c.Centro);
    EXPECT_EQ(std::vector<int>(op.Powers.begin(), op.Powers.end()), c.Powers);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(op.Translations.size(), c.Centring.size());
    for (std::size_t i = 0; i < c.Centring.size(); ++i) {
        ExpectSeitz(op.Translations[i], Identity, c.Centring[i], "centring " + std::to_string(i));
    }
    ASSERT_EQ(op.Seitz.size(), c.Generators.size());
    for (std::size_t i = 0; i < c.Generators.size(); ++i) {
        ExpectSeitz(op.Seitz[i], c.Generators[i].R, c.Generators[i].T, "generator " + std::to_string(i));
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name, so the Hall text itself
// cannot serve.
INSTANTIATE_TEST_SUITE_P(Symbols, HallSymbol, testing::ValuesIn(HallCases),
                         [](const testing::TestParamInfo<HallCase>& info) { return info.param.Name; });

struct BadSymbol {
    std::string Name;
    std::string Hall;
};

void PrintTo(const BadSymbol& c, std::ostream* os) { *os << c.Name; }

class HallSymbolOutsideGrammar : public testing::TestWithParam<BadSymbol> {};

TEST_P(HallSymbolOutsideGrammar, IsAProgrammingFault)
{
    EXPECT_THROW(HallConstructor::Process(GetParam().Hall), Dovrakel::Objects::NotImplementedException);
}

// Near neighbours of these are accepted above: "P 1" alone, "P 3* 2", and a 4 in first place.
INSTANTIATE_TEST_SUITE_P(Symbols, HallSymbolOutsideGrammar,
                         testing::Values(BadSymbol{"NoLatticeLetter", "Q 2"}, BadSymbol{"NotASymbol", "P21/C"},
                                         BadSymbol{"FourFoldWithoutAxisLater", "P 2 4"},
                                         BadSymbol{"NoFourFoldOnDiagonal", "P 4*"},
                                         BadSymbol{"ScrewOnDiagonal", "P 3*1"},
                                         BadSymbol{"RepeatedIdentity", "P 1 1"}),
                         [](const testing::TestParamInfo<BadSymbol>& info) { return info.param.Name; });

// "P 1" is valid but yields no generators, and a change of basis acts on the last one; the
// expected exception therefore differs from that for a text outside the grammar.
TEST(HallSymbolChangeOfBasis, WithoutGeneratorsIsAnIndexFault)
{
    EXPECT_THROW(HallConstructor::Process("P 1 (0 0 1)"), std::out_of_range);
}

}  // namespace
