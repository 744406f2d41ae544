// The data and experiment sections: label, files, background functions,
// instrument properties with the label table's units and explanations,
// further objects, radiation lines, theoretical figures, areas and phases.
#include <gtest/gtest.h>

#include "tests/interpreter/text/ReportFixture.h"

namespace ReportTest {
namespace {

// Six properties, one background polynomial and an object list that ends in a null pointer, chosen
// so that one record reaches the labels, the units and the skipping of empty entries.
ResultsData MeasuredData()
{
    ResultsData data;
    data.Label = "Data 1";
    data.DataFiles = {"a.xye", "b.xye"};
    ResultsObjectsGeneral polynomial;
    polynomial.ObjectClass = "Polynomial";
    // A parameter that holds an array is written in square brackets after its name, each value
    // with its own uncertainty: 1 ± 0.1 and 2 ± 0.1 give "c [1.0(1) 2.0(1)]".
    polynomial.ParametersArrayDecimal = {{"c", std::vector<NumberESD>{N(1, 0.1), N(2, 0.1)}, 0}};
    data.BackgroundFunctions = {polynomial};
    // Written in code-unit order of the names, not in the table's order.
    data.PropertiesDecimal = {{"Zero", N(0.012, 0.003)},
                              {"SpecimenThickness", N(0.5)},
                              {"MonochromatorTwoTheta", N(26.6)},
                              {"IncidentAngle", N(10)},
                              {"Polarization", N(0.95)},
                              {"Displacement", N(0.001)}};
    ResultsObjectsGeneral sample = Object("Sample");
    sample.PropertiesDecimal = {{"Thickness", N(2)}};
    // The null entry must be passed over without a line of its own, so the expected text ends with
    // the lines of Sample.
    data.Objects = {std::make_shared<ResultsObjectsGeneral>(sample), nullptr};
    return data;
}

TEST(DataText, GoldenDataSection)
{
    Writers w;
    const ResultsData data = MeasuredData();
    // Properties of the data record take label and unit from the table, so MonochromatorTwoTheta
    // becomes "Monochromator Angle" with °2θ. The Thickness of the Sample object is written under
    // its plain name, without a unit. The uncertainty 0.003 of Zero shows as (3) on the last digit
    // of 0.012.
    EXPECT_EQ(w.data->GetResultText(&data),
              Lines({"Label: Data 1",
                     "Experimental data files: a.xye; b.xye",
                     "Background functions: 1",
                     "\tPolynomial c [1.0(1) 2.0(1)]",
                     "Displacement: 0.001 (in fraction of diffractometer radius)",
                     "Incident Angle: 10°",
                     "Monochromator Angle: 26.6°2θ",
                     "Polarization: 0.95 (in fraction of polarization)",
                     "Specimen Thickness: 0.5 (effective linear absorption(mm⁻¹) multiply capillary radius(mm) or "
                     "speciment thickness(mm))",
                     "Zero: 0.012(3)°2θ",
                     "Sample ",
                     "\tThickness: 2"}));
}

// The blank line belongs to the objects: it stands between the background functions and Sample,
// and goes away once the list is cleared. Sample is the last line here and has no space after it,
// unlike in the golden section, where a property line follows.
TEST(DataText, RecordWithoutPropertiesLeavesAnEmptyLineBeforeItsObjects)
{
    Writers w;
    ResultsData data;
    data.Label = "Data 3";
    data.BackgroundFunctions = {Object("Constant", "b", N(12))};
    data.Objects = {std::make_shared<ResultsObjectsGeneral>(Object("Sample"))};
    EXPECT_EQ(w.data->GetResultText(&data),
              Lines({"Label: Data 3", "Background functions: 1", "\tConstant b 12", "", "Sample"}));
    data.Objects.clear();
    EXPECT_EQ(w.data->GetResultText(&data), Lines({"Label: Data 3", "Background functions: 1", "\tConstant b 12"}));
}

// Only the label and Z are set, and the section of such a phase is just those two lines, which
// keeps the separators between phases easy to see.
ResultsPhase Phase(const std::string& label)
{
    ResultsPhase phase;
    phase.Label = label;
    phase.Z = 4;
    return phase;
}

TEST(ExperimentalText, GoldenExperimentSection)
{
    Writers w;
    ResultsExperimental experimental;
    experimental.Label = "Experimental 2";
    // The value is padded to the digit of its uncertainty: -0.01 ± 0.002 is written -0.010(2).
    experimental.PropertiesDecimal = {{"Zero", N(-0.01, 0.002)}};
    ResultsObjectsGeneral line = Object("Line");
    // A name takes the place of the class in the text, so the radiation line starts with "Kα1" and
    // not with "Line".
    line.set_Name("Kα1");
    line.ParametersDecimal = {{"wavelength", 0, N(1.5406)}, {"intensity", 1, N(1)}};
    experimental.RadiationLines = {line};
    experimental.Density = N(2.329, 0.001);
    experimental.MassAttenuation = N(63.7);
    experimental.AnomalousScattering = {Object("Anomalous", "fp", N(0.25))};
    experimental.Profiles = {Object("Lorentzian", "w", N(0.05, 0.01))};
    experimental.PeaksArea = N(1500);
    // An area of exactly 0 writes no line, so "Total phases" comes straight after "Peaks Area:
    // 1500".
    experimental.BackgroundArea = N(0);
    // Three phases show that the dashes stand between phases only: two separators, and none after
    // C.
    experimental.Phases = {Phase("A"), Phase("B"), Phase("C")};
    EXPECT_EQ(w.experimental->GetResultText(&experimental),
              Lines({"Label: Experimental 2",
                     "Zero: -0.010(2)°2θ",
                     "Radiation Lines: 1",
                     "\tKα1 λ 1.5406Å, Intensity 1",
                     "Theoretical Density: 2.329(1) g/cm³",
                     "Theoretical Mass Attenuation: 63.7 cm²/g",
                     "Custom Anomalous Scattering: 1",
                     "\tAnomalous fp 0.25",
                     "Profiles objects: 1",
                     "\tLorentzian w 0.05(1)",
                     "Peaks Area: 1500",
                     "Total phases: 3",
                     "\tLabel Phase: A",
                     "\tZ: 4",
                     "\t------------------------------",
                     "\tLabel Phase: B",
                     "\tZ: 4",
                     "\t------------------------------",
                     "\tLabel Phase: C",
                     "\tZ: 4"}));
}

// An absent area still gets its label. "Peaks Area: " keeps the space after the colon, while
// "Background Area:", the last line of the text, ends without it.
TEST(ExperimentalText, AreasWithoutValueAreWrittenEmptyAndZeroAreasNotAtAll)
{
    Writers w;
    ResultsExperimental experimental;
    experimental.Label = "E";
    // Both areas absent: each is a NaN, which counts as not 0.
    EXPECT_EQ(w.experimental->GetResultText(&experimental), Lines({"Label: E", "Peaks Area: ", "Background Area:"}));
    experimental.PeaksArea = N(0);
    experimental.BackgroundArea = N(0);
    EXPECT_EQ(w.experimental->GetResultText(&experimental), "Label: E");
    // With the peaks area still 0, only the background line returns, so each area is decided on
    // its own value.
    experimental.BackgroundArea = N(37.5, 0.5);
    EXPECT_EQ(w.experimental->GetResultText(&experimental), Lines({"Label: E", "Background Area: 37.5(5)"}));
}

TEST(RecordWriters, FunctionAndRadiationRecordTexts)
{
    Writers w;
    ResultsFunction function;
    function.Name = "Chebyshev";
    function.Values = {N(1.5, 0.1), N(-2)};
    EXPECT_EQ(w.function->GetResultText(&function), "Chebyshev 1.5(1) -2");
    // The plain values are emptied so that only the arrays are left to print. Each array gets its
    // own brackets, and an empty one is still written, as "[]".
    function.Values.clear();
    function.ValueArrays = {{N(1), N(2)}, {}};
    EXPECT_EQ(w.function->GetResultText(&function), "Chebyshev [1 2] []");

    // Written on its own, a radiation record gives bare numbers parted by a tab, without the λ, Å
    // and Intensity labels of the experiment section. Its objects follow on indented lines.
    ResultsRadiation radiation;
    radiation.Wavelength = N(1.5406, 0.0001);
    radiation.Intensity = N(0.5);
    radiation.Objects = {Object("Anomalous", "fp", N(-0.2))};
    EXPECT_EQ(w.radiation->GetResultText(&radiation), "1.5406(1)\t0.5\r\n\tAnomalous fp -0.2");
}

}  // namespace
}  // namespace ReportTest
