#include "foundation/Functions.h"
#include "foundation/TextServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Plinthos::Text::TextServices;

const TextServices text;

// The readable label the report makes of a property name.
std::string ReadableLabel(const std::string& name)
{
    std::string s = text.FirstLetterToUpper(name);
    s = text.CamelCaseToWithSpace(s);
    s = text.TextToNumberBetweenSpaces(s);
    s = text.TextToGreekBetweenSpaces(s, false);
    return text.RemoveSpaceBetweenNumberGreek(s);
}

struct Case {
    std::string input;
    std::string expected;
};

TEST(TextServices, ReadableLabelPipeline)
{
    const std::vector<Case> cases = {
        {"TwoTheta", "2θ"},
        {"ShiftTwoTheta", "Shift 2θ"},
        {"PhaseName", "Phase Name"},
        {"twoTheta", "2θ"},
        {"Multiplicity", "Multiplicity"},   // "Mu" is not a word of its own here
        {"Beta", "β"},
        {"ThetaTwo", "θ2"},
        {"BetaTheta", "β θ"},               // Eta inside Beta and Theta is not a word
        {"Uiso", "Uiso"},
        {"XYE", "XYE"},
        {"Omegatron", "Omegatron"},
        {"LambdaOne", "λ1"},
        {"Delta2", "δ2"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadableLabel(c.input), c.expected) << c.input;
}

TEST(TextServices, FirstLetterToUpper)
{
    const std::vector<Case> cases = {
        {"x", "X"}, {"Ab", "Ab"}, {"1a", "1a"}, {"", ""}, {"p 1 21/c 1", "P 1 21/c 1"},
        {"αβ", "Αβ"}, {"éa", "Éa"}, {"ßa", "ßa"}, {"ÿ", "Ÿ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.FirstLetterToUpper(c.input), c.expected) << c.input;
}

TEST(TextServices, FirstLetterToUpperStric)
{
    const std::vector<Case> cases = {
        {"FE", "Fe"}, {"oXYGEN", "Oxygen"}, {"fe3+", "Fe3+"}, {"O2-", "O2-"}, {"", ""},
        {"ΩΜΕΓΑ", "Ωμεγα"}, {"ŁÓDŹ", "Łódź"}, {"Ab\xFF" "C", "Ab\xFF" "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.FirstLetterToUpperStric(c.input), c.expected) << c.input;
}

TEST(TextServices, CamelCaseToWithSpace)
{
    const std::vector<Case> cases = {
        {"PhaseName", "Phase Name"}, {"ABCDef", "ABC Def"}, {"XYE", "XYE"}, {"A", "A"},
        {"", ""},           {"ShiftX", "ShiftX"},   // the last character is never examined
        {"aB1", "a B1"},    {"ÉtéÉté", "Été Été"}, {"Uiso", "Uiso"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.CamelCaseToWithSpace(c.input), c.expected) << c.input;
}

TEST(TextServices, TextToNumberBetweenSpaces)
{
    const std::vector<Case> cases = {
        {"Two Theta", "2 Theta"},
        {"Shift Two Theta", "Shift 2 Theta"},
        {"One Two Three", "1 2 3"},
        {"Zero", "0"},
        {"TwoTheta", "2Theta"},       // followed by an upper-case letter
        {"Two2", "22"},               // followed by a digit
        {"Twofold", "Twofold"},       // followed by a small letter
        {"Onex One", "Onex 1"},
        {"NetworkOne", "NetworkOne"}, // One does not follow a blank
        {"Two\tOne", "Two\tOne"},     // a tab is not a blank, on either side
        {"Seven Nine", "7 9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.TextToNumberBetweenSpaces(c.input), c.expected) << c.input;
}

TEST(TextServices, TextToGreekBetweenSpaces)
{
    struct GreekCase {
        std::string input;
        bool capital;
        std::string expected;
    };
    const std::vector<GreekCase> cases = {
        {"2 Theta", false, "2 θ"},
        {"2 Theta", true, "2 Θ"},
        {"Theta Two", false, "θ Two"},
        {"Alpha Beta Gamma Delta", false, "α β γ δ"},
        {"Eta Tau Chi Psi Omega Lambda Mu", true, "Η Τ Χ Ψ Ω Λ Μ"},
        {"Beta", false, "β"},            // not "Bη"
        {"Theta", false, "θ"},           // not "Thη"
        {"Multiplicity", false, "Multiplicity"},
        {"Mu Lambda0", false, "μ λ0"},
        {"Alphabet", false, "Alphabet"},
        {"ThetaMax", false, "θMax"},
    };
    for (const GreekCase& c : cases)
        EXPECT_EQ(text.TextToGreekBetweenSpaces(c.input, c.capital), c.expected) << c.input;
}

TEST(TextServices, RemoveSpaceBetweenNumberGreek)
{
    const std::vector<Case> cases = {
        {"2 θ", "2θ"},     {"θ  2", "θ2"},     {"2 3", "2 3"},   {"α β", "α β"},
        {"2 ", "2 "},      {"Shift 2 θ", "Shift 2θ"},            {"1 α 2", "1α2"},
        {"2 ε", "2 ε"},    {"", ""},           {"θ", "θ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.RemoveSpaceBetweenNumberGreek(c.input), c.expected) << c.input;
}

TEST(TextServices, IsGreek)
{
    EXPECT_TRUE(text.IsGreek(U'Ω'));
    EXPECT_TRUE(text.IsGreek(U'ω'));
    EXPECT_TRUE(text.IsGreek(U'Η'));
    EXPECT_FALSE(text.IsGreek(U'ε'));
    EXPECT_FALSE(text.IsGreek(U'Σ'));
    EXPECT_FALSE(text.IsGreek(U'a'));
}

TEST(Functions, CylinderRadius)
{
    using Plinthos::Math::Functions;
    constexpr double pi = std::numbers::pi;
    struct RadiusCase {
        double length, diameter, polar1, azimuth1, polar2, azimuth2, expected;
    };
    const std::vector<RadiusCase> cases = {
        {2, 1, 0, 0, 0, 0, 1},              // along the axis
        {2, 1, 0, 0, pi / 2, 0, 0.5},       // across the axis
        {2, 1, 0.3, 1.1, 0.3, 1.1, 1},      // along a tilted axis (cos² psi rounds above 1)
        {2, 1, pi / 2, 0, pi / 2, pi / 2, 0.5},
        // At 45 degrees the side is met at 0.5/sin 45 = 0.7071 before the end face at 1/cos 45.
        {2, 1, 0, 0, pi / 4, 0, 0.5 * std::numbers::sqrt2},
        // At 60 degrees from a short cylinder's axis the end face is at 0.5/cos 60 = 1.
        {1, 4, 0, 0, pi / 3, 0.7, 1},
    };
    for (const RadiusCase& c : cases) {
        const double r =
            Functions::CylinderRadius(c.length, c.diameter, c.polar1, c.azimuth1, c.polar2, c.azimuth2);
        EXPECT_NEAR(r, c.expected, 1e-12) << c.polar1 << " " << c.polar2;
    }
    EXPECT_TRUE(std::isnan(Functions::CylinderRadius(std::nan(""), 1, 0, 0, pi / 2, 0)));
}

} // namespace
