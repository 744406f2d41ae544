// The experimental pattern object: its children and the checks between them
// and its properties, the children kept by position across runs, what
// reaches its carrier, and one calculation with stand-in phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExperimentalFixture.h"
#include "crystal/AtomInfo.h"

namespace DataTest {
namespace {

// Errors() is compared with these texts by equality, so each must match the recorded message to
// the letter, wording and punctuation included. A message changed in the program has to be changed
// here too.
const std::string CapillaryGeometry =
    "Capillary object can't be instantiated simultaneously with IncidentAngle and SpecimenThickness. They are "
    "diffractometer with different geometries";
const std::string CapillaryDisplacement =
    "Capillary object can't be instantiated simultaneously with displacement. They are diffractometer with "
    "different geometries";
const std::string AnomalousTwice = "AnomalousScattering object for a specific atom must only be instantiated once";

struct CheckCase {
    // Becomes the suffix of the gtest name, so it may hold only letters, digits and underscores
    // and must be unique in the list.
    std::string name;
    std::string script;  // an EXPERIMENTAL over "a.xye", calculated once
    // Each row is script line, error code, object word and message, in the order recorded. Lines
    // count from 1 at the top of the script. An empty list demands that both the build and the
    // calculation pass without an error.
    std::vector<ErrorRow> errors;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ExperimentalChildChecks : public ExperimentalFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ExperimentalChildChecks, RecordsItsErrors)
{
    // The script names "a.xye" and LoadPatterns reads it, so the file has to exist first.
    WriteData(10, 20, 0.5);
    LoadPatterns(GetParam().script);
    // Some checks act while the script is built and others may wait for the calculation.
    // Calculating only after a clean build lets one body serve both kinds and adds no follow-up
    // errors to the expected rows.
    if (Errors().empty()) Calculate();
    EXPECT_EQ(Errors(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExperimentalChildChecks,
    ::testing::Values(
        CheckCase{"SecondCapillaryAtItsOwnLine",
                  "EXPERIMENTAL \"a.xye\"\n    CAPILLARY 2\n    CAPILLARY 3\n    RADIATION 1.5406 1\n",
                  {{3, 1160, "CAPILLARY", ""}}},
        CheckCase{"SecondShiftPolynomial",
                  "EXPERIMENTAL \"a.xye\"\n    SHIFTPOLYNOMIALTAN 0.1\n    SHIFTPOLYNOMIALTAN 0.2\n",
                  {{3, 1160, "SHIFTPOLYNOMIALTAN", ""}}},
        CheckCase{"CapillaryWithIncidentAngle", "EXPERIMENTAL \"a.xye\"\n    CAPILLARY 2\n    IncidentAngle 10\n",
                  {{1, 1142, "EXPERIMENTAL", CapillaryGeometry}}},
        CheckCase{"CapillaryWithSpecimenThicknessAndDisplacement",
                  "EXPERIMENTAL \"a.xye\"\n    CAPILLARY 2\n    SpecimenThickness 1\n    Displacement 0\n",
                  {{1, 1142, "EXPERIMENTAL", CapillaryGeometry}, {1, 1142, "EXPERIMENTAL", CapillaryDisplacement}}},
        CheckCase{"BothConvolutionRanges",
                  "EXPERIMENTAL \"a.xye\"\n    ConvolutionXMax 3\n    ConvolutionSMax 0.2\n",
                  {{1, 1142, "EXPERIMENTAL", "ConvolutionXMax and ConvolutionSMax can not be instantiated simultaneously"}}},
        CheckCase{"ThreeFactorsForOneElement",
                  "EXPERIMENTAL \"a.xye\"\n    SCATTERINGFACTOR \"Fe\" 1 2\n    SCATTERINGFACTOR \"O\" 1 2\n"
                  "    SCATTERINGFACTOR \"fe\" 1 2\n    SCATTERINGFACTOR \"FE\" 1 2\n",
                  {{4, 1160, "SCATTERINGFACTOR", AnomalousTwice}, {5, 1160, "SCATTERINGFACTOR", AnomalousTwice}}},
        CheckCase{"EveryLineIntensityRefined",
                  "k = @1\nEXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 k\n",
                  {{2, 2100, "EXPERIMENTAL", "At least one radiation can't be intensity refine"}}},
        CheckCase{"OneLineIntensityFixed",
                  "k = @0.5\nEXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    RADIATION 1.5444 k\n", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExperimentalFixture, PhasesFollowTheirBlocksByPosition)
{
    WriteData(10, 20, 0.5);
    // Only the label differs between the blocks, so a label read back later tells which block an
    // object took.
    const auto phase = [](const char* label) { return std::string("    PHASE \"") + label + "\"\n        PEAKXI 15 1\n"; };
    LoadPatterns("EXPERIMENTAL \"a.xye\"\n" + phase("a") + phase("b") + phase("c"));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // This reference outlives the rebuild below because BuildPatterns updates the object at a
    // position in place as long as its class word stays the same. A SIMULATION in that position
    // would replace the object and leave the reference dangling.
    ExperimentalBase& e = Pattern();
    ASSERT_EQ(e.phases.size(), 3u);
    const auto first = e.phases[0], second = e.phases[1];

    // One block fewer and the two left in another order: the last phase goes,
    // each other phase takes the block at its position.
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n" + phase("c") + phase("a"));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ASSERT_EQ(e.phases.size(), 2u);
    EXPECT_EQ(e.phases[0], first);
    EXPECT_EQ(e.phases[1], second);
    // The object that was "a" now carries "c": identity goes with the position, and the label is
    // merely rewritten.
    EXPECT_EQ(first->get_Label(), "c");
    EXPECT_EQ(second->get_Label(), "a");
    // The generic child list has to shrink together with the typed one; it is a separate container
    // that could keep the dropped phase.
    EXPECT_EQ(e.ChildrenList.at(ExperimentalBase::PhasesList)->size(), 2u);
}

TEST_F(ExperimentalFixture, ChildrenFollowTheirBlocksByPosition)
{
    WriteData(10, 20, 0.5);
    LoadPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5 1\n    RADIATION 1.6 0.5\n    RADIATION 1.7 0.25\n"
                 "    GAUSS 0.1\n    LORENTZ 0.1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ExperimentalBase& e = Pattern();
    const auto first = e.radiations[0], second = e.radiations[1];
    ASSERT_EQ(e.radiations.size(), 3u);
    ASSERT_TRUE(e.profiles && e.profiles->size() == 2u);
    EXPECT_EQ(e.ChildrenList.at(ExperimentalBase::RadiationsList)->size(), 3u);

    // One block fewer and the two left swapped: the last object goes, each
    // other object takes the block at its position.
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.6 0.5\n    RADIATION 1.5 1\n    GAUSS 0.1\n");
    // The carrier checks below look at evaluated numbers, so a calculation has to follow the
    // rebuild.
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ASSERT_EQ(e.radiations.size(), 2u);
    EXPECT_EQ(e.radiations[0], first);
    EXPECT_EQ(e.radiations[1], second);
    // The first object was built with 1.5 and has taken the 1.6 of the block now at its position;
    // the second went from 1.6 to 1.5.
    EXPECT_EQ(first->radiationCarrier->Values[0], 1.6);
    EXPECT_EQ(second->radiationCarrier->Values[0], 1.5);
    EXPECT_EQ(e.ChildrenList.at(ExperimentalBase::RadiationsList)->size(), 2u);
    EXPECT_EQ(e.profiles->size(), 1u);
    EXPECT_EQ(e.carrier.Profiles, e.profiles);
    // The carrier lists the lines that are left, the strongest first.
    ASSERT_EQ(e.carrier.Radiations.size(), 2u);
    // Script order and carrier order differ here: the second line has intensity 1 against 0.5, so
    // it comes first and its wavelength 1.5 becomes Lambda.
    EXPECT_EQ(e.carrier.Radiations[0], second->radiationCarrier);
    EXPECT_EQ(e.carrier.CarrierToCalcule.Lambda, 1.5);
}

TEST_F(ExperimentalFixture, InstrumentValuesReachTheCarrier)
{
    WriteData(10, 20, 0.5);
    LoadPatterns("EXPERIMENTAL \"a.xye\"\n    CAPILLARY 2 0.1 0.2\n        EnableShift false\n"
                 "    SHIFTPOLYNOMIALTAN 0.1 0.2\n    Zero 0.05\n    Polarization 0.5\n    VariableSlit true\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // A reference, not a copy, so the checks after the rebuild see the updated carrier.
    const CarrierExperimental& c = Carrier();
    EXPECT_EQ(c.Zero, 0.05);
    EXPECT_EQ(c.PK, 0.5);
    // The script sets neither Cutoff nor ProfileXMax; 0.001 and 4 are what a measured pattern
    // falls back to. A simulation falls back to other values, tested further down.
    EXPECT_EQ(c.Cutoff, 0.001);
    EXPECT_EQ(c.ProfileXMax, 4.0);
    EXPECT_TRUE(c.VariableSlit);
    EXPECT_TRUE(c.UseAnomalousScattering);
    EXPECT_EQ(c.MuR, 2.0);
    EXPECT_EQ(c.DispL, 0.1);
    EXPECT_EQ(c.DispV, 0.2);
    EXPECT_TRUE(c.IsIntensityCorrect);
    // EnableShift false turns off the shift correction alone: the intensity correction stays on
    // and both displacements still arrive above.
    EXPECT_FALSE(c.IsShiftCorrect);
    EXPECT_EQ(c.ShiftTan, (std::vector<double>{0.1, 0.2}));
    // Nothing in this script feeds Alpha, and the carrier marks that with NaN, not 0. MuR turns
    // NaN in the same way once the capillary is gone, whereas Zero returns to 0.
    EXPECT_TRUE(std::isnan(c.Alpha));

    // Blocks removed from the script stop reaching the carrier.
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n");
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(Pattern().GetCapillary(), nullptr);
    EXPECT_EQ(c.nMuR, nullptr);
    EXPECT_EQ(c.nDispL, nullptr);
    EXPECT_FALSE(c.IsIntensityCorrect);
    EXPECT_TRUE(std::isnan(c.MuR));
    EXPECT_FALSE(c.ShiftTan.has_value());
    EXPECT_EQ(c.Zero, 0.0);
}

TEST_F(ExperimentalFixture, ASimulationDrawsWholePeaksUnlessTold)
{
    BuildPatterns("SIMULATION\nSIMULATION\n    Cutoff 0.01\n    ProfileXMax 3\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto values = [this](std::size_t i) {
        CarrierExperimental& c = Carrier(i);
        // The carrier is evaluated directly, so no x interval or full simulation is needed to see
        // the two limits.
        c.Calcule(nullptr);
        return std::pair(c.Cutoff, c.ProfileXMax);
    };
    EXPECT_EQ(values(0), std::pair(0.0, 20.0));
    EXPECT_EQ(values(1), std::pair(0.01, 3.0));
    // Processed again with other text, the same rule holds.
    BuildPatterns("SIMULATION\n    Cutoff 0.02\nSIMULATION\n");
    // The two limits fall back independently: a given Cutoff of 0.02 leaves ProfileXMax at 20. The
    // second object, which held 0.01 and 3, must lose both when its lines disappear.
    EXPECT_EQ(values(0), std::pair(0.02, 20.0));
    EXPECT_EQ(values(1), std::pair(0.0, 20.0));
}

// ---------------------------------------------------------------- calculation with phases

class PatternWithPhases : public ExperimentalFixture {
protected:
    void SetUp() override
    {
        WriteData(10, 20, 0.5);
        // The data file is read here once. Tests that later call BuildPatterns update this same
        // object and do not read the file again, so they depend on the points loaded now.
        LoadPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    POLYNOMIAL 3\n");
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
};

TEST_F(PatternWithPhases, WithoutPhasesOnlyTheBackground)
{
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const DataXYE& e = Pattern();
    EXPECT_EQ(e.yCalculated, e.background);
    // A polynomial with the single coefficient 3 is constant, so the value is 3 at x = 10 wherever
    // the polynomial is centred.
    EXPECT_EQ(e.yCalculated->at(0).front(), 3.0);
}

TEST_F(PatternWithPhases, PhasesAddTheirPeaksToTheBackground)
{
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    POLYNOMIAL 3\n    GAUSS 0.2\n"
                  "    PHASE\n        PEAKXI 12 10\n    PHASE\n        PEAKXI 18 5\n");
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const ExperimentalBase& e = Pattern();
    const std::vector<double>& y = e.yCalculated->at(0);
    const std::vector<double>& x = e.points.xValues->at(0);
    // Each peak stands on the background at its position; between them only the background is left.
    for (std::size_t j = 0; j < x.size(); ++j) {
        // Comparing x exactly works because the grid runs from 10 in steps of 0.5, and such
        // numbers have exact binary forms. At 15, three units from either peak, the pattern must
        // be exactly the background, with no tail left over.
        if (x[j] == 12.0 || x[j] == 18.0) {
            EXPECT_GT(y[j], 3.0 + 1.0) << x[j];
        } else if (x[j] == 15.0) {
            EXPECT_EQ(y[j], 3.0);
        }
    }
    // Has to be a copy: ZeraArrays clears the calculated pattern, and a reference would then
    // compare the work arrays with zeros.
    const Segments pattern = *e.yCalculated;
    // A derivative pass adds functions and phases into the work arrays alone.
    Pattern().ZeraArrays();
    Pattern().CalculeYc(true);
    EXPECT_EQ(*Pattern().work, pattern);
    for (double v : Pattern().yCalculated->at(0)) EXPECT_EQ(v, 0.0);
}

// Phases whose pre-calculation records an error ("No reflection found"): a
// phase that ran has evaluated its Scale of 2, one that never started keeps 1.
class PhasesThatFail : public PatternWithPhases {
protected:
    static constexpr int count = 256;
    void SetUp() override
    {
        PatternWithPhases::SetUp();
        std::string script = "EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n";
        for (int i = 0; i < count; ++i) script += "    PHASE\n        Scale 2\n";
        BuildPatterns(script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
    int Started()
    {
        // The count rests on Scale being 1 until evaluated; a script value of 1 would make started
        // and untouched phases look alike.
        int started = 0;
        for (const auto& phase : Pattern().phases) started += phase->scale == 2.0 ? 1 : 0;
        return started;
    }
};

TEST_F(PhasesThatFail, EveryPhaseRunsAndTheFirstOneReports)
{
    Calculate();
    // Each phase runs whatever the others report, and the run hears what a
    // loop in order would have heard before it stopped: the first phase.
    EXPECT_EQ(Started(), count);
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{3, 4110, "PHASE", "No reflection found"}}));
}

TEST_F(PhasesThatFail, ACancelledTokenEndsTheLoopQuietly)
{
    // The steps are called one by one so that the cancellation falls between them: the pattern
    // itself is prepared, and the token is already cancelled when the phase loop begins.
    Pattern().PreCalculeNode();
    pools.CancelAsyncWrite(true, false);
    EXPECT_NO_THROW(Pattern().PreCalculePhases());
    EXPECT_EQ(Started(), 0);
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

// ---------------------------------------------------------------- element table

class ElementTable : public ExperimentalFixture {
protected:
    // Hides the Load of DataHarness: it takes only the child lines, indented by four spaces, and
    // puts them under an EXPERIMENTAL. Since it asserts a clean build, errors a test sees
    // afterwards come from Calculate.
    void Load(const std::string& block)
    {
        WriteData(10, 20, 0.5);
        LoadPatterns("EXPERIMENTAL \"a.xye\"\n    GAUSS 0.2\n" + block);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }

    // A phase of a cubic cell with the given atom lines.
    static std::string CellPhase(const std::vector<std::string>& atoms)
    {
        std::string text = "    PHASE\n        CELL \"P M -3 M\" 10\n";
        for (const std::string& atom : atoms) text += "            " + atom + "\n";
        return text;
    }

    std::shared_ptr<Dovrakel::Objects::Atoms::AtomInfo> Record(std::int16_t z)
    {
        // An element without a record gives null; z is the atomic number, such as 29 for copper.
        return Carrier().AtomInfos.Find(z).value_or(nullptr);
    }
};

TEST_F(ElementTable, OneRecordPerElementOfThePhases)
{
    Load("    RADIATION 1.5406 1\n" + CellPhase({"FE3+ 0 0 0 1 0.01", "O2- 0.5 0 0 1 0.01", "CU 0.5 0.5 0 1 0.01"}) +
         CellPhase({"CU2+ 0 0 0 1 0.01", "CU1+ 0.5 0.5 0.5 1 0.01"}) + "    PHASE\n        PEAKXI 15 1\n");
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    std::vector<std::pair<std::int16_t, std::string>> records;
    for (const auto& [z, record] : Carrier().AtomInfos.Snapshot()) records.emplace_back(z, record->Symbol.value_or(""));
    // Five atoms give three records, because CU, CU2+ and CU1+ share the one of copper. The order
    // is that of first appearance, not of atomic number, and the phase of user peaks adds nothing.
    EXPECT_EQ(records, (std::vector<std::pair<std::int16_t, std::string>>{{26, "Fe"}, {8, "O"}, {29, "Cu"}}));
    const auto cu = Record(29);
    // The expected weight is a float widened to double. The double literal 63.546 is a slightly
    // different number and would fail the equality.
    EXPECT_EQ(cu->Weight, static_cast<double>(63.546f));
    ASSERT_TRUE(cu->Scattering && cu->Scattering->Values);
    EXPECT_LT(cu->Scattering->Values->X, -1.0);  // f′ of copper just above its K edge
    EXPECT_GT(cu->Absorption, 0.0);
    EXPECT_EQ(cu->Scattering->X, nullptr);
}

TEST_F(ElementTable, AtomsNeedARadiation)
{
    Load(CellPhase({"SI 0 0 0 1 0.01"}));
    Calculate();
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{
                            {1, 1143, "EXPERIMENTAL", "A radiation object must be assigned to utilize diffraction by atoms"}}));
}

TEST_F(ElementTable, PhasesOfUserPeaksNeedNoRadiation)
{
    Load("    PHASE\n        PEAKXI 15 1\n");
    Calculate();
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
}

TEST_F(ElementTable, AboveTheTablesOnlyAWarning)
{
    // A wavelength of 0.3 corresponds to about 12398.4 / 0.3 = 41328 eV, beyond the 30000 eV where
    // the tables end. The record is still made and keeps its weight; only the scattering values
    // and the absorption are missing.
    Load("    RADIATION 0.3 1\n" + CellPhase({"CU 0 0 0 1 0.01"}));
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_NE(pools.get_TerminalText().find(
                  "There Energy of radiation (41328eV) is lagger than maximum data in database (30000eV)."),
              std::string::npos)
        << pools.get_TerminalText();
    const auto cu = Record(29);
    EXPECT_FALSE(cu->Scattering->Values.has_value());
    EXPECT_EQ(cu->Absorption, 0.0);
    EXPECT_EQ(cu->Weight, static_cast<double>(63.546f));
}

TEST_F(ElementTable, AScatteringFactorServesItsElement)
{
    // At this wavelength the tables have no values for copper, so the 0.5 and 1.5 found below can
    // only come from the factor.
    Load("    RADIATION 0.3 1\n    SCATTERINGFACTOR \"Cu\" 0.5 1.5\n" + CellPhase({"CU 0 0 0 1 0.01"}));
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // Held across both rebuilds: the later checks pass only if the table updates this record in
    // place and does not make a new one.
    const auto cu = Record(29);
    // Good for the first rebuild, where the factor keeps its position. The last script has no
    // factor, so this reference must not be used after it.
    const auto& factor = *Pattern().scatteringFactors.at(0);
    EXPECT_EQ(cu->Scattering->X, factor.get_Fn1());
    EXPECT_EQ(cu->Scattering->Y, factor.get_Fn2());
    EXPECT_EQ(cu->Scattering->Values->X, 0.5);
    EXPECT_EQ(cu->Scattering->Values->Y, 1.5);
    EXPECT_EQ(cu->Weight, static_cast<double>(63.546f));

    // New values keep the pair they replace.
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    GAUSS 0.2\n    RADIATION 0.3 1\n    SCATTERINGFACTOR \"Cu\" 0.7 1.5\n" +
                  CellPhase({"CU 0 0 0 1 0.01"}));
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(cu->Scattering->X, factor.get_Fn1());
    EXPECT_EQ(cu->Scattering->Values->X, 0.7);
    // The second calculation moves 0.5 and 1.5 here before 0.7 and 1.5 take their place.
    EXPECT_EQ(cu->PreviousValues.X, 0.5);
    EXPECT_EQ(cu->PreviousValues.Y, 1.5);

    // Without its factor the element no longer points into the script objects.
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    GAUSS 0.2\n    RADIATION 1.5406 1\n" + CellPhase({"CU 0 0 0 1 0.01"}));
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(cu->Scattering->X, nullptr);
    EXPECT_EQ(cu->Scattering->Y, nullptr);
    // The wavelength is back at 1.5406, within the tables, so the value comes from them again and
    // not from the removed factor's 0.7.
    EXPECT_LT(cu->Scattering->Values->X, -1.0);
}

}  // namespace
}  // namespace DataTest
