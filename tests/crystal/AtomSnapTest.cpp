// An atom typed beside a special position (within 0.01 angstrom) is moved onto it: the site of
// highest symmetry within reach, named on the terminal with the length of the move. Farther
// off it stays where it is written, and a refinable coordinate is never moved or fixed.

#include "AtomFixture.h"

#include <array>

namespace AtomTest {
namespace {

struct SnapCase {
    const char* Name;
    const char* SpaceGroup;
    std::array<double, 6> Cell;
    const char* Script;
    int Multiplicity;
    char Letter;
    const char* Terminal;  // the line that tells of the move; empty when the atom stays
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.Name; }

class AtomSnap : public AtomFixture, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(AtomSnap, MovesOntoTheSiteWithinReach)
{
    const SnapCase& c = GetParam();
    SetSpaceGroup(c.SpaceGroup);
    SetCell(c.Cell[0], c.Cell[1], c.Cell[2], c.Cell[3], c.Cell[4], c.Cell[5]);
    Build(c.Script);
    PreCalcule();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const AtomBase& atom = Atom(0);
    ASSERT_NE(atom.WyckoffSite, nullptr);
    EXPECT_EQ(atom.WyckoffSite->Multiplicity, c.Multiplicity);
    EXPECT_EQ(static_cast<char>(atom.WyckoffSite->Letter), c.Letter);
    EXPECT_EQ(atom.Positions.size(), static_cast<std::size_t>(c.Multiplicity));
    const std::string terminal = pools.get_TerminalText();
    if (*c.Terminal == '\0')
        EXPECT_EQ(terminal.find("onto Wyckoff position"), std::string::npos) << terminal;
    else
        EXPECT_NE(terminal.find(c.Terminal), std::string::npos) << terminal;

    // Told once: a second pass with the same values moves it again without a word.
    const std::size_t told = terminal.size();
    ClearFlags();
    PreCalcule();
    EXPECT_EQ(pools.get_TerminalText().size(), told);
    EXPECT_FALSE(Atom(0).PositionsChanged);
}

constexpr std::array<double, 6> Corundum = {4.7589, 4.7589, 12.991, 90, 90, 120};
constexpr std::array<double, 6> Cube = {4.0, 4.0, 4.0, 90, 90, 90};

INSTANTIATE_TEST_SUITE_P(
    Table, AtomSnap,
    ::testing::Values(
        SnapCase{"HairOffTheAxis", "167:H", Corundum, "CELL\n    AL \"Al1\" 1e-8 0 0.35216 1 0.003\n", 12, 'c',
                 "Atom \"Al1\" (line 2) moved by 4.8E-08 \u00C5 onto Wyckoff position 12c"},
        SnapCase{"ThousandthOffTheAxis", "167:H", Corundum, "CELL\n    AL \"Al1\" 0.001 0 0.35216 1 0.003\n", 12,
                 'c', "Atom \"Al1\" (line 2) moved by 0.0048 \u00C5 onto Wyckoff position 12c"},
        SnapCase{"TenthOfAnAngstromStaysGeneral", "167:H", Corundum, "CELL\n    AL \"Al1\" 0.02 0 0.35216 1 0.003\n",
                 36, 'f', ""},
        SnapCase{"BesideTheMirrorPlaneOfOxygen", "167:H", Corundum, "CELL\n    O 0.30624 0 0.2500001 1 0.0035\n", 18,
                 'e', "Atom O (line 2) moved by 1.3E-06 \u00C5 onto Wyckoff position 18e"},
        SnapCase{"RefinableFreeCoordinateStillMoves", "167:H", Corundum,
                 "az = @0.35216\nCELL\n    AL \"Al1\" 1e-8 0 az 1 0.003\n", 12, 'c',
                 "Atom \"Al1\" (line 3) moved by 4.8E-08 \u00C5 onto Wyckoff position 12c"},
        SnapCase{"RefinableCoordinateIsNeverMoved", "167:H", Corundum,
                 "ax = @1e-8\nCELL\n    AL \"Al1\" ax 0 0.35216 1 0.003\n", 36, 'f', ""},
        SnapCase{"RefinableCoordinateIsNeverFixed", "167:H", Corundum,
                 "ay = @0\nCELL\n    AL \"Al1\" 1e-8 ay 0.35216 1 0.003\n", 36, 'f', ""},
        // Typed thirds count as thirds: (1/3, 2/3, 1/2) is (y, -y, 1/2), a point of 12j (1/2, y, y).
        SnapCase{"CubicTruncatedThirdsOnASite", "221", Cube, "CELL\n    FE 0.3333 0.6667 0.5 1 0.01\n", 12, 'j', ""},
        SnapCase{"CubicTruncatedThirdsBesideASite", "221", Cube, "CELL\n    FE 0.3333 0.6667 0.4999 1 0.01\n", 12,
                 'j', "Atom FE (line 2) moved by 0.0004 \u00C5 onto Wyckoff position 12j"},
        // Within reach of 1a (0.0049) and of 6e (0.0028): the more symmetric one.
        SnapCase{"NearTwoSpecialPositions", "221", Cube, "CELL\n    FE 0.001 0.0005 0.0005 1 0.01\n", 1, 'a',
                 "Atom FE (line 2) moved by 0.0049 \u00C5 onto Wyckoff position 1a"},
        // 1a is 0.012 away; 6e (0.0028), 8g (0.0082) and 24m (0.0071) are within reach.
        SnapCase{"OutOfReachOfTheMostSymmetric", "221", Cube, "CELL\n    FE 0.003 0.0005 0.0005 1 0.01\n", 6, 'e',
                 "Atom FE (line 2) moved by 0.0028 \u00C5 onto Wyckoff position 6e"}),
    [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace AtomTest
