// The CELL object: what its first parameter sets up (lattice, operators, Laue class), when it
// is set up again, the parameter-count and limit checks, the children it takes and trims, and
// the REFLECTIONHKL objects it holds.

#include "CellFixture.h"

#include <ostream>

#include "crystal/CrystalVocabulary.h"
#include "language/objects/ProgrammingFaults.h"

namespace CellTest {
namespace {

// Runs short CELL scripts through the shared fixture and compares the resulting cell object and
// error list with expected values. BuildCell processes a script and PreCalcule then evaluates it,
// so a test that stops after BuildCell shows which errors belong to processing. The cell stays in
// place between BuildCell calls within a test, and several tests build twice to see which objects
// survive. An expected error is a row of script line, error number, reporting object and message.
struct SetUpCase {
    const char* Name;
    const char* Script;
    const char* Lattice;       // class name; empty for none
    int Operators;             // -1 for none
    const char* Laue;          // empty for none
    // Compared for monoclinic lattices alone; the other rows carry 0 as a filler.
    std::uint8_t AxisChoice;
    std::vector<ErrorRow> Errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second Test base.
class CellSetUp : public CellFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(CellSetUp, GivesLatticeOperatorsAndLaueClass)
{
    const SetUpCase& c = GetParam();
    BuildCell(c.Script);
    EXPECT_EQ(Errors(), c.Errors);
    EXPECT_EQ(cell->Lattice ? std::string(cell->Lattice->ClassName()) : std::string(), c.Lattice);
    // A missing list becomes -1, so it can't be mistaken for a list with no operators, which would
    // give 0.
    EXPECT_EQ(cell->Operators ? static_cast<int>(cell->Operators->size()) : -1, c.Operators);
    const std::string laue =
        cell->Laue ? std::string(Dovrakel::Crystallography::SGMethods::GetLaueString(*cell->Laue).value_or("?")) : "";
    EXPECT_EQ(laue, c.Laue);
    if (cell->Lattice && std::string(c.Lattice) == "Monoclinic") {
        EXPECT_EQ(cell->Lattice->axisChoice, c.AxisChoice);
    }
}

// The operator count includes the centring translations: F M -3 M has 48 point operations times 4
// translations, hence 192. A lattice word or a Laue symbol gives a lattice but no operators, hence
// -1. With too many parameters the error is recorded and the lattice, operators and Laue class are
// still set up.
INSTANTIATE_TEST_SUITE_P(
    Symbols, CellSetUp,
    ::testing::Values(
        SetUpCase{"FaceCentredCubicGroup", "CELL \"F M -3 M\" 5.43\n", "Cubic", 192, "m-3m", 0, {}},
        // The word CUBIC finds the row of P 2 3.
        SetUpCase{"CubicWord", "CELL \"CUBIC\" 4.0\n", "Cubic", 12, "m-3", 0, {}},
        SetUpCase{"RhombohedralWord", "CELL \"RHOMBOHEDRAL\" 5.0 60\n", "Rhombohedral", -1, "", 0, {}},
        SetUpCase{"LaueSymbol", "CELL \"m-3m\" 4.0\n", "Cubic", -1, "m-3m", 0, {}},
        SetUpCase{"MonoclinicLaueSymbol", "CELL \"2/m\" 5 6 7 100\n", "Monoclinic", -1, "2/m", 0, {}},
        SetUpCase{"MonoclinicUniqueC", "CELL \"P 1 1 21/B\" 5 6 7 100\n", "Monoclinic", 4, "2/m", 1, {}},
        SetUpCase{"Unrecognized", "CELL \"XYZ\" 4.0\n", "", -1, "", 0,
                  {{1, 2410, "CELL", "The SpaceGroup or Lattice system is not recognized: XYZ"}}},
        SetUpCase{"TooManyParameters", "CELL \"F M -3 M\" 5.43 5.43 5.43\n", "Cubic", 192, "m-3m", 0,
                  {{1, 1132, "CELL", "The Cubic lattice system must have 1 decimal parameter(s)"}}}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.Name); });

TEST_F(CellFixture, AnUnchangedSpaceGroupIsNotSetUpAgain)
{
    BuildCell("CELL \"F M -3 M\" 5.43\n");
    const LatticeBase* lattice = cell->Lattice.get();
    cell->SpaceGroupChanged = false;  // as the pre-calculation leaves it
    BuildCell("CELL \"F M -3 M\" 5.43\n");
    // The flag was cleared by hand above, so a second set-up would show both as another lattice
    // object and as a raised flag.
    EXPECT_EQ(cell->Lattice.get(), lattice);
    EXPECT_FALSE(cell->SpaceGroupChanged);

    // A new symbol is.
    BuildCell("CELL \"F D -3 M:1\" 5.43\n");
    EXPECT_NE(cell->Lattice.get(), lattice);
    EXPECT_TRUE(cell->SpaceGroupChanged);
}

// Unlike F M -3 M in the test above, P 1, the first row of the symbol table, is set up again
// although the script hasn't changed. Code that relies on SpaceGroupChanged has to expect it to be
// raised on each pass for this group.
TEST_F(CellFixture, TheFirstRowIsSetUpOnEveryPass)
{
    BuildCell("CELL \"P 1\" 5 6 7 80 90 100\n");
    const LatticeBase* lattice = cell->Lattice.get();
    cell->SpaceGroupChanged = false;
    BuildCell("CELL \"P 1\" 5 6 7 80 90 100\n");
    EXPECT_NE(cell->Lattice.get(), lattice);
    EXPECT_TRUE(cell->SpaceGroupChanged);
}

// Both texts name a Laue class and not a space group, so a comparison of space groups alone would
// see no change and leave the cubic lattice in place.
TEST_F(CellFixture, AnotherLaueSymbolGivesItsOwnLattice)
{
    BuildCell("CELL \"m-3m\" 4.0\n");
    BuildCell("CELL \"4/mmm\" 4.0 5.0\n");
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(cell->Lattice->ClassName(), "Tetragonal");
    EXPECT_EQ(Dovrakel::Crystallography::SGMethods::GetLaueString(*cell->Laue), "4/mmm");
}

TEST_F(CellFixture, AtomsOfALatticeWordGetNoSites)
{
    BuildCell("CELL \"RHOMBOHEDRAL\" 5.0 60\n    FE 0.1 0.2 0.3 1 0.01\n");
    ASSERT_TRUE(Errors().empty());
    // The optional is filled but its list is empty: a lattice word brings no operators from which
    // sites could come, and that is still a finished result, not an unset one.
    ASSERT_TRUE(Atom(0).WyckoffInfos.has_value());
    EXPECT_TRUE(Atom(0).WyckoffInfos->empty());
}

struct LimitCase {
    const char* Name;
    const char* Script;
    std::vector<ErrorRow> Errors;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Name; }

class CellLimits : public CellFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CellLimits, AreCheckedWhenEvaluated)
{
    BuildCell(GetParam().Script);
    // Values outside the limits pass processing without an error; they are reported when
    // PreCalcule evaluates them.
    ASSERT_TRUE(Errors().empty());
    PreCalcule();
    EXPECT_EQ(Errors(), GetParam().Errors);
}

// The position in a message counts the symbol as the first parameter, so the angle after three
// lengths is the 5th and a single length is the 2nd. A zero is reported twice, first by CELL and
// then by the lattice, while 180 breaks only the upper limit of CELL. Both limits are exclusive,
// which is why 179.9 passes.
INSTANTIATE_TEST_SUITE_P(
    Values, CellLimits,
    ::testing::Values(
        LimitCase{"ZeroAngle", "CELL \"P 1 21/C 1\" 5 6 7 0\n",
                  {{1, 2220, "CELL", "Decimal parameter [5th] of CELL must be more than 0 (excluding): Current 0"},
                   {1, 2220, "Monoclinic", "Parameters of cell can't be be zero or negative: 0"}}},
        LimitCase{"StraightAngle", "CELL \"P 1 21/C 1\" 5 6 7 180\n",
                  {{1, 2220, "CELL", "Decimal parameter [5th] of CELL must be less than 180 (excluding): Current 180"}}},
        LimitCase{"AlmostStraightAngle", "CELL \"P 1 21/C 1\" 5 6 7 179.9\n", {}},
        LimitCase{"ZeroLength", "CELL \"F M -3 M\" 0\n",
                  {{1, 2220, "CELL", "Decimal parameter [2nd] of CELL must be more than 0 (excluding): Current 0"},
                   {1, 2220, "Cubic", "Parameters of cell can't be be zero or negative: 0"}}},
        LimitCase{"ZBelowOne", "CELL \"F M -3 M\" 5\n    Z 0\n",
                  {{2, 2220, "Z", "Integer of property Z must be more than 1(including): Current 0"}}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.Name); });

TEST_F(CellFixture, ARerunTrimsTheChildrenItNoLongerDeclares)
{
    const std::string four = "CELL \"F M -3 M\" 5.43\n    NA 0 0 0 1 0.01\n    CL 0.5 0.5 0.5 1 0.01\n"
                             "    NA 0.25 0.25 0.25 1 0.01\n    CL 0.1 0.1 0.1 1 0.01\n";
    BuildCell(four + "    REFLECTIONHKL [1 1 1] 1\n    REFLECTIONHKL [2 0 0] 1\n");
    ASSERT_TRUE(Errors().empty());
    PreCalcule();
    ASSERT_EQ(cell->Atoms->size(), 4u);
    // Holding the shared pointer keeps the object alive, so the equality below can't come from a
    // new object placed at the same address.
    const std::shared_ptr<ReflectionHKLUser> kept = cell->UserReflections->Get(0);

    // The rerun declares the first two of four atoms and the first of two reflections. The surplus
    // is cut off, the remaining reflection is the same object as before, and the removal is
    // flagged.
    BuildCell("CELL \"F M -3 M\" 5.43\n    NA 0 0 0 1 0.01\n    CL 0.5 0.5 0.5 1 0.01\n    REFLECTIONHKL [1 1 1] 1\n");
    EXPECT_EQ(cell->Atoms->size(), 2u);
    EXPECT_EQ(cell->UserReflections->Count(), 1);
    EXPECT_EQ(cell->UserReflections->Get(0), kept);
    EXPECT_TRUE(cell->UserReflectionsRemoved);

    BuildCell("CELL \"F M -3 M\" 5.43\n");
    // With no atom left the optional itself is reset, so readers have to test it before they ask
    // for a size.
    EXPECT_FALSE(cell->Atoms.has_value());
    EXPECT_EQ(cell->Reflections->Count(), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CellFixture, AChildThatIsNoAtomNorReflectionIsReported)
{
    BuildCell("CELL \"F M -3 M\" 5.43\n    NOTANATOM 1 2 3\n");
    ASSERT_EQ(Errors().size(), 1u);
    // The second element of an error row is its number; the wording of the message is left open
    // here.
    EXPECT_EQ(std::get<1>(Errors()[0]), 1110);
}

TEST_F(CellFixture, GetAtomsGivesSpeciesAndAtomicNumbers)
{
    BuildCell("CELL \"F M -3 M\" 5.64\n    NA1+ 0 0 0 1 0.01\n    CL1- 0.5 0.5 0.5 1 0.01\n");
    const auto atoms = cell->GetAtoms();
    ASSERT_TRUE(atoms.has_value());
    // The species keeps its charge while the atomic number ignores it, so NA1+ gives 11, and the
    // pairs follow script order. The extra parentheses are needed because the preprocessor would
    // split the macro argument at the commas inside the braces.
    EXPECT_EQ(std::vector(atoms->begin(), atoms->end()),
              (std::vector<std::pair<std::string, std::int16_t>>{{"NA1+", 11}, {"CL1-", 17}}));
}

// ---- REFLECTIONHKL ----

struct UserReflectionCase {
    const char* Name;
    const char* Block;  // the REFLECTIONHKL line and its block, under a cubic CELL without atoms
    // False stops after processing, which shows whether an error is raised there or later.
    bool PreCalculate;
    std::vector<ErrorRow> Errors;
};

void PrintTo(const UserReflectionCase& c, std::ostream* os) { *os << c.Name; }

class UserReflectionChecks : public CellFixture, public ::testing::WithParamInterface<UserReflectionCase> {};

TEST_P(UserReflectionChecks, RecordTheirErrors)
{
    BuildCell(std::string("CELL \"F M -3 M\" 5.43\n") + GetParam().Block);
    // Evaluation is skipped once processing has reported something, so the expected rows then hold
    // processing errors alone.
    if (GetParam().PreCalculate && Errors().empty()) PreCalcule();
    EXPECT_EQ(Errors(), GetParam().Errors);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UserReflectionChecks,
    ::testing::Values(
        UserReflectionCase{"Plain", "    REFLECTIONHKL [1 1 0] 2.5\n", true, {}},
        UserReflectionCase{"ZeroIndicesAtPreCalculation", "    REFLECTIONHKL [0 0 0] 1\n", true,
                           {{2, 2500, "REFLECTIONHKL", "HKL can't be [0 0 0]"}}},
        UserReflectionCase{"ZeroIndicesPassProcessing", "    REFLECTIONHKL [0 0 0] 1\n", false, {}},
        UserReflectionCase{"TwoIndices", "    REFLECTIONHKL [1 1] 1\n", false,
                           {{2, 2310, "REFLECTIONHKL", "Parameter number 0 must be array of length 3"}}},
        UserReflectionCase{"NegativeIntensity", "    REFLECTIONHKL [1 1 0] -1\n", true,
                           {{2, 2220, "REFLECTIONHKL",
                             "Decimal parameter [2nd] of REFLECTIONHKL must be more than 0 (including): Current -1"}}},
        UserReflectionCase{"MultiplicityZero", "    REFLECTIONHKL [1 1 0] 1\n        Multiplicity 0\n", true,
                           {{3, 2220, "Multiplicity", "Integer of property Multiplicity must be more than 1(including): Current 0"}}},
        UserReflectionCase{"ProfileTermTaken", "    REFLECTIONHKL [1 1 0] 1\n        GAUSS 0.1\n", true, {}}),
    [](const ::testing::TestParamInfo<UserReflectionCase>& info) { return std::string(info.param.Name); });

TEST_F(CellFixture, UserReflectionValuesAndReuse)
{
    BuildCell("CELL \"F M -3 M\" 5.43\n    REFLECTIONHKL [1 1 0] 2.5\n");
    ASSERT_TRUE(Errors().empty());
    const std::shared_ptr<ReflectionHKLUser> u = cell->UserReflections->Get(0);
    EXPECT_EQ(u->get_HKL(), (HKLTriple{1, 1, 0}));
    // A literal number evaluates without any of the three arguments.
    EXPECT_EQ(u->Intensity()->GetValue(nullptr, nullptr, nullptr), 2.5);
    EXPECT_EQ(u->Shift(), nullptr);
    EXPECT_EQ(u->MultiplicityProperty(), nullptr);
    // Zero stands for an undeclared multiplicity. It can't be confused with a declared one,
    // because a declared value below 1 is an error, as the MultiplicityZero case shows.
    EXPECT_EQ(u->MultiplicityValue(), 0);
    EXPECT_EQ(u->ReflectionKey, NoReflectionKey);

    BuildCell("CELL \"F M -3 M\" 5.43\n    REFLECTIONHKL [1 1 0] 2.5\n        Multiplicity 6\n        Shift 0.01\n");
    // The rerun fills the existing object with the new properties, so pointers taken earlier see
    // the multiplicity and shift.
    EXPECT_EQ(cell->UserReflections->Get(0), u);
    EXPECT_EQ(u->MultiplicityValue(), 6);
    ASSERT_NE(u->Shift(), nullptr);
    EXPECT_EQ(u->Shift()->GetValue(nullptr, nullptr, nullptr), 0.01);
    EXPECT_THROW(u->CalculeYc(), Dovrakel::Objects::NotImplementedException);
}

}  // namespace
}  // namespace CellTest
