// The per-peak pipeline end to end: the analytic sums, one reflection through
// the eight steps and into the pattern, reuse of the records from pass to
// pass, a repeated pass without allocation, and the grid limits.
#include <gtest/gtest.h>

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/language/math/ReferenceTable.h"
#include "profiles/psVoigtTerms.h"
#include "tests/profiles/AllocationCounter.h"
#include "tests/profiles/PipelineFixtures.h"

namespace ProfilesTest {
namespace {

using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;
using InfoPtr = CarrierProfile::InfoPtr;

class PipelineFixture : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    CarrierExperimental& e = *grids.carrier;
    TestParent parent;

    // The experimental's terms from a script block, plus `aberrations` aberrations.
    void Terms(const std::string& script, int aberrations = 0)
    {
        ASSERT_TRUE(parent.Process(*pools, script).empty());
        for (int i = 0; i < aberrations; ++i) parent.profiles->push_back(std::make_shared<Aberration>());
        for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
        e.Profiles = parent.profiles;
        ASSERT_TRUE(pools->ErrorsRead().empty());
    }

    static CarrierProfile Set(double x)
    {
        CarrierProfile carrier;
        carrier.XPeak = x;
        carrier.Intensity = 100.0;
        carrier.RadiationIndex = 0;
        return carrier;
    }

    // One pass of the pipeline on a set at x; no error may be recorded.
    void Pass(CarrierProfile& carrier)
    {
        CarrierReflection reflection = Peak(carrier.XPeak, std::array{1, 1, 1});
        RunPipeline(e, carrier, reflection, *pools);
        for (const Dovrakel::Error& error : pools->ErrorsRead()) ADD_FAILURE() << error.Code << " " << error.Detail;
    }

    // The pattern of one peak of intensity 100 at 30°.
    std::vector<double> Pattern(CarrierProfile& carrier)
    {
        Pass(carrier);
        std::vector<double> yc(grids.X().size(), 0.0);
        AddPeak(e, carrier, yc, 100.0, pools->get_IsCalculationProfileInPeak());
        return yc;
    }

    double Area(const std::vector<double>& yc) const
    {
        double sum = 0.0;
        for (double y : yc) sum += y * 0.02;
        return sum;
    }
};

// ---------------------------------------------------------------- analytic sums

TEST(PipelineSums, ThreeMembersCombineByThompsonCoxHastings)
{
    Experiment grids = PatternGrids();
    const auto member = [](double g, double l) {
        auto info = std::make_shared<ProfileInfo>();
        info->ShapeValues = {g, l};
        return info;
    };
    const PPM::InfoList members{member(0.1, 0.0), member(0.2, 0.0), member(0.0, 0.05)};
    auto pools = NewPools();
    Dovrakel::ObjectFields record;
    record.Pools = pools.get();
    const auto term = Dovrakel::Objects::ObjectBase::Create<psVoigt>(record, false);
    ProfileInfo sum;
    sum.X = 30.0;
    sum.Origin = PPM::OriginPsVoigtRecord;
    PPM::SumWidths(*grids.carrier, nullptr, nullptr, *term, sum, members);

    EXPECT_NEAR(sum.ShapeValues[0], 0.223606797749979, 1e-15 * 0.223606797749979);
    EXPECT_EQ(sum.ShapeValues[1], 0.05);
    EXPECT_NEAR(sum.H, 0.2507778496237708, 1e-15 * 0.2507778496237708);
    EXPECT_NEAR(sum.Eta, 0.2542702407864802, 1e-15 * 0.2542702407864802);
    // The sum is a pseudo-Voigt of its own η, and transforms with it.
    EXPECT_EQ(sum.EtaFT, sum.Eta);

    // A member without widths leaves the sum as it was.
    const PPM::InfoList incomplete{member(0.3, 0.0), std::make_shared<ProfileInfo>()};
    PPM::SumWidths(*grids.carrier, nullptr, nullptr, *term, sum, incomplete);
    EXPECT_EQ(sum.ShapeValues[0], 0.223606797749979);

    // A pure Gaussian sum is transformed with no Lorentzian weight at all.
    PPM::SumWidths(*grids.carrier, nullptr, nullptr, *term, sum, {member(0.1, 0.0)});
    EXPECT_EQ(sum.Eta, 0.0);
    EXPECT_EQ(sum.EtaFT, 0.0);
}

TEST(PipelineSums, SplitSumAddsTheMembersAsymmetries)
{
    const auto member = [](double a) {
        auto info = std::make_shared<ProfileInfo>();
        info->Asymmetry = a;
        return info;
    };
    ProfileInfo sum;
    PPM::SplitSum(sum, {member(0.1), member(Plinthos::NaN), member(0.25)});
    EXPECT_DOUBLE_EQ(sum.Asymmetry, 0.35);
}

// ---------------------------------------------------------------- one reflection

// FWHM of a sampled peak by linear interpolation of the half-maximum crossings.
double Fwhm(const std::vector<double>& x, const std::vector<double>& y)
{
    const auto top = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    const double half = y[top] / 2.0;
    std::size_t i = top;
    while (y[i] > half) --i;
    std::size_t j = top;
    while (y[j] > half) ++j;
    const double left = x[i] + (half - y[i]) / (y[i + 1] - y[i]) * (x[i + 1] - x[i]);
    const double right = x[j - 1] + (y[j - 1] - half) / (y[j - 1] - y[j]) * (x[j] - x[j - 1]);
    return right - left;
}

TEST_F(PipelineFixture, AGaussTakesTheRealSpacePath)
{
    Terms("GAUSS 0.1\n");
    CarrierProfile carrier = Set(30.0);
    const std::vector<double> yc = Pattern(carrier);

    ASSERT_TRUE(carrier.Infos && carrier.Infos->size() == 1u);
    EXPECT_EQ(carrier.Info, carrier.InfoPsVoigt);
    EXPECT_EQ(carrier.Info->Origin, PPM::OriginPsVoigtRecord);
    EXPECT_NEAR(Area(yc), 100.0, 0.1);
    EXPECT_NEAR(Fwhm(grids.X(), yc), 0.1, 0.001);
}

TEST_F(PipelineFixture, AVoigtTakesTheFourierPathAndMatchesTheVoigtProfile)
{
    Terms("VOIGT 0.08 0.05\n");
    CarrierProfile carrier = Set(30.0);
    const std::vector<double> yc = Pattern(carrier);
    ASSERT_TRUE(carrier.InfosFT && carrier.InfosFT->size() == 1u);
    EXPECT_EQ(carrier.InfosFT->front(), carrier.Read().InfoVoigt);
    EXPECT_FALSE(carrier.Infos && !carrier.Infos->empty());

    const auto rows = ReadReferenceTable("tests/profiles/pipeline_voigt_reference.tsv");
    ASSERT_EQ(rows.size(), 121u);
    const std::size_t centre = 1000;  // 30° on the data grid
    ASSERT_NEAR(grids.X()[centre], 30.0, 1e-9);
    double maximum = 0.0;
    for (const auto& row : rows) maximum = std::max(maximum, ParseDouble(row.at(2)));
    for (const auto& row : rows) {
        const int k = std::stoi(row.at(0));
        const double expected = ParseDouble(row.at(2));
        // Tails below the cutoff are not added.
        if (expected < 0.005 * maximum * 1.2) continue;
        EXPECT_NEAR(yc[centre + static_cast<std::size_t>(k)] / 100.0, expected, 1e-3 * maximum) << "offset " << k;
    }
    EXPECT_NEAR(Area(yc), 98.9, 0.003 * 98.9);
}

// Every path keeps the peak's area: the analytic sum in 2θ, the product of
// transforms, and either followed by a numerical convolution; the widths of
// Gaussian terms add in quadrature on every path.
struct PathCase {
    const char* name;
    const char* script;
    int aberrations;
    const char* lists;  // "FT NC" counts after the final step
    double fwhm;        // NaN: not checked
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class CombinedPaths : public PipelineFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CombinedPaths, KeepTheAreaAndAddGaussianWidths)
{
    const PathCase& c = GetParam();
    Terms(c.script, c.aberrations);
    CarrierProfile carrier = Set(30.0);
    const std::vector<double> yc = Pattern(carrier);
    const auto count = [](const auto& list) { return list ? list->size() : 0u; };
    EXPECT_EQ(std::to_string(count(carrier.TermsFT)) + " " + std::to_string(count(carrier.TermsNC)), c.lists);
    EXPECT_NEAR(Area(yc), 100.0, 0.2);
    if (!std::isnan(c.fwhm)) {
        EXPECT_NEAR(Fwhm(grids.X(), yc), c.fwhm, 0.01 * c.fwhm);
    }
}

// 2 tan 15° · 0.005 / 1.5406 radians: the spread of GAUSSWAVELENGTH 1.5406 0.005 at 30°.
const double LineWidth = 2.0 * std::tan(15.0 * 0.017453292519943295) * 0.005 / 1.5406 * 57.29577951308232;

INSTANTIATE_TEST_SUITE_P(
    Pipeline, CombinedPaths,
    ::testing::Values(PathCase{"TwoGaussesSummedInRealSpace", "GAUSS 0.1\nGAUSS 0.2\n", 0, "0 1", std::sqrt(0.05)},
                      PathCase{"LineAndGaussMultipliedInFourierSpace", "GAUSSWAVELENGTH 1.5406 0.005\nGAUSS 0.1\n", 0,
                               "2 0", std::sqrt(0.01 + LineWidth * LineWidth)},
                      PathCase{"GaussSumConvolvedByAnAberration", "GAUSS 0.1\n", 1, "0 2", Plinthos::NaN},
                      PathCase{"TransformsConvolvedByAnAberration", "GAUSSWAVELENGTH 1.5406 0.005\nGAUSS 0.1\n", 1,
                               "2 1", Plinthos::NaN}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- records from pass to pass

const char* const SplitFourierGauss = "GAUSS 0.1\n    SPLIT 0.2\n    ConvolutionType FFT\n";

TEST_F(PipelineFixture, RecordsAreReusedByPosition)
{
    Terms("VOIGT 0.05 0.05\n");
    CarrierProfile carrier = Set(40.0);
    Pass(carrier);
    const InfoPtr voigtSum = carrier.Read().InfoVoigt;
    const InfoPtr member = carrier.InfosVoigt->front();
    const InfoPtr main = carrier.Info;
    Pass(carrier);
    EXPECT_EQ(carrier.Read().InfoVoigt, voigtSum);
    EXPECT_EQ(carrier.InfosVoigt->front(), member);
    EXPECT_EQ(carrier.Info, main);

    // The first position held the sum's record: an ordinary term gets a new one there.
    Terms(std::string(SplitFourierGauss) + "VOIGT 0.05 0.05\n");
    Pass(carrier);
    ASSERT_EQ(carrier.InfosFT->size(), 2u);
    EXPECT_NE(carrier.InfosFT->at(0), voigtSum);
    EXPECT_EQ(carrier.InfosFT->at(0)->Profile, carrier.TermsFT->at(0));
    EXPECT_EQ(carrier.InfosFT->at(1), voigtSum);
    const InfoPtr gauss = carrier.InfosFT->at(0);

    // A shorter list truncates the records.
    Terms(SplitFourierGauss);
    Pass(carrier);
    ASSERT_EQ(carrier.InfosFT->size(), 1u);
    EXPECT_EQ(carrier.InfosFT->at(0), gauss);
    EXPECT_FALSE(carrier.InfosVoigt && !carrier.InfosVoigt->empty());
}

// What a set computed: the main record's profile and each term's record.
struct Outcome {
    std::vector<double> Y;
    double Area;
    std::map<std::string, std::vector<double>> TermY;  // by the term's class and Origin
};

Outcome Read(const CarrierProfile& carrier)
{
    Outcome outcome{carrier.Info->Y, carrier.Info->Area, {}};
    if (carrier.Infos)
        for (const InfoPtr& record : *carrier.Infos)
            if (record != carrier.Info)
                outcome.TermY[typeid(*record->Profile).name() + std::to_string(record->Origin)] = record->Y;
    return outcome;
}

TEST_F(PipelineFixture, ASetWhoseTermCountChangesComputesAsAFreshSet)
{
    pools->set_IsProfileInPeak(true);
    Terms("GAUSS 0.1\n");
    const auto gauss = parent.profiles->front();
    const auto aberration = std::make_shared<Aberration>();
    CarrierProfile carrier = Set(30.0);
    for (int count : {1, 2, 1, 2}) {
        SCOPED_TRACE(count);
        *parent.profiles = count == 1 ? ProfileList{gauss} : ProfileList{gauss, aberration};
        Pass(carrier);
        CarrierProfile fresh = Set(30.0);
        Pass(fresh);
        const Outcome reused = Read(carrier);
        const Outcome expected = Read(fresh);
        EXPECT_EQ(reused.Y, expected.Y);
        EXPECT_EQ(reused.Area, expected.Area);
        EXPECT_EQ(reused.TermY.size(), expected.TermY.size());
        for (const auto& [term, y] : expected.TermY) EXPECT_EQ(reused.TermY.at(term), y);
        EXPECT_EQ(carrier.Info == carrier.InfoMain, count == 2);
    }
}

// The sets of 100 reflections spread over 20–80°, each through one pass.
std::vector<CarrierProfile> HundredSets()
{
    std::vector<CarrierProfile> sets;
    for (int i = 0; i < 100; ++i) {
        CarrierProfile set;
        set.XPeak = 20.0 + 0.6 * i;
        set.RadiationIndex = 0;
        sets.push_back(std::move(set));
    }
    return sets;
}

// The sums, the product of transforms and a numerical convolution; then a
// real-space pseudo-Voigt sum; then lone terms sampled on the data grid.
TEST_F(PipelineFixture, ASecondPassOverAHundredReflectionsAllocatesNothing)
{
    struct Case {
        std::string script;
        int aberrations;
        bool perPeak;
    };
    const std::vector<Case> cases{{std::string("GAUSS 0.1\nLORENTZ 0.05\nVOIGT 0.05 0.05\n") + SplitFourierGauss, 1, false},
                                  {"PSVOIGT 0.1 0.5\nGAUSS 0.05\n", 0, false},
                                  {"LORENTZ 0.05\n", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        pools->set_IsProfileInPeak(c.perPeak);
        Terms(c.script, c.aberrations);
        std::vector<CarrierProfile> sets = HundredSets();
        std::vector<CarrierReflection> reflections;
        for (CarrierProfile& set : sets) {
            Pass(set);
            reflections.push_back(Peak(set.XPeak, std::array{1, 1, 1}));
        }
        allocations = 0;
        counting = true;
        for (std::size_t i = 0; i < sets.size(); ++i) RunPipeline(e, sets[i], reflections[i], *pools);
        counting = false;
        ASSERT_TRUE(pools->ErrorsRead().empty());
        EXPECT_EQ(allocations.load(), 0);
        EXPECT_TRUE(std::isfinite(sets.back().Info->Area));
    }
}

// Reflections on several threads share the terms and nothing else: every
// set ends as it does on one thread.
TEST_F(PipelineFixture, ReflectionsOnSeveralThreadsComputeAsOnOne)
{
    // The Fourier path, then a real-space pseudo-Voigt sum whose members work
    // in records each thread lends.
    for (const std::string& script : {std::string("GAUSS 0.1\nVOIGT 0.05 0.05\n") + SplitFourierGauss,
                                     std::string("PSVOIGT 0.1 0.5\nGAUSS 0.05\n")}) {
        SCOPED_TRACE(script);
        Terms(script, script.starts_with("GAUSS") ? 1 : 0);
        std::vector<CarrierProfile> serial = HundredSets();
        std::vector<CarrierProfile> parallel = HundredSets();
        for (CarrierProfile& set : serial) Pass(set);
        std::vector<CarrierReflection> reflections;
        for (const CarrierProfile& set : parallel) reflections.push_back(Peak(set.XPeak, std::array{1, 1, 1}));
        for (int pass = 0; pass < 2; ++pass)
            tbb::parallel_for(std::size_t{0}, parallel.size(),
                              [&](std::size_t i) { RunPipeline(e, parallel[i], reflections[i], *pools); });
        ASSERT_TRUE(pools->ErrorsRead().empty());
        for (std::size_t i = 0; i < serial.size(); ++i) {
            EXPECT_EQ(parallel[i].Info->Y, serial[i].Info->Y) << "reflection " << i;
            EXPECT_EQ(parallel[i].Info->Area, serial[i].Info->Area) << "reflection " << i;
        }
    }
}

// A set whose one real-space term (or pseudo-Voigt sum) is its profile keeps
// that one record: no main record of its own, none for the sum's members.
// The records the thread lends meanwhile carry nothing from set to set: a
// set drawn again after another one comes out as it did the first time.
TEST_F(PipelineFixture, ALoneRealSpaceProfileKeepsOneRecord)
{
    for (const char* script : {"PSVOIGT 0.1 0.5\n", "GAUSS 0.1\nLORENTZ 0.05\n", "LORENTZ 0.05\n"}) {
        SCOPED_TRACE(script);
        Terms(script);
        CarrierProfile first = Set(30.0);
        CarrierProfile other = Set(70.0);
        Pass(first);
        const std::vector<double> y = first.Info->Y;
        const double area = first.Info->Area;
        Pass(other);
        Pass(first);
        EXPECT_EQ(first.Info->Y, y);
        EXPECT_EQ(first.Info->Area, area);
        EXPECT_FALSE(first.InfoMain);
        EXPECT_FALSE(first.InfosPsVoigt);
        ASSERT_TRUE(first.Infos && first.Infos->size() == 1);
        EXPECT_EQ(first.Info, first.Infos->front());
    }
}

// ---------------------------------------------------------------- grid limits

TEST_F(PipelineFixture, AGridAboveTheLimitIsRecordedBeforeAnythingIsSized)
{
    Terms("VOIGT 0.05 0.05\n");
    e.GridSize = 1 << 23;
    CarrierProfile carrier = Set(30.0);
    CarrierReflection reflection = Peak(30.0);
    RunPipeline(e, carrier, reflection, *pools);

    EXPECT_EQ(ObjectsTest::Errors(*pools),
              (std::vector<ObjectsTest::ErrorRow>{
                  {0, 2220, "Experimental",
                   "FFT grid of 8388608 points is above the limit of 4194304: reduce FFTResolution or the "
                   "convolution range"}}));
    EXPECT_FALSE(carrier.InfosFT && !carrier.InfosFT->empty());
    EXPECT_TRUE(carrier.Info->YFT.empty());
}

TEST(PipelineGridLimits, Messages)
{
    EXPECT_EQ(PPM::GridSizeProblem(MaxFFTGridSize, MaxConvolutionGridSize), std::nullopt);
    EXPECT_EQ(PPM::GridSizeProblem(std::int64_t{1} << 31, 401),
              "FFT grid of 2147483648 points is above the limit of 4194304: reduce FFTResolution or the convolution "
              "range");
    EXPECT_EQ(PPM::GridSizeProblem(2048, MaxConvolutionGridSize + 2),
              "Convolution grid of 1048579 points is above the limit of 1048577: reduce ConvolutionXMax, "
              "ConvolutionSMax or ProfileXMax");
}

}  // namespace
}  // namespace ProfilesTest
