// A record whose sampling inputs come out bit for bit as when it was last
// sampled keeps its samples; any change of an input, of the grid or of the
// record's layout samples it again, to the bits of a fresh record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "language/CarrierPhase.h"
#include "tests/profiles/PipelineFixtures.h"

namespace ProfilesTest {
namespace {

using Dovrakel::Objects::AllCarriers::CarrierPhase;

struct KeptCase {
    std::string name;
    // What changes between the two samplings: in the record, in the experimental.
    std::function<void(ProfileInfo&)> record;
    std::function<void(CarrierExperimental&)> experimental;
    bool kept;
    bool windowed;  // the record of a lone term of a large phase (a stretch of the grid)
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name << (c.windowed ? "/windowed" : "/whole"); }

// A grid of the same reach made with another step, as the experimental makes one.
void Regrid(CarrierExperimental& e, double step)
{
    e.OffsetGrid.clear();
    const auto m = static_cast<std::int32_t>(4.0 / step);
    for (std::int32_t k = -m; k <= m; ++k) e.OffsetGrid.push_back(std::round(k * step * 1e12) / 1e12);
    e.CarrierToCalcule.meanStep = step;
}

class KeptSamples : public ::testing::TestWithParam<KeptCase> {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment grids = PatternGrids();
    CarrierExperimental& e = *grids.carrier;
    TestParent parent;
    CarrierPhase phase;
    CarrierReflection reflection = Peak(30.0, std::array{1, 1, 1});

    // Step 7 alone on the set, as the pipeline runs it after the widths.
    void Sample(CarrierProfile& carrier, ProfileInfo& record)
    {
        record.IsCalculated = false;
        PPM::CalculeProfiles(e, GetParam().windowed ? &phase : nullptr, &reflection, carrier, false, *pools);
    }
};

TEST_P(KeptSamples, OnlyUnchangedInputsKeepTheSamples)
{
    const KeptCase& c = GetParam();
    phase.ReflectionCount = Dovrakel::Objects::Profiles::CompactProfileReflections + 1;
    ASSERT_TRUE(parent.Process(*pools, "PSVOIGT 0.1 0.5\n").empty());
    for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    e.Profiles = parent.profiles;

    CarrierProfile carrier;
    carrier.XPeak = 30.0;
    carrier.Intensity = 100.0;
    carrier.RadiationIndex = 0;
    RunPipeline(e, carrier, reflection, *pools);
    ASSERT_TRUE(pools->ErrorsRead().empty());
    ASSERT_TRUE(carrier.Infos && carrier.Infos->size() == 1);
    ProfileInfo& record = *carrier.Infos->front();
    ASSERT_TRUE(record.Profile->get_SamplesFollowWidths());
    Sample(carrier, record);  // in the layout of the case
    ASSERT_EQ(record.IsWindowed(), c.windowed);

    // The record as it stands, sampled again by the term itself below.
    ProfileInfo again(record.Profile);
    again.Y = record.Y;
    again.YFirst = record.YFirst;
    again.YMirrored = record.YMirrored;
    again.GridLength = record.GridLength;
    again.YLast = record.YLast;
    again.MayWindowY = c.windowed;
    again.H = record.H;
    again.Eta = record.Eta;
    again.Asymmetry = record.Asymmetry;
    again.X = record.X;

    // A mark on the centre sample, which every sampling draws, shows whether
    // the samples were drawn again.
    const std::size_t centre = !record.IsWindowed() ? (record.Y.size() - 1) / 2
                               : record.YMirrored   ? 0
                                                    : static_cast<std::size_t>((record.GridLength - 1) / 2 - record.YFirst);
    record.Y[centre] += 1.0;
    const double marked = record.Y[centre];
    record.Height = record.Beta = record.Area = record.Fwhm = ProfileInfo::NaN;
    if (c.record) {
        c.record(record);
        c.record(again);
    }
    if (c.experimental) c.experimental(e);
    Sample(carrier, record);
    record.Profile->CalculeYNC(e, nullptr, &reflection, again);
    ProfileInfo& fresh = again;
    if (c.kept) {
        EXPECT_EQ(record.Y[centre], marked);
        record.Y[centre] = fresh.Y[centre];
    }
    EXPECT_EQ(record.Y, fresh.Y);
    EXPECT_EQ(record.YFirst, fresh.YFirst);
    EXPECT_EQ(record.YMirrored, fresh.YMirrored);
    EXPECT_EQ(record.GridLength, fresh.GridLength);
    // The measures beside the samples are those of a sampling either way.
    EXPECT_EQ(record.Height, fresh.Height);
    EXPECT_EQ(record.Area, fresh.Area);
    EXPECT_EQ(record.Beta, fresh.Beta);
    EXPECT_EQ(record.Fwhm, fresh.Fwhm);
}

std::vector<KeptCase> Cases()
{
    const auto grid = [](CarrierExperimental& e) { Regrid(e, 0.025); };
    const std::vector<KeptCase> changes = {
        {"Unchanged", nullptr, nullptr, true, false},
        // Zero moves a peak without touching its shape.
        {"Moved", [](ProfileInfo& r) { r.X += 0.5; }, nullptr, true, false},
        {"Width", [](ProfileInfo& r) { r.H = std::nextafter(r.H, 1.0); }, nullptr, false, false},
        {"Mixing", [](ProfileInfo& r) { r.Eta = std::nextafter(r.Eta, 1.0); }, nullptr, false, false},
        {"Asymmetry", [](ProfileInfo& r) { r.Asymmetry = 0.2; }, nullptr, false, false},
        {"Cutoff", nullptr, [](CarrierExperimental& e) { e.Cutoff *= 4.0; }, false, false},
        {"Grid", nullptr, grid, false, false},
        {"Dropped", [](ProfileInfo& r) { r.DropSamples(); }, nullptr, false, false},
    };
    std::vector<KeptCase> cases;
    for (const bool windowed : {false, true})
        for (KeptCase c : changes) {
            c.windowed = windowed;
            cases.push_back(c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pipeline, KeptSamples, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                             return info.param.name + (info.param.windowed ? "Windowed" : "Whole");
                         });

}  // namespace
}  // namespace ProfilesTest
