// The results of an experimental pattern with real phases: the rows of a
// phase's reflections against an independent structure-factor reference,
// user rows first, the weight fractions of a mixture, the areas under the
// peaks, the phases' curves and chart ticks, and the surfaces a phase reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "crystal/ReflectionHKL.h"
#include "data/Experimental.h"
#include "data/ExperimentalFixture.h"
#include "diffraction/Phase.h"
#include "diffraction/PhaseIntensityReference.h"
#include "foundation/ProgressLine.h"
#include "language/results/ResultsExperimental.h"
#include "support/AtomServicesEnvironment.h"

namespace {

using DataTest::ErrorRow;
using DataTest::ExperimentalFixture;
using Dovrakel::Objects::Data::Experimental;
using Dovrakel::Results::ResultsExperimental;
using Dovrakel::Objects::Crystallography::ReflectionHKL;
using Dovrakel::Objects::Diffraction::Phase;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using Dovrakel::Objects::Diffraction::ReflectionXIUser;
using Dovrakel::Results::ResultsPhase;

// GoogleTest takes ownership of the environment and deletes it. A namespace-scope initialiser
// registers it before main runs the tests; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const atomServices =
    ::testing::AddGlobalTestEnvironment(new TestSupport::AtomServicesEnvironment);

// One line, no polarisation, no anomalous scattering, every peak drawn in full.
std::string Script(const std::string& phases, const std::string& more = "")
{
    // The text in more goes between the instrument settings and the phases, so it must be indented
    // as a child of EXPERIMENTAL and end in a newline.
    return "EXPERIMENTAL \"a.xye\"\n    UseAnomalousScattering false\n    Polarization 0\n    Cutoff 0\n"
           "    RADIATION 1.5406 1\n    GAUSS 0.1\n" +
           more + phases;
}

// Indentation decides ownership: the SI atom at twelve spaces belongs to the CELL, while children,
// written at eight, are siblings of the CELL under the PHASE. The head must hold the PHASE line
// with any properties of its own and end in a newline.
std::string Silicon(const std::string& head = "    PHASE\n", const std::string& children = "")
{
    return head + "        CELL \"F D -3 M:2\" 5.431\n            SI 0.125 0.125 0.125 1 0\n" + children;
}

class PhaseResults : public ExperimentalFixture {
protected:
    // The data must be written before the script that names it is loaded. Errors are compared
    // after reading and again after calculating, so a failure shows which stage reported it. An
    // ASSERT in here leaves only this helper; the calling test goes on.
    void Run(const std::string& script)
    {
        WriteData(10, 80, 0.01);
        LoadPatterns(script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
    // The cast to a reference throws std::bad_cast if the pattern is of another kind, so a wrong
    // script fails at once.
    Experimental& Measured() { return dynamic_cast<Experimental&>(Pattern()); }
    ResultsExperimental Collect()
    {
        ResultsExperimental record;
        Measured().GetResults(record);
        return record;
    }
    // Turns each row into a short text, so that one comparison checks order, numbering and kind.
    // Silicon's first row gives "1 111", a user row without indices "1 user". H alone decides
    // whether K and L are read. The indices are joined without separators, so the text is
    // unambiguous only for single digits.
    static std::vector<std::string> Rows(const ResultsPhase& phase)
    {
        std::vector<std::string> rows;
        for (const auto& r : phase.Reflections)
            rows.push_back(std::to_string(r.Index) + (r.User ? " user" : " ") +
                           (r.H ? std::to_string(*r.H) + std::to_string(*r.K) + std::to_string(*r.L) : ""));
        return rows;
    }
};

TEST_F(PhaseResults, SiliconRowsFollowTheReference)
{
    Run(Script(Silicon()));
    const ResultsExperimental record = Collect();
    ASSERT_EQ(record.Phases.size(), 1u);
    const ResultsPhase& phase = record.Phases[0];
    EXPECT_EQ(phase.Label, "Phase 1");
    // With a = 5.431 and a wavelength of 1.5406, 331 lies near 76.4 degrees and the next allowed
    // family, 422, near 88, beyond the end of the data at 80. That leaves five rows.
    EXPECT_EQ(Rows(phase), (std::vector<std::string>{"1 111", "2 220", "3 311", "4 400", "5 331"}));
    // The reference's families that have intensity (222 is extinct), strongest first.
    std::vector<PhaseReference::Family> families;
    for (const auto& f : PhaseReference::Silicon)
        if (f.intensity > 1e-6) families.push_back(f);
    // The loop pairs row i with family i, and families[0] is read next, so the counts must agree
    // first.
    ASSERT_EQ(families.size(), phase.Reflections.size());
    const double strongest = families[0].intensity;
    for (std::size_t i = 0; i < families.size(); ++i) {
        const auto& r = phase.Reflections[i];
        // The first family is the scale: at i = 0 the expected value is exactly 100. This
        // tolerance is absolute, whereas the one for F2 is 0.1 % of the reference.
        EXPECT_NEAR(r.IRelative.Value, 100.0 * families[i].intensity / strongest, 0.01) << i;
        EXPECT_NEAR(r.F2.Value, families[i].f2, 1e-3 * families[i].f2) << i;
        EXPECT_EQ(r.Multiplicity, families[i].multiplicity) << i;
        EXPECT_EQ(r.Ids[2], 0);
        EXPECT_EQ(r.D.Format, "F4");
        EXPECT_NEAR(r.Profile.FWHM.Value, 0.1, 1e-3) << i;
    }
}

// The rows of a table refer to one grid of the pattern, not to copies of it (a large table
// would hold the grids once per reflection); and a collection that outlasts the progress
// interval (shortened here) says how far it is.
TEST_F(PhaseResults, RowsShareTheGridsAndALongCollectionShowsHowFarItIs)
{
    // The volume is 12 · 13 · 14 = 2184. At 80 degrees d is about 1.198, which gives roughly
    // (4π/3) · 2184 / 1.198³ / 2 ≈ 2660 Friedel pairs, well above the thousand rows required
    // below.
    Run(Script("    PHASE\n        CELL \"P 1\" 12 13 14 90 90 90\n            SI 0.1 0.2 0.3 1 0\n"));
    Plinthos::ProgressLine::SetInterval(std::chrono::microseconds(200));
    const ResultsExperimental record = Collect();
    // The interval belongs to the class, not to this test. It is raised before the first ASSERT,
    // since a failing one returns early and would leave 200 microseconds for the tests that
    // follow.
    Plinthos::ProgressLine::SetInterval(std::chrono::seconds(5));
    ASSERT_EQ(record.Phases.size(), 1u);
    const auto& rows = record.Phases[0].Reflections;
    ASSERT_GT(rows.size(), 1000u);
    for (const auto& row : rows) {
        ASSERT_TRUE(row.FTGrid != nullptr);
        // Compares addresses, not contents: equal copies of the grid would fail here.
        EXPECT_EQ(row.FTGrid.get(), rows.front().FTGrid.get());
        ASSERT_EQ(row.XCFT.size(), row.FTGrid->size());
    }
    // Excluding the carriage return keeps the match within one drawing of the progress line, so
    // its parts cannot be gathered from several.
    EXPECT_THAT(pools.get_TerminalText(),
                ::testing::ContainsRegex("Collecting the results of phase 1, [^\r]*: [0-9]+ of [0-9]+[^\r]* "
                                         "\\([0-9]+ s\\)"));
}

TEST_F(PhaseResults, UserRowsComeFirstAndTinyOnesLeaveNoGap)
{
    // The reflection at 20 is too weak to be reported, so the one at 30 becomes row 1. It stands
    // before 111 although that lies at the smaller angle, 28.44: user rows are not merged by
    // position.
    Run(Script(Silicon("    PHASE \"Si\"\n", "        REFLECTIONXI 20 1e-15\n        REFLECTIONXI 30 5\n")));
    const ResultsExperimental record = Collect();
    const ResultsPhase& phase = record.Phases.at(0);
    EXPECT_EQ(phase.Label, "Si");
    EXPECT_EQ(Rows(phase),
              (std::vector<std::string>{"1 user", "2 111", "3 220", "4 311", "5 400", "6 331"}));
    // The user row counts only reported user reflections.
    EXPECT_EQ(phase.Reflections[0].Ids, (std::array<std::int32_t, 5>{0, 0, 1, 0, 0}));
    EXPECT_NEAR(phase.Reflections[0].TwoTheta.Value, 30.0, 1e-9);
}

// The vectors amounts and esds run in parallel, one entry for each phase in script order. The name
// also becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct MixtureCase {
    const char* name;
    std::string phases;
    std::vector<double> amounts;  // NaN: no Amount (the others share 100)
    std::vector<double> esds;     // of the fractions
    bool mixture;                 // the mixture's density and attenuation are written
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const MixtureCase& c, std::ostream* os) { *os << c.name; }

class Mixtures : public PhaseResults, public ::testing::WithParamInterface<MixtureCase> {};

// Stands ahead of the EXPERIMENTAL block, so that the scales s and 3*s of the phases can refer to
// it.
const std::string Refined = "s = @1\n";

TEST_P(Mixtures, WeightFractionsDensityAndAreas)
{
    const MixtureCase& c = GetParam();
    WriteData(10, 80, 0.01);
    LoadPatterns(Refined + Script(c.phases));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // No refinement runs here, so the uncertainty is set by hand, and it must be there before
    // Collect. With s = 1, the scales 1 and 3 get 0.01 and 0.03, both 1 %.
    Find("s")->ESD = 0.01;
    const ResultsExperimental record = Collect();
    ASSERT_EQ(record.Phases.size(), c.amounts.size());
    double total = 0.0;
    for (std::size_t i = 0; i < c.amounts.size(); ++i) {
        const auto& amount = record.Phases[i].Amount;
        // NaN is unequal to itself, so the marker has to be tested with isnan. A NaN in esds has
        // another meaning: the amount exists, but its ESD must be NaN.
        if (std::isnan(c.amounts[i])) {
            EXPECT_FALSE(amount.HasValue) << i;
        } else {
            EXPECT_EQ(amount.Format, "F2");
            EXPECT_NEAR(amount.Value, c.amounts[i], 1e-9) << i;
            if (std::isnan(c.esds[i]))
                EXPECT_TRUE(std::isnan(amount.ESD)) << i;
            else
                EXPECT_NEAR(amount.ESD, c.esds[i], 1e-5) << i;
        }
        EXPECT_EQ(record.Phases[i].PeaksArea.Format, "G7");
        total += record.Phases[i].PeaksArea.Value;
    }
    EXPECT_EQ(record.PeaksArea.Format, "G7");
    EXPECT_DOUBLE_EQ(record.PeaksArea.Value, total);
    // Without this, areas that are all zero would satisfy the sum above.
    EXPECT_GT(total, 0.0);
    EXPECT_EQ(record.Density.HasValue, c.mixture);
    EXPECT_EQ(record.MassAttenuation.HasValue, c.mixture);
    if (c.mixture) {
        EXPECT_EQ(record.Density.Format, "G5");
        // Silicon alone: the mixture is its cell.
        EXPECT_NEAR(record.Density.Value, record.Phases[0].Cell->Density.Value, 1e-9);
        EXPECT_NEAR(record.MassAttenuation.Value, record.Phases[0].MassAttenuationCoefficient.Value, 1e-9);
    }
}

// Equal cells make the weights follow the scales: 1 and 3 give 25 and 75. A lone phase has 100
// with no ESD, while a phase whose only partner lacks a cell has 100 with an ESD of 0. That
// partner also stops the mixture's density and attenuation from being written.
INSTANTIATE_TEST_SUITE_P(
    Phases, Mixtures,
    ::testing::Values(
        MixtureCase{"One", Silicon("    PHASE\n        Scale s\n"), {100.0}, {NAN}, true},
        MixtureCase{"OneToThree",
                    Silicon("    PHASE\n        Scale s\n") + Silicon("    PHASE\n        Scale (3*s)\n"),
                    // Each amount 1 % uncertain: 100·√(σ₁²W₂² + W₁²σ₂²)/(W₁ + W₂)² = 3√2/16.
                    {25.0, 75.0}, {0.2651650, 0.2651650}, true},
        MixtureCase{"APhaseWithoutCell",
                    Silicon("    PHASE\n        Scale s\n") + "    PHASE\n        REFLECTIONXI 30 5\n",
                    {100.0, NAN}, {0.0, NAN}, false}),
    [](const ::testing::TestParamInfo<MixtureCase>& info) { return std::string(info.param.name); });

// Each phase's curve and ticks, by name.
TEST_F(PhaseResults, CurvesAndTicksOfEveryPhase)
{
    // The first phase has no Scale and so counts as 1, which makes the second curve three times
    // the first. The script has no background, so the two add up to the whole calculated pattern.
    Run(Script(Silicon("    PHASE\n") + Silicon("    PHASE \"second\"\n        Scale 3\n")));
    const auto curves = Measured().GetPhasesData();
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves->Names, (std::vector<std::string>{"Phase 1", "second"}));
    ASSERT_EQ(curves->Curves.size(), 2u);
    const std::vector<double>& one = curves->Curves[0].at(0);
    const std::vector<double>& three = curves->Curves[1].at(0);
    const std::vector<double>& pattern = Pattern().yCalculated->at(0);
    ASSERT_EQ(one.size(), pattern.size());
    // Every 97th point is enough to compare the curves. The factor 1 + value makes the tolerance
    // absolute near zero and relative on the peaks.
    for (std::size_t j = 0; j < one.size(); j += 97) {
        EXPECT_NEAR(three[j], 3.0 * one[j], 1e-9 * (1.0 + three[j])) << j;
        EXPECT_NEAR(one[j] + three[j], pattern[j], 1e-9 * (1.0 + pattern[j])) << j;
    }

    // A reflection that never got a peak, and one without indices.
    Phase& first = *Pattern().phases.at(0);
    auto record = std::make_shared<ReflectionHKL>();
    record->ownHKL = {9, 9, 9};
    // ASSERT_TRUE makes sure the key was free and the reflection really went in. The typed null
    // pointer in the next call selects the constructor for user reflections.
    ASSERT_TRUE(first.RefCellTryAdd(-1, std::make_shared<ReflectionXI>(record, &pools)));
    ASSERT_TRUE(first.RefCellTryAdd(-2, std::make_shared<ReflectionXI>(std::shared_ptr<ReflectionXIUser>(), &pools)));

    const auto ticks = Measured().GetReflectionsData();
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->Names, curves->Names);
    ASSERT_EQ(ticks->HKLs.size(), 2u);
    const auto& positions = ticks->Positions[0];
    const auto& hkls = ticks->HKLs[0];
    // Five silicon families and the two reflections added above.
    ASSERT_GE(positions.size(), 7u);
    ASSERT_TRUE(positions[0] && hkls[0]);
    EXPECT_TRUE(std::isnan((*positions[0])[0]));
    EXPECT_EQ(*hkls[0], (std::array<std::int32_t, 3>{9, 9, 9}));
    EXPECT_EQ(*hkls[1], (std::array<std::int32_t, 3>{1, 1, 1}));
    // sin θ = 1.5406 · √3 / (2 · 5.431) = 0.2457, so 2θ = 28.44.
    EXPECT_NEAR((*positions[1])[0], 28.44, 0.01);
    std::vector<double> x;
    // Leaves out both ends: comparisons with the NaN at the front are always false and would prove
    // nothing, and the last entry is null and must not be dereferenced.
    for (std::size_t i = 1; i + 1 < positions.size(); ++i) x.push_back((*positions[i])[0]);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
    // The entry the reflection without indices would have taken stays empty, at the end.
    EXPECT_FALSE(positions.back() || hkls.back());
}

TEST_F(PhaseResults, SurfacesOfTheModelsAndOfTheExperimentalsSizeTerm)
{
    // The orientation model belongs to the phase and VOIGTIANSIZE to the experimental. The phase's
    // surface is expected first, the inherited one after it.
    Run(Script(Silicon("    PHASE\n", "        MARCHDOLLASE [1 0 0] 0.85 1\n"), "    VOIGTIANSIZE 100 0.5\n"));
    const ResultsExperimental record = Collect();
    const ResultsPhase& phase = record.Phases.at(0);
    ASSERT_GE(phase.Images3D.size(), 2u);
    EXPECT_EQ(phase.Images3D[0].Caption, "March-Dollase PO [1 0 0] tau=0.85 k=1");
    // The phase has no profile terms of its own: the experimental's size term still reports.
    EXPECT_EQ(phase.Images3D[1].Kind, 1);
    ASSERT_EQ(phase.PreferredOrientations.size(), 1u);
    EXPECT_EQ(phase.PreferredOrientations[0].ObjectClass, "MARCHDOLLASE");
}

TEST_F(PhaseResults, APhaseTermWithASplitChildCarriesItsRecord)
{
    Run(Script(Silicon("    PHASE\n        Scale 2\n", "        LORENTZ 0.02\n            SPLIT 0.2\n")));
    const ResultsExperimental record = Collect();
    const ResultsPhase& phase = record.Phases.at(0);
    // The experimental has a GAUSS term too, but the phase's record lists only the phase's own
    // terms.
    ASSERT_EQ(phase.Profiles.size(), 1u);
    EXPECT_EQ(phase.Profiles[0].ObjectClass, "LORENTZ");
    ASSERT_EQ(phase.Profiles[0].Children.size(), 1u);
    EXPECT_EQ(phase.Profiles[0].Children[0].ObjectClass, "SPLIT");
    ASSERT_TRUE(phase.Profiles[0].Children[0].ParametersDecimal);
    EXPECT_EQ((*phase.Profiles[0].Children[0].ParametersDecimal)[0].Value.Value, 0.2);
    EXPECT_EQ(phase.Scale.Value, 2.0);
    // Neither width term yields a surface, in contrast to the size term and orientation model of
    // the previous test.
    EXPECT_EQ(phase.Images3D.size(), 0u);
}

}  // namespace
