// A peak: which record it is drawn with, the way it is drawn and exactly
// which points it touches; the terms it copies from its reflection; the
// check of an empty record.
#include <gtest/gtest.h>

#include <numeric>

#include "diffraction/Peak.h"
#include "profiles/GaussTerms.h"
#include "tests/profiles/PipelineFixtures.h"

namespace {

using namespace ProfilesTest;
using Dovrakel::Objects::Diffraction::Peak;
using Dovrakel::Objects::Diffraction::PatternSegments;
using Drawing = Peak::Drawing;

// Terms reads a script into `parent` and hands the terms to the carrier `e`; a Peak then
// pre-calculates from `e` and draws into the zeroed pattern from Empty, where Touched finds the
// points it reached.
class PeakDrawing : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    // Bound to an object that `grids` holds. Members are initialised in the order of declaration,
    // so `grids` must stay above this line.
    CarrierExperimental& e = *grids.carrier;
    TestParent parent;

    void Terms(const std::string& script, int aberrations = 0)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then runs
        // on without the carrier's terms set.
        ASSERT_TRUE(parent.Process(*pools, script).empty());
        for (int i = 0; i < aberrations; ++i) parent.profiles->push_back(std::make_shared<Aberration>());
        // Every term, the added aberrations included, is pre-calculated before the carrier gets
        // the list.
        for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        e.Profiles = parent.profiles;
    }
    PatternSegments Empty() const { return {std::vector<double>(grids.X().size(), 0.0)}; }
    // The first and last index the drawing touched, (-1, -1) for none.
    static std::pair<long, long> Touched(const std::vector<double>& y)
    {
        // The exact comparison with zero works because Empty fills the pattern with exact zeros.
        // Only the ends are reported: {0, 3, 0, 2, 0} gives (1, 3), and the gap at index 2 goes
        // unseen.
        long first = -1, last = -1;
        for (std::size_t i = 0; i < y.size(); ++i)
            if (y[i] != 0.0) {
                if (first < 0) first = static_cast<long>(i);
                last = static_cast<long>(i);
            }
        return {first, last};
    }
};

// Drawn per peak: a lone term straight from its samples on the data grid,
// bounded by Cutoff and ProfileXMax.
TEST_F(PeakDrawing, ALoneTermPerPeakIsDrawnFromItsSamplesWithinCutoffAndReach)
{
    pools->set_IsProfileInPeak(true);
    Terms("GAUSS 0.1\n");
    struct Case {
        const char* name;
        double cutoff;
        double reach;  // ProfileXMax; 0 for none
    };
    // The cutoff is compared with the profile's samples before the intensity scales them, so 5.0
    // means 5 on the curve and 500 in a pattern of intensity 100.
    for (const Case c : {Case{"CutoffOnly", 0.001, 0.0}, Case{"Reach", 0.001, 0.05}, Case{"HighCutoff", 5.0, 0.0}}) {
        SCOPED_TRACE(c.name);
        e.Cutoff = c.cutoff;
        e.ProfileXMax = c.reach;
        Peak peak(pools.get(), false);
        peak.set_Position(30.013);
        peak.set_Intensity(100);
        const CarrierReflection reflection = ProfilesTest::Peak(30.013, std::array{1, 1, 1});
        // With the profile made in the peak there is no reflection record to pass: the last
        // argument is null and the peak builds its own, checked below.
        peak.PreCalcule(e, nullptr, reflection, nullptr, nullptr);
        ASSERT_TRUE(pools->ErrorsRead().empty());
        ASSERT_NE(peak.get_CarrierProfile(), nullptr);
        PatternSegments yc = Empty();
        EXPECT_EQ(peak.CalculeYc(yc, e, nullptr), Drawing::Direct);

        const ProfileInfo& info = *peak.get_CarrierProfile()->Info;
        const std::vector<double>& x = grids.X();
        const std::vector<double>& v = info.Y;
        // A reach of 0 means no limit; infinity lets the two position tests below pass for every
        // point.
        const double reach = c.reach == 0 ? INFINITY : c.reach;
        // Expected window: out from the centre while above the cutoff and within reach.
        long low = info.IndexX, high = info.IndexX + 1;
        while (low >= 0 && v[low] > c.cutoff && x[low] >= 30.013 - reach) --low;
        while (high < static_cast<long>(v.size()) && v[high] > c.cutoff && x[high] <= 30.013 + reach) ++high;
        const auto [first, last] = Touched(yc[0]);
        // When neither starting point passes, low stays at IndexX and high at IndexX + 1. The
        // window is then empty and nothing may be drawn.
        if (low + 1 > high - 1) {
            EXPECT_EQ(first, -1);
        } else {
            EXPECT_EQ(first, low + 1);
            EXPECT_EQ(last, high - 1);
        }
        // The test i >= 0 skips the loop for an untouched pattern, where first is -1 and would
        // index before the start.
        for (long i = first; i >= 0 && i <= last; ++i) EXPECT_DOUBLE_EQ(yc[0][i], 100 * v[i]);
    }
}

TEST_F(PeakDrawing, TheWayOfDrawingFollowsTheTermKinds)
{
    pools->set_IsProfileInPeak(true);
    struct Case {
        const char* name;
        const char* terms;
        int aberrations;
        Drawing way;
    };
    // A Voigt term alone goes through the Fourier way; the same term with an aberration beside it
    // needs the numerical one.
    const Case cases[] = {
        {"Fourier", "VOIGT 0.08 0.05\n", 0, Drawing::FFT},
        {"FourierAndReal", "VOIGT 0.08 0.05\n", 1, Drawing::Numerical},
        // The two bells join one pseudo-Voigt sum: a lone term again.
        {"TwoBellsInOneSum", "GAUSS 0.1\nLORENTZ 0.05\n", 0, Drawing::Direct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parent for each case: Process and push_back would otherwise work on the list
        // that the case before had filled.
        parent = TestParent();
        Terms(c.terms, c.aberrations);
        Peak peak(pools.get(), false);
        peak.set_Position(30.0);
        peak.set_Intensity(100);
        const CarrierReflection reflection = ProfilesTest::Peak(30.0, std::array{1, 1, 1});
        peak.PreCalcule(e, nullptr, reflection, nullptr, nullptr);
        for (const auto& error : pools->ErrorsRead()) ADD_FAILURE() << error.Code << " " << error.Detail;
        PatternSegments yc = Empty();
        EXPECT_EQ(peak.CalculeYc(yc, e, nullptr), c.way);
        // The sum of the points times the grid step of 0.02 approximates the integral, which
        // should equal the intensity of 100.
        const double area = std::accumulate(yc[0].begin(), yc[0].end(), 0.0) * 0.02;
        // Lorentzian tails below the cutoff are left out by design.
        EXPECT_NEAR(area, 100, 4);
    }
}

// Once per reflection: the peaks share the reflection's record and are each
// drawn at their own position.
TEST_F(PeakDrawing, PeaksOfAReflectionShareItsRecord)
{
    Terms("GAUSS 0.1\n");
    CarrierProfile record;
    record.XPeak = 30.0;
    record.Intensity = 100;
    record.RadiationIndex = 0;
    CarrierReflection reflection = ProfilesTest::Peak(30.0, std::array{1, 1, 1});
    // The pipeline runs once, at 30.0, and fills the record that both peaks then receive.
    RunPipeline(e, record, reflection, *pools);
    ASSERT_TRUE(pools->ErrorsRead().empty());

    Peak first(pools.get(), false), second(pools.get(), false);
    first.set_Position(30.0);
    first.set_Intensity(100);
    second.set_Position(31.0);
    second.set_Intensity(50);
    second.set_LineIndex(1);
    first.PreCalcule(e, nullptr, reflection, nullptr, &record);
    second.PreCalcule(e, nullptr, reflection, nullptr, &record);
    // A null record of its own shows that the peak relies on the shared one, so CalculeYc has to
    // be given that record again.
    EXPECT_EQ(first.get_CarrierProfile(), nullptr);
    EXPECT_EQ(second.get_CarrierProfile(), nullptr);

    PatternSegments yc = Empty();
    first.CalculeYc(yc, e, &record);
    second.CalculeYc(yc, e, &record);
    const std::vector<double>& x = grids.X();
    const auto at = [&](double position) {
        // Rounding to the nearest index keeps a quotient such as 49.9999 from being cut down to
        // the point before.
        return static_cast<std::size_t>(std::lround((position - x.front()) / 0.02));
    };
    // Each position is read at its own peak's centre, so the values stand as the intensities do,
    // 100 to 50. The zero at 30.5 shows that neither drawing window reaches half way.
    EXPECT_NEAR(yc[0][at(30.0)], 2 * yc[0][at(31.0)], 1e-9 * yc[0][at(30.0)]);
    EXPECT_EQ(yc[0][at(30.5)], 0.0);
}

// A user profile of any area adds the peak's intensity, drawn per peak or
// with its reflection's record.
TEST_F(PeakDrawing, AUserProfileOfAreaTwoAddsTheIntensity)
{
    // The factor 0.9394/FWHM times the exponential integrates to 1, so the leading 2 makes the
    // area 2. Without normalisation the drawn area would be 200 instead of 100.
    Terms("PROFILEFUNCTION (2*0.9394372786996513/FWHM*e^(-2.772588722239781*((X-XPEAK)/FWHM)^2)) 0.2\n");
    // A very low cutoff, so that the tails left out do not use up the tolerance of 0.1 on the
    // area.
    e.Cutoff = 1e-6;
    for (const bool perPeak : {true, false}) {
        SCOPED_TRACE(perPeak ? "PerPeak" : "PerReflection");
        pools->set_IsProfileInPeak(perPeak);
        // Reflection and record are made anew in each pass, so the second way of drawing cannot
        // pick up results of the first.
        CarrierReflection reflection = ProfilesTest::Peak(30.0, std::array{1, 1, 1});
        CarrierProfile record;
        record.XPeak = 30.0;
        record.Intensity = 100;
        record.RadiationIndex = 0;
        if (!perPeak) RunPipeline(e, record, reflection, *pools);
        Peak peak(pools.get(), false);
        peak.set_Position(30.0);
        peak.set_Intensity(100);
        peak.PreCalcule(e, nullptr, reflection, nullptr, perPeak ? nullptr : &record);
        for (const auto& error : pools->ErrorsRead()) ADD_FAILURE() << error.Code << " " << error.Detail;
        PatternSegments yc = Empty();
        peak.CalculeYc(yc, e, perPeak ? nullptr : &record);
        const double area = std::accumulate(yc[0].begin(), yc[0].end(), 0.0) * 0.02;
        EXPECT_NEAR(area, 100, 0.1);
    }
}

TEST_F(PeakDrawing, ALineWithItsOwnTermsCopiesTheReflectionsButNotThePipelinesTerms)
{
    auto own = std::make_shared<Dovrakel::Objects::Profiles::Gauss>();
    auto summed = std::make_shared<Dovrakel::Objects::Profiles::Gauss>();
    // Marks the term as one the pipeline made by summing. That origin is what keeps it out of the
    // copied pseudo-Voigt list below.
    summed->Origin = ProfileBase::OriginSum;
    CarrierProfile record;
    record.CountProfiles = 2;
    record.TermsPsVoigt.emplace(ProfileList{own, summed});
    record.MakeGroups().TermsSize.emplace(ProfileList{summed});

    Peak peak(pools.get(), false);
    // Gives the peak a record of its own, which the copy then fills.
    peak.ProcessCarrierProfilePeak();
    peak.CopyCarrierProfiles(&record);
    const CarrierProfile& copy = *peak.get_CarrierProfile();
    // The count is copied as it stands, 2, although one of the pseudo-Voigt terms is left out.
    EXPECT_EQ(copy.CountProfiles, 2);
    ASSERT_TRUE(copy.TermsPsVoigt);
    EXPECT_EQ(*copy.TermsPsVoigt, ProfileList{own});
    // Size and strain terms are copied whatever made them.
    EXPECT_EQ(*copy.Read().TermsSize, ProfileList{summed});
}

TEST_F(PeakDrawing, APeakXIPeakTakesNoLineTerms)
{
    Terms("GAUSS 0.1\n");
    TestParent line;
    ASSERT_TRUE(line.Process(*pools, "LORENTZ 0.05\n").empty());
    // Terms pre-calculates only the terms of `parent`, so the line's own terms need the same step
    // here.
    for (const auto& term : *line.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    e.Radiations[0]->Profiles = line.profiles;

    CarrierReflection reflection = ProfilesTest::Peak(30.0, std::array{1, 1, 1});
    CarrierProfile record;
    record.XPeak = 30.0;
    record.Intensity = 100;
    record.RadiationIndex = 0;
    RunPipeline(e, record, reflection, *pools);
    // Set by hand after the pipeline has run. With the line's terms in place, both kinds of peak
    // now make their own record instead of sharing this one.
    record.HasRadiationProfiles = true;
    ASSERT_TRUE(pools->ErrorsRead().empty());

    const auto count = [&](bool isPeakXI) {
        Peak peak(pools.get(), isPeakXI);
        peak.set_Position(30.0);
        peak.set_Intensity(100);
        peak.PreCalcule(e, nullptr, reflection, nullptr, &record);
        // EXPECT, not ASSERT: an ASSERT returns without a value, which a lambda returning a count
        // cannot do. The null test in the return statement covers the failing case.
        EXPECT_NE(peak.get_CarrierProfile(), nullptr);
        const CarrierProfile* own = peak.get_CarrierProfile();
        return own && own->TermsPsVoigt ? own->TermsPsVoigt->size() : 0u;
    };
    // The reflection's GAUSS and the line's LORENTZ are the members of one
    // sum; without the line's term the GAUSS is the only member.
    EXPECT_EQ(count(false), 2u);
    EXPECT_EQ(count(true), 1u);
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

TEST_F(PeakDrawing, ARecordWithEmptyTermListsIsAnError)
{
    CarrierProfile record;
    // The two lists are present but empty, which is a different state from a record where they
    // were never set.
    record.Infos.emplace();
    record.InfosFT.emplace();
    Peak peak(pools.get(), false);
    peak.PreCalcule(e, nullptr, ProfilesTest::Peak(30.0), nullptr, &record);
    const auto errors = pools->ErrorsRead();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Line, 0);
    EXPECT_EQ(errors[0].Code, 4110);
    EXPECT_EQ(errors[0].Object, "Peak");
    // The text is compared letter by letter, so a change of wording or language in the peak's
    // message has to be made here too.
    EXPECT_EQ(errors[0].Detail, "Nenhum profileInfo inicializado");
}

}  // namespace
