// The full operator list built from a Hall symbol's generators, checked against spglib's
// operator sets for every table row, and the equivalent positions of a point.

#include "crystal/HallConstructor.h"
#include "crystal/SymmetryClosure.h"
#include "spacegroups/Symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Dovrakel::Crystallography;

// The array must have one slot per operator before the closure runs, since AllPositionsGeneration
// fills slots and throws when a centring product finds none.
OperatorArray Close(std::string_view hall)
{
    const HallOperation generators = HallConstructor::Process(hall);
    OperatorArray operators(generators.Order);
    SGMethods::AllPositionsGeneration(operators, generators);
    return operators;
}

// An operator as whole-number rotation entries and translation numerators over 12 in [0, 12).
using OperatorKey = std::array<int, 12>;

struct ReferenceRow {
    int Order = 0;
    bool Centro = false;
    std::vector<OperatorKey> Operators;  // sorted
};

std::map<int, ReferenceRow> ReadReference()
{
    const std::string path = std::string(DOVRAKEL_SOURCE_DIR) + "/tests/crystal/symmetry_operators_reference.txt";
    std::ifstream in(path);
    // Throwing here reports the path, where an unread file would otherwise show up as a mere count
    // mismatch in the caller.
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<int, ReferenceRow> rows;
    // This points at the row being filled. Later insertions into a std::map do not move its
    // elements, so the pointer stays valid while rows are added.
    ReferenceRow* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        if (line.starts_with("row ")) {
            std::string word, setting;
            // A row line alternates labels and values, and the labels are read into word and
            // dropped. The index has to be read first because it selects the map entry that
            // receives the order and the centro flag. The setting is read as one token, so it must
            // not contain blanks.
            int index = 0, number = 0, centro = 0;
            fields >> word >> index >> word >> number >> word >> setting >> word;
            current = &rows[index];
            fields >> current->Order >> word >> centro;
            current->Centro = centro == 1;
            continue;
        }
        OperatorKey key{};
        for (int& v : key) fields >> v;
        // Operator lines belong to the latest row line, so a row line has to come before the first
        // of them; until then current is null.
        current->Operators.push_back(key);
    }
    // With both sides sorted, comparing the vectors compares sets of operators, whatever order
    // either source lists them in.
    for (auto& [index, row] : rows) std::sort(row.Operators.begin(), row.Operators.end());
    return rows;
}

// Whole-number rotation and translation modulo 1, to 1e-9; fails the test for anything else.
OperatorKey KeyOf(const SeitzMatrix& m, const std::string& where)
{
    OperatorKey key{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entries 0 to 8 hold the rotation row by row, and 9 to 11 the translation.
            key[3 * i + j] = static_cast<int>(std::lround(m(i, j)));
            EXPECT_NEAR(m(i, j), key[3 * i + j], 1e-9) << where;
        }
        // Subtracting the floor brings a negative translation into the unit interval: -0.5 becomes
        // 0.5 and then 6 twelfths, while 1/3 becomes 4.
        const double twelfths = (m(i, 3) - std::floor(m(i, 3))) * 12.0;
        const long numerator = std::lround(twelfths);
        EXPECT_NEAR(twelfths, numerator, 1e-9 * 12) << where;
        // The remainder handles values just below a whole translation: -1e-15 has a fractional
        // part near 1, rounds to 12 twelfths, and becomes 0.
        key[9 + i] = static_cast<int>(numerator % 12);
    }
    return key;
}

TEST(SymmetryClosureOfTable, EveryRowGivesSpglibsOperatorSet)
{
    const std::map<int, ReferenceRow> reference = ReadReference();
    // Equal sizes come first; after that, at() in the loop throws if the file uses an index the
    // table does not have.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(Symbols::Count));
    for (const SpaceGroupInfo& row : Symbols::Table()) {
        const std::string where = "row " + std::to_string(row.Index) + " " + std::string(row.Key) + " \"" +
                                  std::string(row.Hall) + "\"";
        const ReferenceRow& expected = reference.at(row.Index);
        const HallOperation generators = HallConstructor::Process(row.Hall);
        EXPECT_EQ(generators.Order, expected.Order) << where;
        // The centre of symmetry is compared twice, once as the Hall symbol gives it and once as
        // the table row states it, so the two cannot drift apart.
        EXPECT_EQ(generators.Centro, expected.Centro) << where;
        EXPECT_EQ(row.Centro == 1, expected.Centro) << where;

        OperatorArray operators(generators.Order);
        SGMethods::AllPositionsGeneration(operators, generators);
        std::vector<OperatorKey> keys;
        for (std::size_t i = 0; i < operators.size(); ++i) {
            // The slots are optional values, and this must stop the test before the lines below
            // dereference an empty one.
            ASSERT_TRUE(operators[i].has_value()) << where << " slot " << i << " left empty";
            for (int t = 0; t < 3; ++t) {
                // The generation leaves translations between -1 and 1, both excluded, so negative
                // ones are allowed here. KeyOf reduces them for the comparison.
                EXPECT_LT(std::fabs((*operators[i])(t, 3)), 1.0) << where << " slot " << i;
            }
            keys.push_back(KeyOf(*operators[i], where));
        }
        // adjacent_find sees only neighbours, so duplicates are found just after sorting. The
        // comparison with the sorted reference needs the same order.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end())
            << where << ": two operators equal modulo lattice translations";
        EXPECT_EQ(keys, expected.Operators) << where;
    }
}

// R 3 on hexagonal axes: identity, the three-fold and its square, then each of these times
// the two centring translations, translations left in (-1, 1).
TEST(SymmetryClosureOrder, R3ListsPowersThenCentringProducts)
{
    const OperatorArray operators = Close("R 3");
    using Rows = std::array<double, 12>;  // rotation rows, then translation
    constexpr double t = 1.0 / 3.0;
    // These rows are compared slot by slot, unsorted, so they fix the order of generation as well
    // as the content. The sixth row is the three-fold applied to the centring (1/3, 2/3, 2/3): x =
    // -2/3, y = 1/3 - 2/3 = -1/3, z = 2/3. The negative values stay as they are, not reduced to
    // 1/3 and 2/3.
    const std::vector<Rows> expected = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
        {0, -1, 0, 1, -1, 0, 0, 0, 1, 0, 0, 0},
        {-1, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0},
        {1, 0, 0, 0, 1, 0, 0, 0, 1, t, 2 * t, 2 * t},
        {1, 0, 0, 0, 1, 0, 0, 0, 1, 2 * t, t, t},
        {0, -1, 0, 1, -1, 0, 0, 0, 1, -2 * t, -t, 2 * t},
        {0, -1, 0, 1, -1, 0, 0, 0, 1, -t, t, t},
        {-1, 1, 0, -1, 0, 0, 0, 0, 1, t, -t, 2 * t},
        {-1, 1, 0, -1, 0, 0, 0, 0, 1, -t, -2 * t, t},
    };
    ASSERT_EQ(operators.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_TRUE(operators[k]);
        for (int i = 0; i < 3; ++i) {
            // Rotation entries are whole numbers and compare exactly. Translations come from sums
            // of thirds and need a tolerance.
            for (int j = 0; j < 3; ++j) EXPECT_EQ((*operators[k])(i, j), expected[k][3 * i + j]) << "operator " << k;
            EXPECT_NEAR((*operators[k])(i, 3), expected[k][9 + i], 1e-15) << "operator " << k;
        }
    }
}

TEST(SymmetryClosureOrder, LastOperatorOfP21cIsTheInvertedScrew)
{
    const OperatorArray operators = Close("-P 2YBC");
    ASSERT_EQ(operators.size(), 4u);
    const SeitzMatrix& last = *operators.back();
    // The two-fold about b has the diagonal (-1, 1, -1) and the translation (0, 1/2, 1/2).
    // Inverting it negates both, which gives this diagonal and (0, -1/2, -1/2).
    const Eigen::Matrix3d mirrorB = Eigen::Vector3d(1, -1, 1).asDiagonal();
    const Eigen::Matrix3d rotation = last.topLeftCorner<3, 3>();
    const Eigen::Vector3d translation = last.topRightCorner<3, 1>();
    EXPECT_TRUE(rotation == mirrorB) << last;
    // Exact equality works because halves have exact binary forms. It also shows that the
    // translation is not reduced to +1/2.
    EXPECT_TRUE(translation == Eigen::Vector3d(0, -0.5, -0.5)) << last;
}

TEST(SymmetryClosureFault, CentringCandidateWithoutSlotThrows)
{
    // The order of "C 2" is 4; an array one short leaves no slot for the last centring product.
    const HallOperation generators = HallConstructor::Process("C 2");
    OperatorArray operators(generators.Order - 1);
    EXPECT_THROW(SGMethods::AllPositionsGeneration(operators, generators), std::logic_error);
}

struct PositionCase {
    std::string Name;
    std::string Hall;  // empty: no operator array
    std::array<double, 3> Point;
    std::vector<std::array<double, 3>> Expected;  // empty: only the count is checked
    // The count is checked for each case, including those that list no positions.
    std::size_t Count;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.Name; }

// The general P21c point shows the reduction: the inverted screw takes (0.1, 0.2, 0.3) to (0.1,
// -0.7, -0.2), which becomes (0.1, 0.3, 0.8). At the origin the four operators give two distinct
// points, each twice, so the count is 2.
const std::vector<PositionCase> PositionCases = {
    {"P1", "P 1", {0.3, 0.2, 0.1}, {{0.3, 0.2, 0.1}}, 1},
    {"MinusP1AtOrigin", "-P 1", {0, 0, 0}, {{0, 0, 0}}, 1},
    {"MinusP1General", "-P 1", {0.1, 0.2, 0.3}, {{0.1, 0.2, 0.3}, {0.9, 0.8, 0.7}}, 2},
    {"P21cGeneral", "-P 2YBC", {0.1, 0.2, 0.3},
     {{0.1, 0.2, 0.3}, {0.9, 0.7, 0.2}, {0.9, 0.8, 0.7}, {0.1, 0.3, 0.8}}, 4},
    {"P21cAtOrigin", "-P 2YBC", {0, 0, 0}, {{0, 0, 0}, {0, 0.5, 0.5}}, 2},
    {"Fd3mSite8a", "F 4D 2 3 -1D", {0.125, 0.125, 0.125}, {}, 16},
    {"Fd3mAtOrigin", "F 4D 2 3 -1D", {0, 0, 0}, {}, 8},
    // -1e-13 after the inversion becomes 0, not 1 - 1e-13.
    {"TinyNegativeImageIsZero", "-P 1", {1e-13, 0.5, 0.25}, {{0, 0.5, 0.25}, {0, 0.5, 0.75}}, 2},
    {"NoOperatorsKeepsThePoint", "", {1.2, -0.1, 0.5}, {{1.2, -0.1, 0.5}}, 1},
};

class EquivalentPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(EquivalentPositions, AreDistinctAndInOperatorOrder)
{
    const PositionCase& c = GetParam();
    const OperatorArray operators = c.Hall.empty() ? OperatorArray() : Close(c.Hall);
    std::vector<Position> positions = {Position(9, 9, 9, 1)};  // stale entry, must be cleared
    // An empty Hall text passes a null pointer instead of an operator array. The point then comes
    // back alone and unreduced, as the case with 1.2 and -0.1 expects.
    SGMethods::CalculeAtomsPositions(c.Hall.empty() ? nullptr : &operators, c.Point[0], c.Point[1], c.Point[2],
                                     positions);
    ASSERT_EQ(positions.size(), c.Count);
    // The positions are compared by index, so the order of the operators decides the expected
    // order.
    for (std::size_t k = 0; k < c.Expected.size(); ++k) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(positions[k][i], c.Expected[k][i], 1e-14) << "position " << k;
    }
    for (const Position& p : positions) {
        // The fourth component is the homogeneous 1 that lets a Seitz matrix add its translation;
        // it has to survive the rounding.
        EXPECT_EQ(p[3], 1.0);
        // Without operators nothing is reduced, so the unit interval holds only for the cases with
        // a Hall symbol.
        if (!c.Hall.empty()) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(p[i], 0.0);
                EXPECT_LT(p[i], 1.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Points, EquivalentPositions, testing::ValuesIn(PositionCases),
                         [](const testing::TestParamInfo<PositionCase>& info) { return info.param.Name; });

struct RoundCase {
    std::string Name;
    double Value;
    double Expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.Name; }

class RoundedCoordinate : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundedCoordinate, LandsInTheUnitInterval)
{
    Position p(GetParam().Value, 0.5, 0.5, 1.0);
    // The position is changed in place. The case value sits in the first coordinate, and that is
    // the one checked.
    SGMethods::RoundPosition(p);
    EXPECT_EQ(p[0], GetParam().Expected);
}

// Three inputs lie 1e-13 from a whole number, on either side, and must give exactly 0, not 1e-13
// or 1 - 1e-13. The value -1.25 must give 0.75, so dropping the whole part, which leaves -0.25, is
// not enough for negative input.
INSTANTIATE_TEST_SUITE_P(Values, RoundedCoordinate,
                         testing::Values(RoundCase{"MinusQuarter", -0.25, 0.75}, RoundCase{"JustAboveOne", 1.0000000000001, 0.0},
                                         RoundCase{"JustAboveMinusOne", -0.9999999999999, 0.0},
                                         RoundCase{"TinyNegative", -1e-13, 0.0}, RoundCase{"OneAndAQuarter", 1.25, 0.25},
                                         RoundCase{"MinusOneAndAQuarter", -1.25, 0.75}, RoundCase{"Inside", 0.3, 0.3}),
                         [](const testing::TestParamInfo<RoundCase>& info) { return info.param.Name; });

}  // namespace
