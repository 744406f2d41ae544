// Atoms from the species lines of a CELL block: the charge notation, which first words name a
// species, and the atoms of a second build matched to the declarations by their order.

#include "AtomFixture.h"

namespace AtomTest {
namespace {

// One charge text and the wanted order of digit and sign. An Expected of nullopt means that the
// text is refused, except where Text itself is absent.
struct ChargeCase {
    const char* Name;
    std::optional<std::string> Text;
    bool DigitBeforeSign;
    std::optional<std::string> Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages.
void PrintTo(const ChargeCase& c, std::ostream* os) { *os << c.Name; }

class ChargeNotation : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(ChargeNotation, IsRewritten)
{
    const ChargeCase& c = GetParam();
    EXPECT_EQ(AtomMethods::CorrectNOXSignOrder(c.Text, c.DigitBeforeSign), c.Expected);
}

// In "FE2+3-" the later digit and sign replace the earlier ones, giving "FE3-". Without a sign
// even "2FE" comes back as it is; once there is a sign, a digit or sign before the letters or a
// letter after the charge gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, ChargeNotation,
    ::testing::Values(ChargeCase{"SignThenDigit", "FE+3", true, "FE3+"},
                      ChargeCase{"AlreadyDigitThenSign", "FE3+", true, "FE3+"},
                      ChargeCase{"SignFirstWanted", "FE3+", false, "FE+3"},
                      ChargeCase{"NegativeCharge", "O-2", true, "O2-"},
                      ChargeCase{"NoDigit", "CL-", true, "CL-"},
                      ChargeCase{"LaterDigitAndSignWin", "FE2+3-", true, "FE3-"},
                      ChargeCase{"OtherCharactersPassedOver", "FE(3+)", true, "FE3+"},
                      ChargeCase{"NoSignUnchanged", "FE", true, "FE"},
                      ChargeCase{"NoSignNotALetterUnchanged", "2FE", true, "2FE"},
                      ChargeCase{"BlankUnchanged", "  ", true, "  "},
                      ChargeCase{"AbsentUnchanged", std::nullopt, true, std::nullopt},
                      ChargeCase{"LetterInTheCharge", "FE3+X", true, std::nullopt},
                      ChargeCase{"DigitFirst", "2FE+", true, std::nullopt},
                      ChargeCase{"SignFirst", "+FE", true, std::nullopt}),
    [](const ::testing::TestParamInfo<ChargeCase>& info) { return std::string(info.param.Name); });

// One first word of a species line and the scattering key its atom must get.
struct SpeciesCase {
    const char* Name;
    const char* Word;
    std::optional<std::string_view> Species;  // none: no atom
};

void PrintTo(const SpeciesCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface is used because AtomFixture already derives from testing::Test; TestWithParam
// would bring in a second one.
class SpeciesWord : public AtomFixture, public ::testing::WithParamInterface<SpeciesCase> {};

TEST_P(SpeciesWord, DeclaresAnAtomOfItsSpecies)
{
    const SpeciesCase& c = GetParam();
    // Build returns how many lines were accepted as atoms and puts the first words of the refused
    // ones in others.
    const std::int32_t count = Build(std::string("CELL\n    ") + c.Word + " 0.1 0.2 0.3 1 0.01\n");
    if (!c.Species) {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(others, std::vector<std::string>{c.Word});
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{}) << "the construction records nothing";
        // There is no atom to look at, so the checks below must not be reached.
        return;
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Atom(0).ScatteringRow.Key, *c.Species);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

// A sign without a digit passes the charge rewriting ("CL-" above), yet "O-" declares no atom
// here.
INSTANTIATE_TEST_SUITE_P(Table, SpeciesWord,
                         ::testing::Values(SpeciesCase{"MixedCaseSignFirst", "Fe+3", "FE3+"},
                                           SpeciesCase{"LowerCase", "fe3+", "FE3+"},
                                           SpeciesCase{"UpperCase", "FE3+", "FE3+"},
                                           SpeciesCase{"Neutral", "Fe", "FE"},
                                           SpeciesCase{"ChargeWithoutDigit", "O-", std::nullopt},
                                           SpeciesCase{"DigitBeforeElement", "2FE+", std::nullopt},
                                           SpeciesCase{"NoSpecies", "XX", std::nullopt}),
                         [](const ::testing::TestParamInfo<SpeciesCase>& info) { return std::string(info.param.Name); });

class Declarations : public AtomFixture {};

// The k-th species line updates the k-th atom whatever its species; a later build with fewer
// lines leaves the surplus to the cell to drop.
TEST_F(Declarations, AreMatchedToTheAtomsByPosition)
{
    // Must come before Build, which hands the group's site list to the atom construction.
    SetSpaceGroup("2");
    ASSERT_EQ(Build("CELL\n    FE 0.1 0.2 0.3 1 0.01\n    FE 0.4 0.2 0.3 1 0.01\n    O 0 0 0 1 0.01\n"), 3);
    // A copy of the shared pointers keeps all three atoms alive after the second build shrinks the
    // list, so identity can be compared.
    const std::vector<std::shared_ptr<AtomBase>> first = *atoms;
    EXPECT_NE(first[0], first[1]) << "the same species twice gives two atoms";
    // Equal data pointers show that the atoms view the table's own position array, not copies of
    // it.
    for (const auto& atom : first) EXPECT_EQ(atom->WyckoffInfos->data(), sites->data());

    // Two lines meet three atoms: the first atom turns from FE to O, the second from FE to CU, and
    // the fixture drops the third.
    ASSERT_EQ(Build("CELL\n    O 0.5 0.2 0.3 1 0.01\n    CU 0.4 0.2 0.3 1 0.01\n"), 2);
    ASSERT_EQ(atoms->size(), 2u);
    EXPECT_EQ((*atoms)[0], first[0]);
    EXPECT_EQ((*atoms)[1], first[1]);
    EXPECT_EQ(Atom(0).ScatteringRow.Key, "O");
    EXPECT_EQ(Atom(1).ScatteringRow.Key, "CU");
    // PosX is checked after this pass and must be the 0.5 of the second script, not the 0.1 of the
    // first. No cell is set, so no metric is handed over.
    PreCalcule();
    EXPECT_EQ(Atom(0).PosX, 0.5) << "the update processed the new record";
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

}  // namespace
}  // namespace AtomTest
