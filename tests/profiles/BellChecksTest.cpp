// The width checks of the bell terms: which record values are reported,
// with which code and message, against which parameter expressions, and
// with which problem entry; and their way into the run state.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/objects/PropertyDecimal.h"
#include "tests/profiles/BellFixtures.h"

namespace ProfilesTest {
namespace {

using Plinthos::NaN;
using Node = BellBase::Node;

// The expected problem entry of a report. It is compared field by field and exactly, so value has
// to be the very number the check stores, not the width that caused it.
struct Problem {
    double value;
    std::string name;
    std::string owner;
    int kind;
};

// One expected report. With single set, params must hold exactly one index and the report must
// carry that node and no list. Otherwise the list must hold the nodes in the order of params.
struct Report {
    int code;
    std::string message;
    bool single;              // against one node, else against the list
    std::vector<int> params;  // the parameters whose nodes are blamed
    std::optional<Problem> problem;
};

// A script line together with the record values to be checked. The two need not agree: the line
// decides which form of the law is in force, and the numbers stand for what that law might have
// produced.
struct CheckCase {
    const char* name;
    const char* line;
    double h;
    double hg;
    double hl;
    double eta;
    std::vector<Report> reports;
};

// gtest finds this by argument-dependent lookup and prints the case name in its messages, instead
// of the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class WidthChecks : public BellFixture, public ::testing::WithParamInterface<CheckCase> {
protected:
    // The expression node behind parameter k. Reports are matched by node address, so it has to
    // come from the same term that made them. A wrong index or another parameter type throws.
    static Node* NodeOf(const BellBase& bell, int k)
    {
        return dynamic_cast<const Dovrakel::Objects::PropertyDecimal&>(*bell.Parameters->at(k)).get_Value();
    }
};

TEST_P(WidthChecks, ReportAgainstTheExpressionsBehindTheWidth)
{
    const CheckCase& c = GetParam();
    // Make adds a failure if the line itself reads with errors, so the values under test can enter
    // only through the record.
    const auto bell = Make(std::string(c.line) + "\n");
    ASSERT_NE(bell, nullptr);
    auto info = Record(e, 30.0);
    // The widths are written straight into the record, bypassing the term's law. That is how
    // "VOIGT 0.05 0.03", a valid line, can be checked with a Lorentzian width of -0.25.
    info->H = c.h;
    info->ShapeValues = {c.hg, c.hl};
    info->Eta = c.eta;

    const std::vector<BellBase::WidthReport> reports = bell->CheckWidths(*info);
    // Must stop here on a mismatch, since the loop indexes the expected list with the positions of
    // the actual one. The order of the reports is therefore part of the expectation too.
    ASSERT_EQ(reports.size(), c.reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        const BellBase::WidthReport& got = reports[i];
        const Report& want = c.reports[i];
        EXPECT_EQ(got.Code, want.code);
        EXPECT_EQ(got.Message, want.message);
        // Translates parameter indices into node addresses; the vector keeps their order for the
        // comparison with the reported list.
        std::vector<Node*> nodes;
        for (int k : want.params) nodes.push_back(NodeOf(*bell, k));
        if (want.single) {
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_EQ(got.Single, nodes[0]);
            EXPECT_FALSE(got.List.has_value());
        } else {
            EXPECT_EQ(got.Single, nullptr);
            ASSERT_TRUE(got.List.has_value());
            EXPECT_EQ(*got.List, nodes);
        }
        // Whether an entry exists has to agree first; after this line, testing the expected one is
        // enough to know that both can be read.
        ASSERT_EQ(got.Problem.has_value(), want.problem.has_value());
        if (!want.problem) continue;
        EXPECT_EQ(got.Problem->Value, want.problem->value);
        EXPECT_EQ(got.Problem->Name, want.problem->name);
        EXPECT_EQ(got.Problem->Owner, want.problem->owner);
        EXPECT_EQ(got.Problem->Kind, want.problem->kind);
    }
}

// Has to match the 30.0 given to Record in the test above, as the messages quote the position of
// the peak.
const std::string Peak30 = "Peak at 30";
const std::string EtaText = "Eta must be between 0 and 1 (including): Current ";
const std::string TotalText = "FWHM must be more than zero (exlcuding). For Peak at 30 is ";

// NaN is reported with 2210, zero, negative and out-of-range values with 2220. The blame follows
// the form of the line: with seven pseudo-Voigt parameters, 0 to 3 give the total width and 4 to 6
// give Eta; with six, 0 to 3 give the Gaussian and 4 and 5 the Lorentzian width. In
// PsVoigtCombinedLorentzianNaN the total and Eta are NaN as well, yet one report is expected,
// against the component. Numbers in messages have four significant digits: -0.0456789 is quoted as
// -0.04568.
INSTANTIATE_TEST_SUITE_P(
    Bells, WidthChecks,
    ::testing::Values(
        // Gaussian and Lorentzian families: H against every parameter.
        CheckCase{"GaussNaN", "GAUSS 0 0 -0.01 0", NaN, NaN, 0.0, NaN,
                  {{2210, "FWHM of " + Peak30, false, {0, 1, 2, 3}, std::nullopt}}},
        CheckCase{"GaussZero", "GAUSS 0 0 0 0", 0.0, 0.0, 0.0, NaN,
                  {{2220, "FWHM must be more than zero (exlcuding): Current 0 for " + Peak30, false, {0, 1, 2, 3},
                    std::nullopt}}},
        CheckCase{"LorentzNegative", "LORENTZ -0.1 0.01", -0.0456789, 0.0, -0.0456789, NaN,
                  {{2220, "FWHM must be more than zero (exlcuding): Current -0.04568 for " + Peak30, false, {0, 1},
                    std::nullopt}}},
        CheckCase{"GaussPositive", "GAUSS 0.1", 0.1, 0.1, 0.0, NaN, {}},
        // Pseudo-Voigt and Voigt: each width against the parameters of its own law.
        CheckCase{"PsVoigtEtaAboveOne", "PSVOIGT 0.1 0.5", 0.1, 0.07, 0.04, 1.2,
                  {{2220, EtaText + "1.2 for " + Peak30 + ".", true, {1}, std::nullopt}}},
        CheckCase{"PsVoigtLawEtaBelowZero", "PSVOIGT 0 0 0.01 0 -0.1 0 0", 0.1, 0.1, 0.0, -0.1,
                  {{2220, EtaText + "-0.1 for " + Peak30 + ".", false, {4, 5, 6}, Problem{0.0, "Eta", "Voigt", 4}}}},
        CheckCase{"PsVoigtLawEtaAboveOne", "PSVOIGT 0 0 0.01 0 1.5 0 0", 0.1, 0.0, 0.1, 1.5,
                  {{2220, EtaText + "1.5 for " + Peak30 + ".", false, {4, 5, 6}, Problem{1.0, "Eta", "Voigt", 5}}}},
        CheckCase{"PsVoigtLawEtaNaN", "PSVOIGT 0 0 0.01 0 0 0 0", 0.1, 0.1, 0.1, NaN,
                  {{2210, EtaText + "NaN for " + Peak30 + ".", false, {4, 5, 6}, Problem{0.0, "Eta", "Voigt", 2}}}},
        CheckCase{"VoigtGivenWidthsLeaveTotalAndEtaAlone", "VOIGT 0.05 0.03", NaN, 0.05, 0.03, NaN, {}},
        CheckCase{"VoigtGivenGaussianNaN", "VOIGT 0.05 0.03", NaN, NaN, 0.03, NaN,
                  {{2210, "Gauss FWHM must be positive. For " + Peak30 + " is NaN", true, {0}, std::nullopt}}},
        CheckCase{"VoigtGivenLorentzianNegative", "VOIGT 0.05 0.03", NaN, 0.05, -0.25, NaN,
                  {{2220, "Lorentz FWHM must be positive. For " + Peak30 + " is -0.25", true, {1}, std::nullopt}}},
        CheckCase{"VoigtCombinedNegativeGaussian", "VOIGT 0 0 0 0 0 0.05", 0.05, -0.001, 0.05, 0.9,
                  {{2220, "Gauss FWHM must be positive. For " + Peak30 + " is -0.001", false, {0, 1, 2, 3},
                    Problem{-1.0, "FWHM", "Gauss", 1}}}},
        CheckCase{"PsVoigtCombinedLorentzianNaN", "PSVOIGT 0 0 0.01 0 0 0.05", NaN, 0.1, NaN, NaN,
                  {{2210, "Lorentz FWHM must be positive. For " + Peak30 + " is NaN", false, {4, 5},
                    Problem{-1.0, "FWHM", "Lorentz", 2}}}},
        CheckCase{"VoigtBothWidthsZero", "VOIGT 0 0", NaN, 0.0, 0.0, NaN, {{2220, TotalText + "0", false, {0, 1}, std::nullopt}}},
        CheckCase{"VoigtWavelengthEtaAndTotalNaN", "VOIGTWAVELENGTH 1.5 0.001 0.3", NaN, 0.01, 0.01, NaN,
                  {{2210, EtaText + "NaN for " + Peak30 + ".", true, {2}, std::nullopt},
                   {2210, TotalText + "NaN", true, {1}, std::nullopt}}},
        CheckCase{"PsVoigtLawTotalZero", "PSVOIGT 0 0 0 0 0.5 0 0", 0.0, 0.01, 0.01, 0.5,
                  {{2220, TotalText + "0", false, {0, 1, 2, 3}, Problem{0.0, "FWHM", "PSVOIGT", 3}}}},
        CheckCase{"PsVoigtWavelengthTotalNegative", "PSVOIGTWAVELENGTH 1.5 0.001 0.5", -0.02, 0.01, 0.01, 0.5,
                  {{2220, TotalText + "-0.02", true, {1}, std::nullopt}}},
        CheckCase{"PsVoigtGivenTotalNaN", "PSVOIGT 0.1 0.5", NaN, 0.01, 0.01, 0.5,
                  {{2210, TotalText + "NaN", true, {0}, std::nullopt}}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The preparation of a peak records the checks in the run state: the error
// list with the term's line and class, and the problem entry naming the
// parameter whose value shows the problem.
TEST_F(BellFixture, PreparationRecordsTheChecks)
{
    // The seven-parameter form accepts a negative first Eta coefficient on reading, so the value
    // first becomes an error when the peak is prepared.
    const auto bell = Make("PSVOIGT 0 0 0.01 0 -0.1 0 0\n");
    ASSERT_NE(bell, nullptr);
    const auto info = Prepare(*bell, 30.0);
    // The out-of-range value stays in the record; the check reports it without clamping it to 0.
    EXPECT_EQ(info->Eta, -0.1);
    const auto errors = pools->ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 2220);
    EXPECT_EQ(errors[0].Line, bell->Line());
    EXPECT_EQ(errors[0].Detail, "Eta must be between 0 and 1 (including): Current -0.1 for Peak at 30.");
    const auto problems = pools->NodesProblemWithoutVariablesRead();
    ASSERT_TRUE(problems.has_value());
    ASSERT_EQ(problems->size(), 1u);
    // Index 4 is the first of the three Eta coefficients. The report blames 4, 5 and 6, as the
    // table above shows, but the problem entry is expected to name this one alone.
    const auto* eta0 = dynamic_cast<const Dovrakel::Objects::PropertyDecimal*>(bell->Parameters->at(4).get());
    EXPECT_EQ(problems->front().Nodes, std::vector<Node*>{eta0->get_Value()});
    // rfind with start position 0 is a prefix test: the text must begin with these words, and what
    // follows is left open.
    EXPECT_EQ(problems->front().Text.rfind("The Eta of Voigt is ", 0), 0u) << problems->front().Text;
}

}  // namespace
}  // namespace ProfilesTest
