// Laue families of the lattice systems: the listed cases, and every family of
// a small index cube against the point-group operators and multiplicities of
// cctbx.
#include "LatticeFixture.h"

namespace LatticeTest {
namespace {

// One triple with its expected family. Size and First are compared in every case, so they have to
// be filled in even when the whole list is given.
struct FamilyCase {
    const char* Name;
    LatticeSystem System;
    // Takes either a LaueClass or a default-constructed code that names no class.
    LaueCode Laue;
    std::uint8_t AxisChoice;
    HKLTriple Hkl;
    FamilyList Expected;  // the whole list, or empty to check only size and first
    std::size_t Size;
    HKLTriple First;
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.Name; }

class LaueFamilyTest : public LatticeFixture, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(LaueFamilyTest, FamilyOfTheTriple)
{
    const FamilyCase& test = GetParam();
    // No parameter nodes are added and nothing is evaluated: the family follows from the system,
    // the Laue code and the axis choice, not from the cell's dimensions.
    auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(test.System), pools, 3, test.AxisChoice);
    const FamilyList family = lattice->LaueMultiplicity(test.Laue, test.Hkl[0], test.Hkl[1], test.Hkl[2]);
    if (!test.Expected.empty()) {
        EXPECT_EQ(family, test.Expected);
    }
    // Fatal, so that front() below is not called on an empty list.
    ASSERT_EQ(family.size(), test.Size);
    EXPECT_EQ(family.front(), test.First);
}

constexpr auto M3m = LaueClass::MMinus3M;
// Stands for no stated class, in which case the system decides. Cubic and hexagonal lattices then
// give the families of their highest class, 24 and 12 for (1 2 3), but a rhombohedral one gives 3,
// as for -3, and not the 6 of -3m.
const LaueCode None;

// A family holds one triple of each Friedel pair, so a general cubic m-3m triple has 24 entries
// for a multiplicity of 48. The lists are in descending order, hence (3 2 1) first for (1 2 3).
// Hexagonal triples permute h, k and -(h+k): from (1 2 3) come the pairs 1 2, 2 -3 and -3 1. For
// -3m the axis choice selects the setting, and 0 pairs (1 2 3) with (2 1 -3) where 11 pairs it
// with (2 1 3).
INSTANTIATE_TEST_SUITE_P(
    Listed, LaueFamilyTest,
    ::testing::Values(
        FamilyCase{"CubicM3m100", LatticeSystem::Cubic, M3m, 0, {1, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, {1, 0, 0}},
        FamilyCase{"CubicM3m111", LatticeSystem::Cubic, M3m, 0, {1, 1, 1},
                   {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}}, 4, {1, 1, 1}},
        FamilyCase{"CubicM3m123", LatticeSystem::Cubic, M3m, 0, {1, 2, 3}, {}, 24, {3, 2, 1}},
        FamilyCase{"CubicNone123", LatticeSystem::Cubic, None, 0, {1, 2, 3}, {}, 24, {3, 2, 1}},
        FamilyCase{"CubicM3_123", LatticeSystem::Cubic, LaueClass::MMinus3, 0, {1, 2, 3}, {}, 12, {3, 1, 2}},
        FamilyCase{"Hexagonal6mmm100", LatticeSystem::Hexagonal, LaueClass::SixMmm, 0, {1, 0, 0},
                   {{1, 0, 0}, {0, -1, 0}, {-1, 1, 0}}, 3, {1, 0, 0}},
        FamilyCase{"Hexagonal6mmm001", LatticeSystem::Hexagonal, LaueClass::SixMmm, 0, {0, 0, 1}, {{0, 0, 1}}, 1,
                   {0, 0, 1}},
        FamilyCase{"Hexagonal3_001", LatticeSystem::Hexagonal, LaueClass::Minus3, 0, {0, 0, 1}, {{0, 0, 1}}, 1,
                   {0, 0, 1}},
        FamilyCase{"Hexagonal3m1_123", LatticeSystem::Hexagonal, LaueClass::Minus3M, 0, {1, 2, 3},
                   {{2, 1, -3}, {2, -3, 3}, {1, 2, 3}, {1, -3, -3}, {-3, 2, -3}, {-3, 1, 3}}, 6, {2, 1, -3}},
        FamilyCase{"Hexagonal31m_123", LatticeSystem::Hexagonal, LaueClass::Minus3M, 11, {1, 2, 3},
                   {{2, 1, 3}, {2, -3, 3}, {1, 2, 3}, {1, -3, 3}, {-3, 2, 3}, {-3, 1, 3}}, 6, {2, 1, 3}},
        FamilyCase{"Hexagonal3_123", LatticeSystem::Hexagonal, LaueClass::Minus3, 0, {1, 2, 3}, {}, 3, {2, -3, 3}},
        FamilyCase{"Hexagonal6m_123", LatticeSystem::Hexagonal, LaueClass::SixM, 0, {1, 2, 3},
                   {{3, -1, 3}, {2, -3, 3}, {1, 2, 3}, {-1, -2, 3}, {-2, 3, 3}, {-3, 1, 3}}, 6, {3, -1, 3}},
        FamilyCase{"HexagonalNone123", LatticeSystem::Hexagonal, None, 0, {1, 2, 3}, {}, 12, {3, -1, 3}},
        FamilyCase{"Tetragonal4m100", LatticeSystem::Tetragonal, LaueClass::FourM, 0, {1, 0, 0},
                   {{1, 0, 0}, {0, 1, 0}}, 2, {1, 0, 0}},
        FamilyCase{"Tetragonal4m120", LatticeSystem::Tetragonal, LaueClass::FourM, 0, {1, 2, 0},
                   {{1, 2, 0}, {-2, 1, 0}}, 2, {1, 2, 0}},
        FamilyCase{"Tetragonal4mmm120", LatticeSystem::Tetragonal, LaueClass::FourMmm, 0, {1, 2, 0}, {}, 4, {2, 1, 0}},
        FamilyCase{"RhombohedralNone123", LatticeSystem::Rhombohedral, None, 2, {1, 2, 3}, {}, 3, {3, 1, 2}},
        FamilyCase{"Rhombohedral3_123", LatticeSystem::Rhombohedral, LaueClass::Minus3, 2, {1, 2, 3}, {}, 3, {3, 1, 2}},
        FamilyCase{"Rhombohedral3m123", LatticeSystem::Rhombohedral, LaueClass::Minus3M, 2, {1, 2, 3}, {}, 6,
                   {3, 2, 1}},
        FamilyCase{"Rhombohedral111", LatticeSystem::Rhombohedral, LaueClass::Minus3M, 2, {1, 1, 1}, {{1, 1, 1}}, 1,
                   {1, 1, 1}},
        FamilyCase{"MonoclinicB102", LatticeSystem::Monoclinic, None, 0, {1, 0, 2}, {{1, 0, 2}}, 1, {1, 0, 2}},
        FamilyCase{"MonoclinicB030", LatticeSystem::Monoclinic, None, 0, {0, 3, 0}, {{0, 3, 0}}, 1, {0, 3, 0}},
        FamilyCase{"MonoclinicB123", LatticeSystem::Monoclinic, None, 0, {1, 2, 3}, {{1, 2, 3}, {-1, 2, -3}}, 2,
                   {1, 2, 3}},
        FamilyCase{"MonoclinicC123", LatticeSystem::Monoclinic, None, 1, {1, 2, 3}, {{1, 2, 3}, {-1, -2, 3}}, 2,
                   {1, 2, 3}},
        FamilyCase{"Orthorhombic120", LatticeSystem::Orthorhombic, None, 0, {1, 2, 0}, {{1, 2, 0}, {1, -2, 0}}, 2,
                   {1, 2, 0}},
        FamilyCase{"TriclinicM100", LatticeSystem::Triclinic, None, 0, {-1, 0, 0}, {{-1, 0, 0}}, 1, {-1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The reduction works in place, keeps the order of the survivors and drops plain repeats as well
// as opposites. It does not prefer a sign: (0 0 -2) survives because it comes before (0 0 2). A
// caller that wants a particular member of a pair must therefore place it first.
TEST_F(LatticeFixture, FriedelReductionKeepsTheFirstOfEachPair)
{
    FamilyList axes{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    LatticeBase::VerifyAfterLaueMultiplicity(axes);
    EXPECT_EQ(axes, (FamilyList{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    FamilyList repeated{{0, 0, -2}, {1, 2, 3}, {0, 0, -2}, {0, 0, 2}, {-1, -2, -3}, {3, 2, 1}};
    LatticeBase::VerifyAfterLaueMultiplicity(repeated);
    EXPECT_EQ(repeated, (FamilyList{{0, 0, -2}, {1, 2, 3}, {3, 2, 1}}));
}

// Every family of a non-zero triple of [-3, 3]^3 equals, up to Friedel, the
// triple's images under the group's operators, and twice its length is the
// group's multiplicity.
TEST_F(LatticeFixture, FamiliesMatchTheOperatorsOfTheReferenceGroups)
{
    const auto groups = ReadLaueGroups();
    // The loop below would pass without checking anything if the table were empty, so the number
    // of groups is fixed.
    ASSERT_EQ(groups.size(), 16u);
    for (const LaueGroup& group : groups) {
        SCOPED_TRACE(group.Symbol);
        auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(group.System), pools, 3, group.AxisChoice);
        // The cube has 7³ = 343 triples, and the zero triple is left out. The check also keeps the
        // index below within the list.
        ASSERT_EQ(group.Multiplicities.size(), 342u);
        // Advances once for each non-zero triple, so the loops must run with h slowest and l
        // fastest, the order of the table. Another nesting would pair triples with the wrong
        // multiplicities.
        std::size_t index = 0;
        for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
                for (int l = -3; l <= 3; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const FamilyList family = lattice->LaueMultiplicity(group.Laue, h, k, l);
                    // The family has one triple of each pair while Images returns both, so the
                    // opposites are added before the sets are compared. Which of the two the
                    // family chose does not matter here.
                    std::set<HKLTriple> withMates;
                    for (const HKLTriple& t : family) {
                        withMates.insert(t);
                        withMates.insert(Opposite(t));
                    }
                    const HKLTriple t{h, k, l};
                    EXPECT_EQ(withMates, Images(group, t)) << TripleText(t);
                    // The set comparison above cannot see a triple listed twice or next to its own
                    // opposite; the length of the list can. A family of 24 must match a
                    // multiplicity of 48.
                    EXPECT_EQ(2 * static_cast<int>(family.size()), group.Multiplicities[index++]) << TripleText(t);
                    // Greater-than on the triples compares h first, then k, then l, so a family
                    // has to be in descending order. The listed cases rely on this for their first
                    // element.
                    EXPECT_TRUE(std::is_sorted(family.begin(), family.end(), std::greater<>())) << TripleText(t);
                }
    }
}

}  // namespace
}  // namespace LatticeTest
