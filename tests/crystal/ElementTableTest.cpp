// The compiled-in element table: its order, the single-precision weights that
// reach calculations, the uncertainties and the symbol lookup.
#include "crystal/AtomicWeight.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Dovrakel::Objects::Atoms::AtomicWeight;
using Dovrakel::Objects::Atoms::AtomicWeightInfo;

// Checks the compiled-in table of atomic weights by row and by symbol lookup. Row turns an atomic
// number into an index by subtracting one, so it rests on the order that the first test verifies,
// and at() throws for a number outside the table. The suites after it compare single-precision
// fields exactly and look up symbols in several spellings.
const AtomicWeightInfo& Row(int z) { return AtomicWeight::AtomicWeightInfos().at(static_cast<std::size_t>(z - 1)); }

TEST(AtomicWeight, RowsStandInOrderOfAtomicNumber)
{
    const auto& rows = AtomicWeight::AtomicWeightInfos();
    // Fatal on a mismatch, so front() and back() below aren't called on an empty table.
    ASSERT_EQ(rows.size(), 118u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Z, static_cast<int>(i) + 1) << rows[i].Symbol;
    EXPECT_EQ(rows.front().Symbol, "H");
    EXPECT_EQ(rows.front().Name, "Hydrogen");
    EXPECT_EQ(rows.back().Symbol, "Og");
    EXPECT_EQ(rows.back().Name, "Oganesson");
}

TEST(AtomicWeight, WeightsReachCalculationsAsWidenedSinglePrecision)
{
    // The float nearest to 55.845, written out as a double. Storing the weights in double
    // precision would make this comparison fail and would shift calculated results.
    EXPECT_EQ(static_cast<double>(Row(26).Weight), 55.845001220703125);
    EXPECT_EQ(static_cast<double>(Row(1).Weight), 1.0080000162124634);
    // No standard atomic weight: a long-lived isotope's mass number.
    EXPECT_EQ(Row(43).Weight, 97.0f);
    EXPECT_EQ(Row(61).Weight, 145.0f);
    EXPECT_EQ(Row(94).Weight, 244.0f);
    EXPECT_EQ(Row(118).Weight, 294.0f);
    EXPECT_EQ(Row(92).Weight, 238.02892f);
    EXPECT_EQ(Row(92).WeightUncertainty, 0.00003f);
}

struct UncertaintyCase {
    int z;
    float uncertainty;
};

void PrintTo(const UncertaintyCase& c, std::ostream* os) { *os << "Z " << c.z; }

class WeightUncertainty : public ::testing::TestWithParam<UncertaintyCase> {};

// The rows whose uncertainty would otherwise sit one decimal place off.
TEST_P(WeightUncertainty, IsTheIupacValue) { EXPECT_EQ(Row(GetParam().z).WeightUncertainty, GetParam().uncertainty); }

// The symbol of the row names the test, so Z 32 appears as Ge.
INSTANTIATE_TEST_SUITE_P(Rows, WeightUncertainty,
                         ::testing::Values(UncertaintyCase{32, 0.008f}, UncertaintyCase{50, 0.007f},
                                           UncertaintyCase{51, 0.001f}, UncertaintyCase{52, 0.03f},
                                           UncertaintyCase{66, 0.001f}, UncertaintyCase{83, 0.00001f}),
                         [](const auto& info) { return std::string(Row(info.param.z).Symbol); });

struct LookupCase {
    std::string name;
    std::string text;
    // Empty when the text is no symbol in the table.
    std::optional<std::int16_t> z;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SymbolLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SymbolLookup, FindsTheAtomicNumber) { EXPECT_EQ(AtomicWeight::FindZ(GetParam().text), GetParam().z); }

// The whole text has to match, apart from upper and lower case: "F" gives fluorine and not the
// first symbol that starts with F, and "Fe3+" isn't stripped of its charge. Deuterium has no row
// of its own, so "D" finds nothing.
INSTANTIATE_TEST_SUITE_P(Texts, SymbolLookup,
                         ::testing::Values(LookupCase{"lower", "fe", 26}, LookupCase{"upper", "FE", 26},
                                           LookupCase{"usual", "Fe", 26}, LookupCase{"last", "og", 118},
                                           LookupCase{"first", "H", 1}, LookupCase{"ion", "Fe3+", std::nullopt},
                                           LookupCase{"deuterium", "D", std::nullopt},
                                           LookupCase{"prefix", "F", 9}, LookupCase{"empty", "", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
