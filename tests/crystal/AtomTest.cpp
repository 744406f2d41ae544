// The atom object: the forms it refuses, refinable coordinates that symmetry fixes, the change
// flags the cell acts on, the snap to special fractions, the site and positions in a real
// group, the element record, the mass and the results record.

#include "AtomFixture.h"

#include <cmath>
#include <ostream>

#include "crystal/AtomicWeight.h"
#include "foundation/ContainerExceptions.h"

namespace AtomTest {
namespace {

// One row of the refusal table: the script is built and pre-calculated, then the cell's errors are
// compared with Expected as a whole and in order. An empty Expected therefore asserts that the
// script is accepted, which the two accepted rows use as counterparts to the refused ones.
struct RefusalCase {
    const char* Name;
    const char* SpaceGroup;  // empty: a cell without a site list
    const char* Script;
    std::vector<ErrorRow> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class AtomRefusal : public AtomFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AtomRefusal, RecordsTheError)
{
    const RefusalCase& c = GetParam();
    // The first character is read directly, so a row must give a string here and not a null
    // pointer.
    if (*c.SpaceGroup != '\0')
        SetSpaceGroup(c.SpaceGroup);
    else
        sites = WyckoffList{};
    Build(c.Script);
    PreCalcule();
    // Build and PreCalcule add to the same error list, so a row does not say which of the two
    // steps refused the script.
    EXPECT_EQ(Errors(), c.Expected);
}

// Compared character for character, including the \r\n line ends and the closing one.
const std::string AtomSyntax =
    "Correct syntax: \r\nAtomSymbol (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso\r\n"
    "AtomSymbol (String)label (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso\r\n";
// Shared by the two rows with four decimals, one with a label and one without: the label does not
// count as a decimal parameter.
const std::string NoUanis = "The Uanis object must be assigned when the atom object only have 4 decimal parameter";

// The word in an expected error is spelled as in the script, Fe in the first row and FE in the
// second. The ordinals in the limit messages count decimals only: in "0.1 0.2 0.3 -0.1 0.01" the
// 4th is the occupancy -0.1 and the 5th is Uiso. The refinable rows come in pairs: with a site
// list the matched site decides which coordinate is fixed, and without one the value itself does,
// so 0 is refused and 0.1 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, AtomRefusal,
    ::testing::Values(
        RefusalCase{"FourDecimals", "2", "CELL\n    Fe 0.1 0.2 0.3 1\n", {{2, 1143, "Fe", NoUanis}}},
        RefusalCase{"LabelAndFourDecimals", "2", "CELL\n    FE \"Fe1\" 0.1 0.2 0.3 1\n", {{2, 1143, "FE", NoUanis}}},
        // The syntax help of a species word is that of the class table's AtomSymbol row.
        RefusalCase{"ThreeDecimals", "2", "CELL\n    FE 0.1 0.2 0.3\n", {{2, 1132, "FE", AtomSyntax}}},
        RefusalCase{"UanisBlockUnderAnAtom", "2",
                    "CELL\n    FE 0.1 0.2 0.3 1 0.01\n        UANIS 0.1 0.1 0.1 0 0 0\n",
                    {{3, 1113, "UANIS", "Uanis can be child of Atom"}}},
        // In P m m m (row "47") the site (1/2, y, z) fixes x.
        RefusalCase{"RefinableFixedX", "47", "a=@0.5\nCELL\n    FE3+ a 0.1 0.2 1 0.01\n",
                    {{3, 2250, "FE3+", "Special atom position (x = 0.5) can not be refinable"}}},
        RefusalCase{"RefinableFreeY", "47", "a=@0.1\nCELL\n    FE3+ 0.5 a 0.2 1 0.01\n", {}},
        RefusalCase{"RefinableFixedZOfTruncatedThirds", "194", "a=@0.25\nCELL\n    FE3+ 0.3333 0.6667 a 1 0.01\n",
                    {{3, 2250, "FE3+", "Special atom position (z = 0.25) can not be refinable"}}},
        RefusalCase{"RefinableSpecialXWithoutSites", "", "a=@0\nCELL\n    O a 0.1 0.2 1 0.01\n",
                    {{3, 2250, "O", "Special atom position (x = 0) can not be refinable"}}},
        RefusalCase{"RefinableOrdinaryXWithoutSites", "", "a=@0.1\nCELL\n    O a 0.1 0.2 1 0.01\n", {}},
        RefusalCase{"OccupancyBelowZero", "2", "CELL\n    O 0.1 0.2 0.3 -0.1 0.01\n",
                    {{2, 2220, "O", "Decimal parameter [4th] of O must be more than 0 (including): Current -0.1"}}},
        RefusalCase{"UisoAboveItsLimit", "2", "CELL\n    O 0.1 0.2 0.3 1 2.6\n",
                    {{2, 2220, "O", "Decimal parameter [5th] of O must be less than 2.5 (including): Current 2.6"}}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

// The passes of one test form a chain: each script is judged against the values the pass before it
// left in the atom, so passes can't be reordered or removed without changing the expected flags.
class AtomFlags : public AtomFixture {
protected:
    // A copy of the three flags, taken so that they can still be compared after the atom's own
    // flags are cleared.
    struct Raised {
        bool Site, Positions, Scattering;
        bool operator==(const Raised&) const = default;
        // Lets a failed comparison print the flags by name, with 1 for raised and 0 for not.
        friend std::ostream& operator<<(std::ostream& out, const Raised& r)
        {
            return out << "site " << r.Site << ", positions " << r.Positions << ", scattering " << r.Scattering;
        }
    };
    Raised Read(std::size_t i) { return {Atom(i).SiteChanged, Atom(i).PositionsChanged, Atom(i).ScatteringChanged}; }
    Raised Pass(const std::string& script)
    {
        Build(script);
        PreCalcule();
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
        // The flags are copied before ClearFlags lowers them. The clearing makes the next pass
        // show only what its own script raised.
        const Raised raised = Read(0);
        ClearFlags();
        return raised;
    }
};

TEST_F(AtomFlags, RaiseOnlyWhatChanged)
{
    SetSpaceGroup("47");
    const std::string line = "CELL\n    FE 0.5 0.1 0.2 ";
    EXPECT_EQ(Pass(line + "1 0.01\n"), (Raised{true, true, true})) << "first pass";
    EXPECT_EQ(Pass(line + "1 0.01\n"), (Raised{false, false, false})) << "nothing changed";
    EXPECT_EQ(Pass(line + "0.5 0.01\n"), (Raised{false, false, true})) << "only Oc";
    // The occupancy stays at the 0.5 of the pass before, so z, from 0.2 to 0.3, is the only
    // change. The site (1/2, y, z) leaves z free, and the atom remains on it.
    EXPECT_EQ(Pass("CELL\n    FE 0.5 0.1 0.3 0.5 0.01\n"), (Raised{false, true, true})) << "free z, same site";
    // Moving x from 0.5 to 0.4 leaves the site that fixed x, so the site flag rises together with
    // the positions.
    EXPECT_EQ(Pass("CELL\n    FE 0.4 0.1 0.3 0.5 0.01\n"), (Raised{true, true, true})) << "off the site";
    // The coordinates are repeated exactly, which shows that a new species alone touches neither
    // the site nor the positions.
    EXPECT_EQ(Pass("CELL\n    FE3+ 0.4 0.1 0.3 0.5 0.01\n"), (Raised{false, false, true})) << "FE became FE3+";
    EXPECT_EQ(Pass("CELL\n    FE3+ 0.4 0.1 0.3 0.5 0.01\n"), (Raised{false, false, false})) << "same word again";
}

TEST_F(AtomFlags, WithoutSitesFollowTheSpecialCoordinates)
{
    EXPECT_EQ(Pass("CELL\n    FE 0.5 0.1 0.2 1 0.01\n"), (Raised{true, true, true})) << "x special";
    // The value 0.4 is not special, yet the site flag rises because the 0.5 it replaces was. Both
    // the old and the new value count.
    EXPECT_EQ(Pass("CELL\n    FE 0.4 0.1 0.2 1 0.01\n"), (Raised{true, true, true})) << "x was special";
    // Neither 0.4 nor 0.3 is special, so only the positions and the scattering are flagged.
    EXPECT_EQ(Pass("CELL\n    FE 0.3 0.1 0.2 1 0.01\n"), (Raised{false, true, true})) << "never special";
    EXPECT_FALSE(Atom(0).WyckoffSite);
}

TEST_F(AtomFlags, NewSpeciesZeroesTheAnomalousTerms)
{
    Build("CELL\n    FE 0.1 0.2 0.3 1 0.01\n");
    PreCalcule();
    ClearFlags();
    // Set by hand as marks: no element record is attached in this test, so whatever happens to
    // them comes from the Build calls below.
    Atom(0).FPrime = -1.2;
    Atom(0).FDoublePrime = 3.4;
    Build("CELL\n    FE 0.1 0.2 0.3 1 0.01\n");
    EXPECT_EQ(Atom(0).FPrime, -1.2) << "same species";
    // No PreCalcule follows, so the terms are zeroed and the scattering flag is raised while the
    // declaration is processed, not in the pre-calculation.
    Build("CELL\n    FE3+ 0.1 0.2 0.3 1 0.01\n");
    EXPECT_EQ(Atom(0).FPrime, 0.0);
    EXPECT_EQ(Atom(0).FDoublePrime, 0.0);
    EXPECT_TRUE(Atom(0).ScatteringChanged);
}

class AtomPositions : public AtomFixture {};

// P 63/m m c: truncated thirds stay as written and find sites c (1/3, 2/3, 1/4) and
// f (1/3, 2/3, z); the positions are built on the exact thirds, so they number 2 and 4
// (as written, each third would stand apart from its images: 6 and 12).
TEST_F(AtomPositions, TruncatedThirdsGetTheSiteMultiplicity)
{
    SetSpaceGroup("194");
    Build("CELL\n    FE 0.3333 0.6667 0.25 1 0.01\n    FE 0.3333 0.6667 0.0625 1 0.01\n    FE 0.12 0.31 0.4 1 0.01\n");
    PreCalcule();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // The value 0.3333 is about 3.3e-5 from 1/3, far outside the 5e-13 within which a coordinate
    // is snapped, so PosX keeps it even though the site is recognised.
    EXPECT_EQ(Atom(0).PosX, 0.3333);
    EXPECT_EQ(Atom(0).PosY, 0.6667);
    EXPECT_EQ(static_cast<char>(Atom(0).WyckoffSite->Letter), 'c');
    EXPECT_EQ(Atom(0).SiteMatch.Fixed, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(Atom(0).Positions.size(), 2u);
    // The tolerance separates the exact third from the written 0.3333: the fixed coordinates of a
    // position come from the site and not from the script.
    EXPECT_NEAR(Atom(0).Positions[0][0], 1.0 / 3, 1e-15);
    EXPECT_EQ(static_cast<char>(Atom(1).WyckoffSite->Letter), 'f');
    EXPECT_EQ(Atom(1).Positions.size(), 4u);
    EXPECT_EQ(Atom(1).Positions[0][2], 0.0625) << "a free coordinate enters as evaluated";
    // The third atom is on no special site, so it gets all 24 positions of the general one.
    EXPECT_EQ(Atom(2).Positions.size(), 24u);
}

TEST_F(AtomPositions, WithoutOperatorsTheSinglePointAsWritten)
{
    Build("CELL\n    FE 1.2 -0.1 0.5 1 0.01\n");
    PreCalcule();
    ASSERT_EQ(Atom(0).Positions.size(), 1u);
    // Neither 1.2 nor -0.1 is brought into the range from 0 to 1 when there are no operators.
    EXPECT_EQ(Atom(0).Positions[0], (Dovrakel::Crystallography::Position(1.2, -0.1, 0.5, 1)));
}

// A value within 5e-13 of a fraction is the fraction; the results keep the written value.
TEST_F(AtomPositions, SnapToTheFractionButReportAsWritten)
{
    SetSpaceGroup("2");
    Build("CELL\n    FE 0.4999999999999 0.2 0.3 1 0.01\n");
    PreCalcule();
    // The written value is 1e-13 below one half, inside the 5e-13 limit, so calculations see
    // exactly 0.5.
    EXPECT_EQ(Atom(0).PosX, 0.5);
    Dovrakel::Results::ResultsAtom record;
    Atom(0).GetResults(record, nullptr);
    EXPECT_EQ(record.X.Value, 0.4999999999999);
}

class AtomElement : public AtomFixture {
protected:
    // The weight 16.5 is deliberately unlike the table's 15.999, so a mass shows which of the two
    // it was formed from.
    std::shared_ptr<AtomInfo> Record(std::int32_t z, double fPrime, double fDoublePrime)
    {
        auto record = std::make_shared<AtomInfo>(z, "O");
        record->Weight = 16.5;
        record->Scattering->Values = Dovrakel::Math::Point{fPrime, fDoublePrime};
        return record;
    }
};

TEST_F(AtomElement, GivesTheAnomalousTermsWhenAsked)
{
    Build("CELL\n    O 0.1 0.2 0.3 1 0.01\n");
    const auto record = Record(8, 0.05, 0.03);
    Atom(0).SetASF(record, true);
    // Comparing shared pointers compares identity: the atom holds the caller's record itself and
    // not a copy.
    EXPECT_EQ(Atom(0).ElementInfo, record);
    EXPECT_EQ(Atom(0).FPrime, 0.05);
    EXPECT_EQ(Atom(0).FDoublePrime, 0.03);
    // The record still holds 0.05 and 0.03. The second argument alone decides whether the atom
    // takes them or gets zeros.
    Atom(0).SetASF(record, false);
    EXPECT_EQ(Atom(0).FPrime, 0.0);
    EXPECT_EQ(Atom(0).FDoublePrime, 0.0);
    EXPECT_THROW(Atom(0).SetASF(nullptr, true), Plinthos::DependencyInjection::ArgumentException);
}

TEST_F(AtomElement, ACleanRecordClearsTheAttachedOne)
{
    Build("CELL\n    O 0.1 0.2 0.3 1 0.01\n");
    const auto record = Record(8, 0.05, 0.03);
    Atom(0).SetASF(record, true);
    // A record with number 0 and no symbol counts as clean. It does not replace the attached
    // record but causes that one to be cleared in place, so every other holder of the shared
    // record sees it cleared too.
    Atom(0).SetASF(std::make_shared<AtomInfo>(0, std::nullopt), true);
    EXPECT_EQ(Atom(0).ElementInfo, record) << "kept";
    EXPECT_TRUE(record->get_IsClean());
    EXPECT_EQ(Atom(0).FPrime, 0.0);
}

// O on the general position of P m m m (8 positions), occupancy 0.5, with a cleared record:
// the table weight, 15.999 in single precision.
TEST_F(AtomElement, MassFromTheTableWithACleanRecord)
{
    SetSpaceGroup("47");
    Build("CELL\n    O 0.1 0.2 0.3 0.5 0.01\n");
    // Needed before the mass is asked for, because the mass is multiplied by the number of
    // positions formed here.
    PreCalcule();
    ASSERT_EQ(Atom(0).Positions.size(), 8u);
    Atom(0).SetASF(std::make_shared<AtomInfo>(0, std::nullopt), true);
    // The single-precision 15.999 is 15.99899959564209, and times 8 positions and occupancy 0.5 it
    // gives this value. A weight held in double precision would give 63.996 and fail the exact
    // comparison.
    EXPECT_EQ(Atom(0).TotalWeigth(), 63.99599838256836);
    EXPECT_EQ(Atom(0).TotalWeigthEsd(), 0.0);
    Atom(0).SetASF(Record(8, 0, 0), true);
    // 16.5 × 8 × 0.5 = 66.
    EXPECT_EQ(Atom(0).TotalWeigth(), 16.5 * 8 * 0.5) << "the record's own weight";
    // The table is ordered by atomic number from index 0, so oxygen, with Z = 8, is at 7. The
    // uncertainty is taken from the table even though the weight now comes from the record.
    const float u = Dovrakel::Objects::Atoms::AtomicWeight::AtomicWeightInfos()[7].WeightUncertainty;
    EXPECT_EQ(Atom(0).TotalWeigthEsd(), static_cast<double>(u * 8.0f) * 0.5);
}

class AtomResults : public AtomFixture {};

TEST_F(AtomResults, WithASite)
{
    SetSpaceGroup("194");
    Build("CELL\n    FE3+ \"Fe1\" 0.3333 0.6667 0.25 0.9 0.008\n");
    PreCalcule();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Dovrakel::Results::ResultsAtom record;
    Atom(0).GetResults(record, nullptr);
    EXPECT_EQ(record.Label, "Fe1");
    EXPECT_EQ(record.Type, "FE3+");
    EXPECT_EQ(record.Wyckoff, 'c');
    EXPECT_EQ(record.Symmetry, std::string(Atom(0).WyckoffSite->SiteSymmetry));
    EXPECT_EQ(record.Multiplicity, 2);
    ASSERT_EQ(record.Positions.size(), 2u);
    // Compared with the atom's own position, so the record has to list the positions in the atom's
    // order.
    EXPECT_EQ(record.Positions[1][2], Atom(0).Positions[1][2]);
    // The record shows the coordinate as written, while the positions beside it are built on exact
    // thirds.
    EXPECT_EQ(record.X.Value, 0.3333);
    EXPECT_EQ(record.X.Format, "G6");
    EXPECT_EQ(record.Occupation.Value, 0.9);
    EXPECT_EQ(record.Uiso.Value, 0.008);
    EXPECT_EQ(record.FPrime.Value, 0.0);
    // With no element record attached f′ is reported as a present value of zero, without a text,
    // and not as a missing one.
    EXPECT_TRUE(record.FPrime.HasValue);
    EXPECT_FALSE(record.FPrime.Text);
    // NaN marks a value without uncertainty. It compares unequal even to itself, hence the test
    // with isnan.
    EXPECT_TRUE(std::isnan(record.FPrime.ESD));
}

TEST_F(AtomResults, WithoutASite)
{
    Build("CELL\n    O 0.1 0.2 0.3 1 0.01\n");
    PreCalcule();
    Dovrakel::Results::ResultsAtom record;
    Atom(0).GetResults(record, nullptr);
    EXPECT_EQ(record.Label, "");
    EXPECT_EQ(record.Wyckoff, '\0');
    EXPECT_EQ(record.Symmetry, "");
    // The multiplicity follows the number of positions and not the site, so the single point gives
    // 1 although letter and symmetry are empty.
    EXPECT_EQ(record.Multiplicity, 1);
}

// A label given once stays when a later declaration has none.
TEST_F(AtomResults, LabelStaysWhenALaterDeclarationHasNone)
{
    Build("CELL\n    O \"O1\" 0.1 0.2 0.3 1 0.01\n");
    Build("CELL\n    O 0.1 0.2 0.3 1 0.01\n");
    EXPECT_EQ(Atom(0).Label, "O1");
}

}  // namespace
}  // namespace AtomTest
