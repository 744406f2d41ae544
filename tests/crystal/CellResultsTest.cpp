// What a cell reports: symmetry texts, the lattice parameters with the texts and uncertainties
// of their nodes by lattice system, volume, density, the atom records and |F|.

#include "CellFixture.h"

#include <cmath>

namespace CellTest {
namespace {

using Dovrakel::Results::ResultsCell;

class CellResults : public CellFixture {
protected:
    // Builds, pre-calculates and reports in that order, into a fresh record. A test that needs a
    // record with earlier contents has to call GetResults itself.
    ResultsCell Report(const std::string& script)
    {
        BuildCell(script);
        PreCalcule();
        EXPECT_TRUE(Errors().empty());
        ResultsCell results;
        cell->GetResults(results, &data);
        return results;
    }
};

TEST_F(CellResults, ACubicCellReportsOneNodeForItsThreeLengths)
{
    const ResultsCell r = Report("a = @5.64{±0.002}\nCELL \"F M -3 M\" a\n    NA1+ 0 0 0 1 0.01\n    CL1- 0.5 0.5 0.5 1 0.01\n");
    EXPECT_EQ(r.SpaceGroupHM, "F M -3 M");
    EXPECT_EQ(r.SGNumber, 225);
    EXPECT_EQ(r.Laue, "m-3m");
    EXPECT_EQ(r.Lattice, "Cubic");
    // The single declared length serves all three axes, so each of them carries the variable's
    // name, value and uncertainty.
    for (const auto* length : {&r.A, &r.B, &r.C}) {
        EXPECT_EQ(length->Text, "a");
        EXPECT_EQ(length->Format, "G9");
        EXPECT_EQ(length->Value, 5.64);
        EXPECT_NEAR(length->ESD, 0.002, 1e-12);
    }
    // The angles are fixed by the cubic system and have no node behind them, hence the empty text
    // and the NaN uncertainty.
    for (const auto* angle : {&r.Alpha, &r.Beta, &r.Gamma}) {
        EXPECT_EQ(angle->Text, "");
        EXPECT_EQ(angle->Format, "G8");
        EXPECT_EQ(angle->Value, 90.0);
        EXPECT_TRUE(std::isnan(angle->ESD));
    }
    // V = a³, σV = 3 a² σa (to the forward difference's 1e-4 relative step).
    EXPECT_NEAR(r.Volume.Value, 5.64 * 5.64 * 5.64, 1e-9);
    // The expected value is 3 × 31.8096 × 0.002 ≈ 0.19086. A forward difference of a³ with a
    // relative step of 1e-4 is too large by about the same fraction, 1.9e-5, which the tolerance
    // of 3e-5 admits.
    EXPECT_NEAR(r.Volume.ESD, 3 * 5.64 * 5.64 * 0.002, 3e-5);
    EXPECT_TRUE(r.Density.HasValue);
    EXPECT_GT(r.Density.Value, 2.0);
    ASSERT_TRUE(r.Atoms.has_value());
    EXPECT_EQ(r.Atoms->size(), 2u);
    EXPECT_EQ(r.Atoms->at(1).Type, "CL1-");
    for (const auto& [key, record] : Records()) EXPECT_DOUBLE_EQ(record->FResults, std::sqrt(record->F2));
}

TEST_F(CellResults, AMonoclinicCellWithUniqueAxisCReportsItsAngleOnGamma)
{
    const ResultsCell r = Report("g = 100{±0.05}\nCELL \"P 1 1 21/B\" 5 6 7 g\n    FE 0.1 0.2 0.3 1 0.01\n");
    EXPECT_EQ(r.Lattice, "Monoclinic");
    // The one free angle is written fourth in the script and must reach gamma for this setting,
    // while alpha and beta are fixed at 90 without uncertainty.
    EXPECT_EQ(r.Gamma.Text, "g");
    EXPECT_NEAR(r.Gamma.ESD, 0.05, 1e-12);
    EXPECT_EQ(r.Gamma.Value, 100.0);
    EXPECT_TRUE(std::isnan(r.Alpha.ESD));
    EXPECT_TRUE(std::isnan(r.Beta.ESD));
    EXPECT_EQ(r.Beta.Value, 90.0);
    // A length written as a plain number reports that number as its text.
    EXPECT_EQ(r.C.Text, "7");
}

TEST_F(CellResults, ALaueSymbolLeavesTheSpaceGroupFieldsAsTheyWere)
{
    BuildCell("CELL \"m-3m\" 4.0\n");
    PreCalcule();
    ResultsCell r;
    // Marks set beforehand: a Laue symbol names no space group, so GetResults must not write to
    // these two fields. A caller reusing a record therefore keeps whatever was there.
    r.SpaceGroupHM = "earlier";
    r.SGNumber = 7;
    cell->GetResults(r, &data);
    EXPECT_EQ(r.SpaceGroupHM, "earlier");
    EXPECT_EQ(r.SGNumber, 7);
    EXPECT_EQ(r.Laue, "m-3m");
    // Without atoms: no density and no atom records.
    EXPECT_FALSE(r.Density.HasValue);
    EXPECT_TRUE(std::isnan(r.Density.Value));
    EXPECT_TRUE(!r.Atoms || r.Atoms->empty());
}

TEST_F(CellResults, SurplusAtomRecordsAreRemoved)
{
    const std::string three = "CELL \"F M -3 M\" 5.64\n    NA 0 0 0 1 0.01\n    CL 0.5 0.5 0.5 1 0.01\n"
                              "    NA 0.25 0.25 0.25 1 0.01\n";
    // The result is kept and filled a second time below, so the report has to shrink an existing
    // list from four to three and not only write over its entries.
    ResultsCell r = Report(three + "    CL 0.1 0.1 0.1 1 0.01\n");
    ASSERT_EQ(r.Atoms->size(), 4u);
    BuildCell(three);
    PreCalcule();
    cell->GetResults(r, &data);
    EXPECT_EQ(r.Atoms->size(), 3u);
}

TEST_F(CellResults, DensityOfAKnownMassAndVolume)
{
    BuildCell("CELL \"P 1\" 5 6 7 80 90 100\n    FE 0.1 0.2 0.3 1 0.01\n");
    auto info = std::make_shared<AtomInfo>(26, std::string("FE"));
    // Set before PreCalcule, which attaches the record to the atom. One atom on the single
    // position of P 1 with full occupancy makes the cell's mass exactly this weight.
    info->Weight = 233.76;
    atomInfos.Set(26, info);
    PreCalcule();
    // The volume is passed in, so 181 is used and not the volume of the cell above: 1.66053906717
    // × 233.76 / 181 ≈ 2.14457.
    EXPECT_NEAR(cell->CalculeDensity(181.0), 2.144572443881538, 2.144572443881538 * 1e-15);
    // σρ = (10 / N_A) σV M / V² without a mass uncertainty of the record's weight.
    const double esd = cell->CalculeDensityEsd(181.0, 0.5);
    EXPECT_GT(esd, 0.0);
    // The two contributions, σM/V from the mass and M σV/V² from the volume, are added in
    // quadrature before the factor is applied. The volume's part alone is 1.66054 × 116.88 / 32761
    // ≈ 0.00592.
    EXPECT_LT(std::abs(esd - 1.6605390671738467 * std::hypot(Atom(0).TotalWeigthEsd() / 181.0, 233.76 * 0.5 / (181.0 * 181.0))), 1e-15);
}

}  // namespace
}  // namespace CellTest
