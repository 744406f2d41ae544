// Sorting of a peak's terms: the analytic sums, the merged size term, the
// final Fourier-space and real-space lists and the wavelength check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/objects/WordText.h"
#include "tests/profiles/PipelineFixtures.h"

namespace ProfilesTest {
namespace {

// Drives sets of profile terms through the grouping steps and compares the resulting groups,
// written as one line of text, with an expected line. A case's terms come from its script, then
// its aberrations, then its size terms, and that order shows in the lists. Describe reads the
// groups off the carrier and leaves the naming of each term to Label, which also tells sums and
// merged terms from ordinary ones. The second test compares sum terms by address between carriers,
// which the text cannot show.
struct GroupingCase {
    const char* name;
    std::string script;      // terms through the factory, in this order
    int aberrations = 0;     // then this many aberrations
    int sizes = 0;           // then this many size terms
    bool sizeFourier = true;
    // False empties the experimental's Radiations, so no wavelength is available to the steps.
    bool radiation = true;
    std::string lists;       // the groups after step 3
    std::string error = {};  // detail of the one error expected
};

// googletest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

// A sum is recognised by its address in the carrier's slots, not by its class. The "?" marks a
// term that sits in a sum slot without OriginSum as its Origin; no expected line contains one, so
// such a term fails the case.
std::string Label(const CarrierProfile& carrier, const ProfileBase& term)
{
    if (dynamic_cast<const Aberration*>(&term)) return "ABR";
    if (dynamic_cast<const SizeTerm*>(&term)) return term.Origin == ProfileBase::OriginMerged ? "merged" : "SIZE";
    const bool sum = term.Origin == ProfileBase::OriginSum;
    if (&term == carrier.TermPsVoigt.get()) {
        std::string label = sum ? "sumPsV" : "sumPsV?";
        // The suffix appears only when the override holds a value, so a plain sumPsV in an
        // expected line also states that no override was set.
        if (term.CanFFTSpaceOverride) label += *term.CanFFTSpaceOverride ? "(fft)" : "(no fft)";
        return label;
    }
    if (&term == carrier.Read().TermVoigt.get()) return sum ? "sumV" : "sumV?";
    return Dovrakel::Objects::ToUpperAscii(term.ObjectClass());
}

// The non-empty groups, e.g. "PsV[GAUSS LORENTZ] NC[sumPsV] n=1".
std::string Describe(const CarrierProfile& carrier)
{
    std::string text;
    // A null list and an empty one are both left out, so an expected line does not tell them
    // apart.
    const auto group = [&](const char* name, const CarrierProfile::TermSlot& list) {
        if (!list || list->empty()) return;
        text += std::string(text.empty() ? "" : " ") + name + "[";
        for (std::size_t i = 0; i < list->size(); ++i) text += (i ? " " : "") + Label(carrier, *(*list)[i]);
        text += "]";
    };
    group("Size", carrier.Read().TermsSize);
    group("PsV", carrier.TermsPsVoigt);
    group("V", carrier.Read().TermsVoigt);
    group("FT", carrier.TermsFT);
    group("NC", carrier.TermsNC);
    // In the expected lines n equals the entries of FT and NC together; members already summed do
    // not count. V[VOIGT LORENTZ GAUSS] FT[sumV] gives 1, FT[GAUSS GAUSS] NC[ABR ABR] gives 4.
    return text + " n=" + std::to_string(carrier.CountProfiles);
}

class Grouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(Grouping, ListsAfterTheFinalStep)
{
    const GroupingCase& c = GetParam();
    // A named object, so the registration lasts until the test ends and the previous size class is
    // then put back.
    const SizeClassStandIn standIn;
    auto pools = NewPools();
    Experiment grids = PatternGrids();
    CarrierExperimental& e = *grids.carrier;
    if (!c.radiation) e.Radiations.clear();

    TestParent parent;
    // Process creates the list even for an empty script, so the appends below have a list to work
    // on.
    ASSERT_TRUE(parent.Process(*pools, c.script).empty());
    // Appended after Process, which trims the list to the number of terms the script gave.
    for (int i = 0; i < c.aberrations; ++i) parent.profiles->push_back(std::make_shared<Aberration>());
    for (int i = 0; i < c.sizes; ++i) {
        auto size = std::make_shared<SizeTerm>();
        size->Fourier = c.sizeFourier;
        parent.profiles->push_back(size);
    }
    // Runs once the list is complete, so the appended terms are prepared along with those of the
    // factory.
    for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    // With no errors up to here, those read at the end come from the grouping steps alone.
    ASSERT_TRUE(pools->ErrorsRead().empty());
    e.Profiles = parent.profiles;

    CarrierProfile carrier;
    carrier.XPeak = 30.0;
    carrier.RadiationIndex = 0;
    const CarrierReflection reflection = Peak(30.0);
    // The same order as in RunPipeline, stopped before ProcessInfos.
    PPM::InitializeInfoResult(e, carrier);
    PPM::SeparateProfilesInitial(&e, nullptr, &reflection, nullptr, carrier, *pools, -1);
    PPM::SeparateProfilesVoigtians(e, carrier, *pools);
    PPM::SepareteProfilesFinal(carrier, *pools);
    PPM::VerifyConvFFT(e, carrier, *pools);

    EXPECT_EQ(Describe(carrier), c.lists);
    const auto errors = ObjectsTest::Errors(*pools);
    if (c.error.empty()) {
        EXPECT_TRUE(errors.empty());
    } else {
        // Fatal, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], (ObjectsTest::ErrorRow{0, 4110, "Reflection", c.error}));
    }
}

// The 30 is the peak position set in the test; moving the peak there changes this text too.
const std::string NoWavelength =
    "Peak at 30:To calcule a profile in reciprocal space it is necessary radiation information";
// The closing line break lets the text be joined to itself or follow another term and still give
// separate records. The cases expect this GAUSS as itself in FT or NC, never in a PsV sum.
const std::string SplitFFTGauss = "GAUSS 0.1\n    SPLIT 0.2\n    ConvolutionType FFT\n";

// Two size terms alone show as Size[SIZE SIZE], their merged term enters PsV, and that sum is the
// one entry of NC, hence n=1; a single size term enters PsV unmerged. A VOIGT beside a GAUSS and a
// LORENTZ draws both into V, whose sum goes to FT. Without a wavelength GAUSS and VOIGT are summed
// apart, giving FT[sumV sumPsV] and n=2.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, Grouping,
    ::testing::Values(
        GroupingCase{"GaussAndLorentzMakeARealSpacePseudoVoigt", "GAUSS 0.1\nLORENTZ 0.05\n", 0, 0, true, true,
                     "PsV[GAUSS LORENTZ] NC[sumPsV] n=1"},
        GroupingCase{"BellsJoinAVoigtInReverseOrder", "GAUSS 0.1\nLORENTZ 0.05\nVOIGT 0.05 0.05\n", 0, 0, true, true,
                     "V[VOIGT LORENTZ GAUSS] FT[sumV] n=1"},
        GroupingCase{"APseudoVoigtKeepsTheSumAnalytic", "PSVOIGT 0.1 0.5\nGAUSS 0.1\n", 0, 0, true, true,
                     "PsV[PSVOIGT GAUSS] NC[sumPsV] n=1"},
        GroupingCase{"MergedSizeTermsStartAPseudoVoigt", "", 0, 2, true, true, "Size[SIZE SIZE] PsV[merged] NC[sumPsV] n=1"},
        GroupingCase{"SizeWithoutTransformForcesTheSumOutOfFourierSpace", "", 0, 1, false, true,
                     "Size[SIZE] PsV[SIZE] NC[sumPsV(no fft)] n=1"},
        GroupingCase{"MergedSizeTermsJoinTheVoigtSum", "VOIGT 0.05 0.05\n", 0, 2, true, true,
                     "Size[SIZE SIZE] V[VOIGT merged] FT[sumV] n=1"},
        GroupingCase{"ALoneSizeTermJoinsThePseudoVoigtSum", "PSVOIGT 0.1 0.5\n", 0, 1, true, true,
                     "Size[SIZE] PsV[PSVOIGT SIZE] NC[sumPsV] n=1"},
        GroupingCase{"AVoigtWithoutWavelength", "VOIGT 0.05 0.05\n", 0, 0, true, false, "V[VOIGT] FT[sumV] n=1",
                     NoWavelength},
        GroupingCase{"BellsWithoutWavelengthAreSummedInRealSpace", "GAUSS 0.1\nVOIGT 0.05 0.05\n", 0, 0, true, false,
                     "PsV[GAUSS] V[VOIGT] FT[sumV sumPsV] n=2", NoWavelength},
        GroupingCase{"AberrationsConvolveTheGaussSum", "GAUSS 0.1\n", 2, 0, true, true,
                     "PsV[GAUSS] NC[ABR ABR sumPsV] n=3"},
        GroupingCase{"ASplitFourierGaussReturnsBesideAberrations", SplitFFTGauss, 2, 0, true, true,
                     "NC[ABR ABR GAUSS] n=3"},
        GroupingCase{"ASplitFourierGaussAloneStaysInFourierSpace", SplitFFTGauss, 0, 0, true, true, "FT[GAUSS] n=1"},
        GroupingCase{"OneBellReturnsToRealSpaceWithoutWavelength", "VOIGT 0.05 0.05\n" + SplitFFTGauss, 2, 0, true,
                     false, "V[VOIGT] FT[sumV] NC[ABR ABR GAUSS] n=4", NoWavelength},
        GroupingCase{"TwoBellsStayInFourierSpaceWithoutWavelength", SplitFFTGauss + SplitFFTGauss, 2, 0, true, false,
                     "FT[GAUSS GAUSS] NC[ABR ABR] n=4", NoWavelength}),
    [](const auto& info) { return std::string(info.param.name); });

// The sum terms belong to no set: every set of a run shares one per kind and
// space, and a set whose sum must stay out of Fourier space takes its own
// without moving the others' sums.
TEST(PipelineSumTerms, AreSharedBySetsOfTheSameSpace)
{
    const SizeClassStandIn standIn;
    auto pools = NewPools();
    Experiment grids = PatternGrids();
    CarrierExperimental& e = *grids.carrier;
    TestParent parent;
    ASSERT_TRUE(parent.Process(*pools, "GAUSS 0.1\nLORENTZ 0.05\n").empty());
    auto noTransform = std::make_shared<SizeTerm>();
    noTransform->Fourier = false;
    const ProfileList bells = *parent.profiles;
    const ProfileList size{noTransform};
    const CarrierReflection reflection = Peak(30.0);
    // Each call repoints e.Profiles to its own copy of the list, though the copies hold the same
    // term objects. The carriers are returned alive, so their sum terms can be compared
    // afterwards.
    const auto group = [&](const ProfileList& terms) {
        auto list = std::make_shared<ProfileList>(terms);
        for (const auto& term : *list) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        e.Profiles = list;
        auto carrier = std::make_unique<CarrierProfile>();
        carrier->XPeak = 30.0;
        carrier->RadiationIndex = 0;
        PPM::InitializeInfoResult(e, *carrier);
        PPM::SeparateProfilesInitial(&e, nullptr, &reflection, nullptr, *carrier, *pools, -1);
        PPM::SeparateProfilesVoigtians(e, *carrier, *pools);
        PPM::SepareteProfilesFinal(*carrier, *pools);
        return carrier;
    };
    const auto first = group(bells);
    const auto second = group(bells);
    // Grouped last, so the checks on the first carrier's sum show that this set left it unchanged.
    const auto apart = group(size);
    // Two null pointers would pass the equality below, and the later lines dereference this one.
    ASSERT_NE(first->TermPsVoigt, nullptr);
    EXPECT_EQ(first->TermPsVoigt, second->TermPsVoigt);
    EXPECT_NE(apart->TermPsVoigt, first->TermPsVoigt);
    EXPECT_FALSE(apart->TermPsVoigt->get_CanFFTSpace());
    EXPECT_TRUE(first->TermPsVoigt->get_CanFFTSpace());
    EXPECT_EQ(first->TermPsVoigt->Origin, ProfileBase::OriginSum);
    EXPECT_TRUE(pools->ErrorsRead().empty());
}

}  // namespace
}  // namespace ProfilesTest
