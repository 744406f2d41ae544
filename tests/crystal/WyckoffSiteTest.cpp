// Special fractions, tolerances and the Wyckoff-site search: the rules one coordinate at a
// time, the token evaluation, the search on small site lists and on the sites of the table,
// and every site of the table found from every point of its orbit.

#include "crystal/AtomMethods.h"
#include "crystal/HallConstructor.h"
#include "crystal/IWyckoffServices.h"
#include "crystal/SymmetryClosure.h"
#include "foundation/Constants.h"
#include "spacegroups/Symbols.h"
#include "spacegroups/TokenNotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Dovrakel::Objects::Atoms;
using Dovrakel::Crystallography::SpaceGroupInfo;
using Dovrakel::Crystallography::Symbols;

using Plinthos::NaN;

// ---- one coordinate ----

enum class Rule { Round, Special, Tolerance, Bound };

// One row of the table for the four scalar rules. A single double carries the expected result of
// all of them, so the yes/no rule stores 1 or 0 and the other three store the number that must
// come back.
struct CoordinateCase {
    const char* Name;
    Rule Applied;
    double X;
    double Expected;  // for Special: 1 true, 0 false
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const CoordinateCase& c, std::ostream* os) { *os << c.Name; }

// Needs no shared state. Its instances run under the prefix Table/, so the plain TEST further down
// that reuses the suite name forms a separate suite and does not clash with this fixture.
class CoordinateRules : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateRules, GiveTheExpectedValue)
{
    const CoordinateCase& c = GetParam();
    // There is no default branch: a new Rule value needs its own case here, otherwise its rows
    // would run without checking anything.
    switch (c.Applied) {
    // Exact equality is intended. A rounded value must be the very double of the fraction, so
    // 0.4999999999999999 has to come back as 0.5 and not merely close to it.
    case Rule::Round: EXPECT_EQ(AtomMethods::RoundSpecialPosition(c.X), c.Expected); break;
    // Comparing with 1 turns the numeric column back into a bool, so a row holding 0 expects
    // false.
    case Rule::Special: EXPECT_EQ(AtomMethods::IsSpecialPosition(c.X), c.Expected == 1); break;
    case Rule::Tolerance: EXPECT_EQ(AtomMethods::GetToleranceForPosition(c.X), c.Expected); break;
    case Rule::Bound: EXPECT_EQ(AtomMethods::BoundAtomPosition(c.X), c.Expected); break;
    }
}

// The rows pin both sides of the limits. Rounding pulls in -0.5000000000001, which is 1e-13 off,
// but leaves 0.4999999999, which is 1e-10 off. Tolerance follows the decimals typed: 0.3333 is
// 3.3e-5 from 1/3 and gets 1e-4, 0.333 is 3.3e-4 away and gets 1e-3, while 0.33 counts as an
// ordinary number and gets 1e-12. Row names become test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, CoordinateRules,
    ::testing::Values(CoordinateCase{"RoundJustBelowHalf", Rule::Round, 0.4999999999999999, 0.5},
                      CoordinateCase{"RoundNegativeEighth", Rule::Round, -0.1250000000000001, -0.125},
                      CoordinateCase{"RoundNegativeHalf", Rule::Round, -0.5000000000001, -0.5},
                      CoordinateCase{"RoundThirdOfRepeatingDigits", Rule::Round, 0.33333333333333, 1.0 / 3},
                      CoordinateCase{"RoundLeavesTruncatedThird", Rule::Round, 0.3333, 0.3333},
                      CoordinateCase{"RoundLeavesOne", Rule::Round, 1.0, 1.0},
                      CoordinateCase{"RoundLeavesFarValue", Rule::Round, 0.4999999999, 0.4999999999},
                      CoordinateCase{"SpecialTruncatedThird", Rule::Special, 0.3333, 1},
                      CoordinateCase{"SpecialTruncatedTwoThirds", Rule::Special, 0.6667, 1},
                      CoordinateCase{"SpecialNegativeHalf", Rule::Special, -0.5, 1},
                      CoordinateCase{"SpecialNegativeQuarter", Rule::Special, -0.25, 1},
                      CoordinateCase{"NotSpecialTwoDecimals", Rule::Special, 0.33, 0},
                      CoordinateCase{"NotSpecialTenth", Rule::Special, 0.1, 0},
                      CoordinateCase{"NotSpecialOne", Rule::Special, 1.0, 0},
                      CoordinateCase{"NotSpecialBeyondCell", Rule::Special, 1.5, 0},
                      CoordinateCase{"NotSpecialNaN", Rule::Special, NaN, 0},
                      CoordinateCase{"ToleranceHalf", Rule::Tolerance, 0.5, 1e-12},
                      CoordinateCase{"ToleranceQuarter", Rule::Tolerance, 0.25, 1e-12},
                      CoordinateCase{"ToleranceFourDecimalThird", Rule::Tolerance, 0.3333, 1e-4},
                      CoordinateCase{"ToleranceThreeDecimalThird", Rule::Tolerance, 0.333, 1e-3},
                      CoordinateCase{"ToleranceNegativeTwoThirds", Rule::Tolerance, -0.6667, 1e-4},
                      CoordinateCase{"ToleranceFourDecimalSixth", Rule::Tolerance, 0.1667, 1e-4},
                      CoordinateCase{"ToleranceFullThird", Rule::Tolerance, 1.0 / 3, 1e-12},
                      CoordinateCase{"ToleranceBeyondCell", Rule::Tolerance, 1.3333, 1e-12},
                      CoordinateCase{"ToleranceTwoDecimals", Rule::Tolerance, 0.33, 1e-12},
                      CoordinateCase{"BoundNegativeQuarter", Rule::Bound, -0.25, 0.75},
                      CoordinateCase{"BoundMinusOne", Rule::Bound, -1.0, 0.0},
                      CoordinateCase{"BoundOne", Rule::Bound, 1.0, 0.0},
                      CoordinateCase{"BoundTwoAndHalf", Rule::Bound, 2.5, 0.5},
                      CoordinateCase{"BoundInside", Rule::Bound, 0.999, 0.999}),
    [](const ::testing::TestParamInfo<CoordinateCase>& info) { return std::string(info.param.Name); });

// Kept out of the table because NaN compares unequal to itself, so the EXPECT_EQ used there would
// fail even on the right result.
TEST(CoordinateRules, BoundKeepsNaN) { EXPECT_TRUE(std::isnan(AtomMethods::BoundAtomPosition(NaN))); }

// ---- token lists ----

TEST(ApplyOperation, ReadsLeftToRightWithoutPrecedence)
{
    // The running value starts as 1/2 and x is then taken from it: 0.5 - 0.1 = 0.4. The comparison
    // allows a few units in the last place, as decimal inputs are not exact in binary.
    EXPECT_DOUBLE_EQ(WyckoffServices::ApplyOperation(ParseTokens("1/2-x"), 0.1, 0, 0), 0.4);
    EXPECT_DOUBLE_EQ(WyckoffServices::ApplyOperation(ParseTokens("2*x"), 0.3, 0, 0), 0.6);
    // The leading minus applies to the fraction that follows, and the result must equal -1.0 / 3
    // to the last bit.
    EXPECT_EQ(WyckoffServices::ApplyOperation(ParseTokens("-1/3"), 0, 0, 0), -1.0 / 3);
    EXPECT_DOUBLE_EQ(WyckoffServices::ApplyOperation(ParseTokens("-x+1/2"), 0.1, 0, 0), 0.4);
    EXPECT_DOUBLE_EQ(WyckoffServices::ApplyOperation(ParseTokens("x-y"), 0.5, 0.2, 0), 0.3);
    // mult takes the whole running value: (1/2 + 2) x.
    const std::vector<WyckPosOper> halfPlusTwoTimesX = {WyckPosOper::f1b2, WyckPosOper::plus, WyckPosOper::f2,
                                                        WyckPosOper::mult, WyckPosOper::x};
    // Traced: 0.5, then 0.5 + 2 = 2.5, then 2.5 * 0.2 = 0.5. Usual precedence would give 0.5 + 2 *
    // 0.2 = 0.9, so this value tells the two readings apart.
    EXPECT_DOUBLE_EQ(WyckoffServices::ApplyOperation(halfPlusTwoTimesX, 0.2, 0, 0), 0.5);
    // An empty list yields zero. The three coordinates are 0.7 so that a result leaking from one
    // of them would show.
    EXPECT_EQ(WyckoffServices::ApplyOperation(ParseTokens(""), 0.7, 0.7, 0.7), 0.0);
}

TEST(ApplyOperation, RefusesATokenOutsideTheNotation)
{
    // The cast builds a value that the evaluation must not recognise. It comes after two valid
    // tokens, so a good start of the list must not hide the bad end.
    const std::vector<WyckPosOper> tokens = {WyckPosOper::x, WyckPosOper::plus, static_cast<WyckPosOper>(19)};
    try {
        WyckoffServices::ApplyOperation(tokens, 0, 0, 0);
        // Reached if the call returns normally. An exception of another type is not caught below
        // and is reported by GoogleTest as a failure as well.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown operation: 19");
    }
}

TEST(IsFixedPosition, ConstantsOnly)
{
    const WyckoffServices services;
    EXPECT_TRUE(services.IsFixedPosition(ParseTokens("1/4")));
    EXPECT_TRUE(services.IsFixedPosition(ParseTokens("0")));
    EXPECT_FALSE(services.IsFixedPosition(ParseTokens("x")));
    // A constant factor does not fix a coordinate: one x, y or z among the tokens is enough to
    // make it free.
    EXPECT_FALSE(services.IsFixedPosition(ParseTokens("2*x")));
    EXPECT_FALSE(services.IsFixedPosition(ParseTokens("-y")));
}

// ---- the site search ----

// Sites outside the table, searched on their own points only.
constexpr WyckoffInfo QuarterNearA[] = {
    WyckoffInfo(u'c', 4, "1", ParseTokens("x"), ParseTokens("y"), ParseTokens("z")),
    WyckoffInfo(u'b', 2, "3", ParseTokens("x"), ParseTokens("x"), ParseTokens("x")),
    WyckoffInfo(u'a', 1, "23", ParseTokens("1/4"), ParseTokens("1/4"), ParseTokens("1/4")),
};
// Same sites as the list above with the last two exchanged. The point (1/4, 1/4, 1/4) lies on
// both, and the expected answer is the last entry each time. Here that entry has multiplicity 2
// and free coordinates, so neither a smaller multiplicity nor more fixed coordinates decides the
// match.
constexpr WyckoffInfo DiagonalNearA[] = {
    WyckoffInfo(u'c', 4, "1", ParseTokens("x"), ParseTokens("y"), ParseTokens("z")),
    WyckoffInfo(u'b', 1, "23", ParseTokens("1/4"), ParseTokens("1/4"), ParseTokens("1/4")),
    WyckoffInfo(u'a', 2, "3", ParseTokens("x"), ParseTokens("x"), ParseTokens("x")),
};
// Used with x = 0.9999999999999, which is 1e-13 short of 1 and so equivalent to the origin within
// 1e-12. Compared with the listed point itself it is almost a whole cell away from 0, hence the
// general site b is expected.
constexpr WyckoffInfo OriginOnly[] = {
    WyckoffInfo(u'b', 2, "1", ParseTokens("x"), ParseTokens("y"), ParseTokens("z")),
    WyckoffInfo(u'a', 1, "-1", ParseTokens("0"), ParseTokens("0"), ParseTokens("0")),
};

SpaceGroupInfo Row(std::string_view key)
{
    for (const SpaceGroupInfo& row : Symbols::Table())
        if (row.Key == key) return row;
    // ADD_FAILURE records the problem and carries on; FAIL contains a bare return and would not
    // compile in a function that returns a value. The caller then gets an empty row.
    ADD_FAILURE() << "no row " << key;
    return {};
}

struct SearchCase {
    const char* Name;
    // An absent list and an empty list are different inputs, and both are expected to give no
    // site.
    std::optional<WyckoffList> Sites;
    double X, Y, Z;
    std::optional<std::array<double, 3>> Tolerances;  // none: from the coordinates
    std::optional<char> Letter;                        // none: no site
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.Name; }

class SiteSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SiteSearch, FindsTheSite)
{
    const SearchCase& c = GetParam();
    const WyckoffServices services;
    // A given triple selects the overload with explicit tolerances. In row "143" the point
    // (0.3333, 0.6667, 0.1) is 3.3e-5 from the exact thirds: derived tolerances of 1e-4 accept it
    // as b, whereas a triple of 1e-12 or 0 leaves it on the general site d.
    const WyckoffInfo* site = c.Tolerances ? services.GetWyckoffInfo(c.Sites, c.X, c.Y, c.Z, (*c.Tolerances)[0],
                                                                     (*c.Tolerances)[1], (*c.Tolerances)[2])
                                           : services.GetWyckoffInfo(c.Sites, c.X, c.Y, c.Z);
    // Cases without a letter expect a null pointer and must leave here, before the pointer is
    // read.
    if (!c.Letter) {
        EXPECT_EQ(site, nullptr);
        return;
    }
    // ASSERT stops the test on a null result, which the next line would dereference.
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(static_cast<char>(site->Letter), *c.Letter);
}

// P 3 (row "143"): a (0, 0, z), b (1/3, 2/3, z), c (2/3, 1/3, z), d general.
INSTANTIATE_TEST_SUITE_P(
    Table, SiteSearch,
    ::testing::Values(
        SearchCase{"TruncatedThirdsDefaultTolerances", Row("143").Wyckoff, 0.3333, 0.6667, 0.1, std::nullopt, 'b'},
        SearchCase{"TruncatedThirdsTightTolerances", Row("143").Wyckoff, 0.3333, 0.6667, 0.1,
                   std::array<double, 3>{1e-12, 1e-12, 1e-12}, 'd'},
        SearchCase{"ZeroToleranceIsTight", Row("143").Wyckoff, 0.3333, 0.6667, 0.1,
                   std::array<double, 3>{0, 0, 0}, 'd'},
        SearchCase{"ZeroToleranceStillMatchesExactly", Row("143").Wyckoff, 1.0 / 3, 2.0 / 3, 0.1,
                   std::array<double, 3>{0, 0, 0}, 'b'},
        SearchCase{"NaNCoordinate", Row("143").Wyckoff, 0.3333, NaN, 0.1, std::nullopt, std::nullopt},
        SearchCase{"NegativeTruncatedTwoThirdsReduces", Row("143").Wyckoff, -0.6667, 0.6667, 0.1, std::nullopt, 'b'},
        SearchCase{"TruncatedThirdBeyondCellIsTight", Row("143").Wyckoff, 1.3333, 0.6667, 0.1, std::nullopt, 'd'},
        SearchCase{"OtherTruncatedThirds", Row("143").Wyckoff, 0.6667, 0.3333, 0.5, std::nullopt, 'c'},
        SearchCase{"AbsentList", std::nullopt, 0.0, 0.0, 0.0, std::nullopt, std::nullopt},
        SearchCase{"EmptyList", WyckoffList{}, 0.0, 0.0, 0.0, std::nullopt, std::nullopt},
        SearchCase{"QuarterTakesTheSiteNearerA", WyckoffList(QuarterNearA), 0.25, 0.25, 0.25, std::nullopt, 'a'},
        SearchCase{"DiagonalTakesTheSiteNearerA", WyckoffList(DiagonalNearA), 0.25, 0.25, 0.25, std::nullopt, 'a'},
        SearchCase{"OwnPointWithoutWrapAround", WyckoffList(OriginOnly), 0.9999999999999, 0.0, 0.0, std::nullopt,
                   'b'},
        // P -1 (row "2"): the table's orbit search wraps around the cell edge.
        SearchCase{"TableSiteAcrossTheCellEdge", Row("2").Wyckoff, 0.9999999999999, 0.0, 0.0, std::nullopt, 'a'}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.Name); });

// Positions typed from another point of the orbit than the table's: in I 41/a m d:1 (row
// "141:1") the table writes site h as (-1/2, y, z) and e as (-1/2, 1/2, z), printed tables
// as (0, y, z) and (0, 0, z).
TEST(SiteSearch, FindsTheSiteFromAnotherOrbitPoint)
{
    const WyckoffServices services;
    const SpaceGroupInfo row = Row("141:1");
    // The typed x is 0 while the table's own point has -1/2, so the match has to come through
    // another point of the orbit. The flags below describe that matched point: x is fixed, y and z
    // are free.
    const auto h = services.FindWyckoffSite(row.Wyckoff, 0.0, 0.3, 0.1);
    ASSERT_TRUE(h);
    EXPECT_EQ(static_cast<char>(h->Site->Letter), 'h');
    EXPECT_EQ(h->Fixed, (std::array<bool, 3>{true, false, false}));
    const auto e = services.FindWyckoffSite(row.Wyckoff, 0.0, 0.0, 0.1);
    ASSERT_TRUE(e);
    EXPECT_EQ(static_cast<char>(e->Site->Letter), 'e');
    EXPECT_EQ(e->Fixed, (std::array<bool, 3>{true, true, false}));
    // The result stays at the point the user typed: it is not moved to the table's (-1/2, 1/2, z),
    // and the free z keeps its 0.1.
    EXPECT_EQ(e->Coordinates(0.0, 0.0, 0.1), (std::array<double, 3>{0.0, 0.0, 0.1}));
}

// In P 63/m m c (row "194") the point (1/3, 2/3, 1/4) is site c; (2/3, 1/3, 1/4) is the site
// d's second point, on which x, y and z are all fixed, and the truncated form gets the exact one.
TEST(SiteSearch, GivesTheExactOrbitPoint)
{
    const WyckoffServices services;
    const auto match = services.FindWyckoffSite(Row("194").Wyckoff, 0.6667, 0.3333, 0.25);
    ASSERT_TRUE(match);
    EXPECT_EQ(static_cast<char>(match->Site->Letter), 'd');
    EXPECT_EQ(match->Fixed, (std::array<bool, 3>{true, true, true}));
    // The typed 0.6667 is 3.3e-5 away from 2/3, so this bound passes only if the exact fraction
    // has replaced it. It still leaves room for rounding in the last digit, which the quarter
    // below does not need since it is exact in binary.
    EXPECT_NEAR(match->Position[0], 2.0 / 3, 1e-15);
    EXPECT_NEAR(match->Position[1], 1.0 / 3, 1e-15);
    EXPECT_EQ(match->Position[2], 0.25);
    // With all three axes fixed nothing of the typed values remains, so the result must be the
    // exact point itself.
    EXPECT_EQ(match->Coordinates(0.6667, 0.3333, 0.25), match->Position);
}

// ---- every site of the table ----

// Every site's representative point (free parameters 0.1213, 0.2347, 0.3571), and every point
// of its orbit, finds that very site; the fixed coordinates are those of its token lists on the
// representative itself, and its orbit has exactly the site's multiplicity.
TEST(EverySite, IsFoundFromEachPointOfItsOrbitWithItsMultiplicity)
{
    using namespace Dovrakel::Crystallography;
    const WyckoffServices services;
    std::size_t sites = 0;
    for (const SpaceGroupInfo& row : Symbols::Table()) {
        const HallOperation hall = HallConstructor::Process(row.Hall);
        // Sized from the order of the group first; the generation on the next line then fills it
        // from the same Hall operation.
        OperatorArray operators(hall.Order);
        SGMethods::AllPositionsGeneration(operators, hall);
        for (const WyckoffInfo& site : row.Wyckoff) {
            ++sites;
            // The three parameters are unequal and far from simple fractions, so that the point
            // does not fall by chance on a site of higher symmetry, where its orbit would be
            // shorter.
            const std::array<double, 3> p = services.CalculePosition(site, 0.1213, 0.2347, 0.3571);
            std::vector<Position> orbit;
            SGMethods::CalculeAtomsPositions(&operators, p[0], p[1], p[2], orbit);
            // Checks the generated operators against the table before any search. A fatal
            // assertion ends the whole test at the first bad site, and the message names its row
            // and letter.
            ASSERT_EQ(orbit.size(), site.Multiplicity) << row.Key << " " << static_cast<char>(site.Letter);
            const std::array<bool, 3> ownFixed = {services.IsFixedPosition(site.X), services.IsFixedPosition(site.Y),
                                                  services.IsFixedPosition(site.Z)};
            for (std::size_t k = 0; k < orbit.size(); ++k) {
                const Position& point = orbit[k];
                const auto match = services.FindWyckoffSite(row.Wyckoff, point[0], point[1], point[2]);
                // Compares addresses, not letters: the result must be this very entry of the row.
                // The loops hold references into the table, so the address stays comparable, and
                // an empty match fails before it is dereferenced.
                ASSERT_TRUE(match && match->Site == &site)
                    << row.Key << " " << static_cast<char>(site.Letter) << " from orbit point " << k << " found "
                    << (match ? static_cast<char>(match->Site->Letter) : '-');
                // The first orbit point is taken to be the representative, so this relies on the
                // generator listing its starting point first. Other points can have other axes
                // fixed: a rotation that permutes the axes turns (x, 0, 0) into (0, x, 0).
                if (k == 0) {
                    EXPECT_EQ(match->Fixed, ownFixed) << row.Key << " " << static_cast<char>(site.Letter);
                }
                const auto [x, y, z] = match->Coordinates(point[0], point[1], point[2]);
                std::vector<Position> again;
                SGMethods::CalculeAtomsPositions(&operators, x, y, z, again);
                // The coordinates handed back must still lie on the same kind of site. If fixing
                // them had moved the point onto a more symmetric position, or off its own, the
                // number of distinct points would change.
                ASSERT_EQ(again.size(), site.Multiplicity)
                    << row.Key << " " << static_cast<char>(site.Letter) << " from orbit point " << k;
            }
        }
    }
    // Guards against a hollow pass: with an empty table or empty site lists the loops above would
    // check nothing. The number must be updated whenever sites are added to the table or removed.
    EXPECT_EQ(sites, 3467u);
}

}  // namespace
