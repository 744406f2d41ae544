// The general object text: construction line, property lines, nested children,
// label tables, and the null-record and collaborator errors.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ContainerExceptions.h"
#include "foundation/NumberServices.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace {

using Dovrakel::Results::NumberESD;
using Dovrakel::Results::ResultsObjectsGeneral;
using Dovrakel::Results::Text::ResultLabelInfoModel;
using Dovrakel::Results::Text::ResultsObjectsGeneralText;
using Plinthos::DependencyInjection::ArgumentException;

// HasValue has to be set here: a default NumberESD writes as empty text, as the "Other" property
// further down shows. An esd of zero leaves out the bracketed uncertainty, so Num(2.5) reads "2.5"
// while Num(5.4, 0.02) reads "5.40(2)".
NumberESD Num(double value, double esd = 0.0, const char* format = "G9")
{
    NumberESD n;
    n.Value = value;
    n.ESD = esd;
    n.Format = format;
    n.HasValue = true;
    return n;
}

class GeneralText : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no writer state carries over from one test
    // to the next.
    ResultsObjectsGeneralText writer{std::make_shared<Plinthos::Numbers::NumberServices>()};
};

TEST_F(GeneralText, ConstructionLineFollowsParameterPositionsAcrossKinds)
{
    ResultsObjectsGeneral phase;
    phase.set_Name("Phase");
    phase.ParametersDecimal = {{"a", 0, Num(5.4, 0.02)}};
    phase.ParametersString = {{"b", "text", 1}};
    EXPECT_EQ(writer.GetConstructionString(&phase, nullptr, nullptr), "Phase a 5.40(2), b text");

    // Every kind, given out of position order; the string list wins a shared position.
    ResultsObjectsGeneral all;
    all.ObjectClass = "THING";
    // The initialisers differ by kind. Decimal, integer and boolean entries take name, position,
    // value; string and array entries take name, value, position. Swapping the last two of an
    // integer entry still compiles and moves the parameter.
    all.ParametersDecimal = {{"d", 5, Num(2.5)}};
    all.ParametersArrayDecimal = {{"da", std::vector<NumberESD>{Num(1, 0.1), Num(2, 0.1)}, 4}};
    all.ParametersInteger = {{"i", 3, -7}};
    all.ParametersArrayInteger = {{"ia", std::vector<int32_t>{1, 2, 3}, 2}};
    all.ParametersBoolean = {{"f", 1, false}};
    // Position 5 is claimed by both the decimal "d" and the string "shadow". Only the string is
    // written, so "d" with its 2.5 is missing from the expected line although it counts as a
    // parameter.
    all.ParametersString = {{"s", "word", 0}, {"shadow", "first", 5}};
    EXPECT_EQ(writer.GetConstructionString(&all, nullptr, nullptr),
              "THING s word, f False, ia [1 2 3], i -7, da [1.0(1) 2.0(1)], shadow first");
}

TEST_F(GeneralText, PositionsBeyondTheParameterCountAreNotWritten)
{
    // Positions 0 and 2 with none at 1: two parameters, so only position 0.
    ResultsObjectsGeneral gap;
    gap.ObjectClass = "GAP";
    // Position 1 lies within the count but has no entry; it adds neither text nor a comma, so the
    // line ends after "x 1".
    gap.ParametersDecimal = {{"x", 0, Num(1)}, {"z", 2, Num(3)}};
    EXPECT_EQ(writer.GetConstructionString(&gap, nullptr, nullptr), "GAP x 1");

    // An integer array without its array is passed over for that position.
    ResultsObjectsGeneral absent;
    absent.ObjectClass = "ABSENT";
    // Both entries claim position 0. The array entry has a name but no array, so the integer gets
    // the place and no empty brackets appear.
    absent.ParametersArrayInteger = {{"ia", std::nullopt, 0}};
    absent.ParametersInteger = {{"i", 0, 4}};
    EXPECT_EQ(writer.GetConstructionString(&absent, nullptr, nullptr), "ABSENT i 4");

    ResultsObjectsGeneral bare;
    bare.ObjectClass = "BARE";
    // The construction line keeps the space after the class word even with no parameters, while
    // the full text drops it at its end. Both forms are pinned because the nested text below
    // depends on them.
    EXPECT_EQ(writer.GetConstructionString(&bare, nullptr, nullptr), "BARE ");
    EXPECT_EQ(writer.GetResultText(&bare), "BARE");
}

TEST_F(GeneralText, LabelsAndSuffixesReplaceNamesByPlace)
{
    ResultsObjectsGeneral line;
    line.set_Name("Kα1");
    // The entries are listed against their positions on purpose. Labels and suffixes are picked by
    // position, not by list order: wavelength at 0 gets "λ" and "Å", intensity at 1 gets
    // "Intensity" and an empty suffix that adds nothing.
    line.ParametersDecimal = {{"intensity", 1, Num(1)}, {"wavelength", 0, Num(1.5406)}};
    const std::vector<std::string> labels{"λ", "Intensity"};
    const std::vector<std::string> suffixes{"Å", ""};
    EXPECT_EQ(writer.GetConstructionString(&line, &labels, &suffixes), "Kα1 λ 1.5406Å, Intensity 1");
}

TEST_F(GeneralText, PropertiesSortByCodeUnitsWithReadableNames)
{
    ResultsObjectsGeneral record;
    record.ObjectClass = "DATA";
    // Sorting uses the stored name, not the text shown. "TwoTheta" is therefore placed under T,
    // after "ShiftTwoTheta", though it prints as "2θ", and "background" comes last although it
    // prints with a capital.
    record.PropertiesDecimal = {{"TwoTheta", Num(10)}, {"Zero", Num(0.5)}};
    record.PropertiesString = {{"background", "linear"}, {"PhaseName", "quartz"}};
    record.PropertiesBoolean = {{"Zero", true}};
    record.PropertiesInteger = {{"Multiplicity", 6}};
    record.PropertiesArrayInteger = {{"Orders", {1, 2, 3}}};
    record.PropertiesArrayDecimal = {{"ShiftTwoTheta", {Num(1, 0.1), Num(2, 0.1)}}};
    // Upper case sorts before lower case; the two "Zero" keep list order
    // (boolean before decimal); "Zero" as a whole word reads as a digit.
    EXPECT_EQ(writer.GetPropertiesString(&record, nullptr),
              "Multiplicity: 6\r\n"
              "Orders: [1 2 3]\r\n"
              "Phase Name: quartz\r\n"
              "Shift 2θ: [1.0(1) 2.0(1)]\r\n"
              "2θ: 10\r\n"
              "0: True\r\n"
              "0: 0.5\r\n"
              "Background: linear");
}

TEST_F(GeneralText, LabelTableGivesLabelUnitAndExplanation)
{
    // Each row holds the property name, label, unit and explanation. An empty label falls back to
    // the readable name, so "IncidentAngle" prints as "Incident Angle"; the unit follows the
    // number directly, and the explanation goes in brackets after a space.
    const std::vector<ResultLabelInfoModel> table{
        {"Zero", "Zero", "°2θ", ""},
        {"Displacement", "", "", "in fraction of diffractometer radius"},
        {"MonochromatorTwoTheta", "Monochromator Angle", "°2θ", ""},
        {"IncidentAngle", "", "°", ""},
    };
    ResultsObjectsGeneral record;
    record.ObjectClass = "DATA";
    // The lower-case "zero" still finds the row "Zero", so the lookup ignores case. The table's
    // label is printed as it stands, not turned into the digit 0 as in the test without a table.
    record.PropertiesDecimal = {{"zero", Num(0.012, 0.003)},
                                {"Displacement", Num(0.001)},
                                {"MonochromatorTwoTheta", Num(26.6)},
                                {"IncidentAngle", Num(10)},
                                {"Other", NumberESD{}}};
    EXPECT_EQ(writer.GetPropertiesString(&record, &table),
              "Displacement: 0.001 (in fraction of diffractometer radius)\r\n"
              "Incident Angle: 10°\r\n"
              "Monochromator Angle: 26.6°2θ\r\n"
              "Other: \r\n"
              "Zero: 0.012(3)°2θ");
}

TEST_F(GeneralText, ChildrenNestOneTabPerLevel)
{
    // The records are built from the innermost outwards because Children holds copies: a change to
    // grandchild after it is put into child would not reach the parent's text.
    ResultsObjectsGeneral grandchild;
    grandchild.ObjectClass = "SPLIT";
    grandchild.PropertiesDecimal = {{"Ratio", Num(0.5)}};

    ResultsObjectsGeneral child;
    child.ObjectClass = "GAUSS";
    child.ParametersDecimal = {{"w", 0, Num(0.1, 0.01)}};
    child.Children = {grandchild};

    ResultsObjectsGeneral plain;
    plain.ObjectClass = "LORENTZ";

    ResultsObjectsGeneral parent;
    parent.set_Name("  ");  // blank: the class word stands for the name
    parent.ObjectClass = "PROFILE";
    parent.PropertiesInteger = {{"Count", 2}};
    parent.Children = {child, plain};

    // An object's properties and its children both stand one tab deeper than its own line,
    // properties first: PROFILE at 0, Count and GAUSS at 1, SPLIT at 2, Ratio at 3. The space
    // after a class word survives inside the text, as in "SPLIT ", but is cut at the very end,
    // after "LORENTZ".
    EXPECT_EQ(writer.GetResultText(&parent),
              "PROFILE \r\n"
              "\tCount: 2\r\n"
              "\tGAUSS w 0.10(1)\r\n"
              "\t\tSPLIT \r\n"
              "\t\t\tRatio: 0.5\r\n"
              "\tLORENTZ");
}

TEST_F(GeneralText, NullRecordsAreArgumentErrors)
{
    // Returns the parameter name carried by the error, or "no error" if the call returns normally,
    // so a lost check shows up as a failed comparison. Both returns must have the same type for
    // the lambda's deduced result, hence the explicit std::string.
    const auto paramOf = [](auto call) {
        try {
            call();
        } catch (const ArgumentException& e) {
            return e.ParamName();
        }
        return std::string("no error");
    };
    EXPECT_EQ(paramOf([&] { writer.GetResultText(nullptr); }), "iresults");
    EXPECT_EQ(paramOf([&] { writer.GetResultText(nullptr, nullptr, nullptr, nullptr); }), "iresults");
    // The construction line names its argument "results" where the other calls say "iresults"; the
    // two must not be merged.
    EXPECT_EQ(paramOf([&] { writer.GetConstructionString(nullptr, nullptr, nullptr); }), "results");
    EXPECT_EQ(paramOf([&] { writer.GetPropertiesString(nullptr, nullptr); }), "iresults");
    // The list forms accept null and answer with no list instead of throwing.
    EXPECT_FALSE(writer.GetParametersStringList(nullptr).has_value());
    EXPECT_FALSE(writer.GetPropertiesStringList(nullptr).has_value());
}

TEST_F(GeneralText, ShortLabelArraysAreFaultsNotOverruns)
{
    ResultsObjectsGeneral line;
    line.ObjectClass = "RADIATION";
    // Position 0 finds its label, but position 1 asks for a second one that the array lacks. The
    // lookup has to be range-checked to give out_of_range here; an unchecked index would be
    // undefined behaviour.
    line.ParametersDecimal = {{"a", 0, Num(1)}, {"b", 1, Num(2)}};
    const std::vector<std::string> one{"λ"};
    EXPECT_THROW(writer.GetConstructionString(&line, &one, nullptr), std::out_of_range);
}

}  // namespace
