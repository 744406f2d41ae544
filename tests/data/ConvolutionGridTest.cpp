// The convolution grids of a pattern: the FFT size, the 2θ offsets and the
// s and Fourier grids from the data, the reference line and the range
// properties, and the refusal of grids beyond the pipeline's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ExperimentalFixture.h"
#include "foundation/Constants.h"

namespace DataTest {
namespace {

using Plinthos::DegToRad;

class ConvolutionGrid : public ExperimentalFixture {
protected:
    // One pattern over 10..90° in 0.02° steps (4000 intervals), calculated once.
    void Calculate10To90(const std::string& block)
    {
        WriteData(10, 90, 0.02);
        LoadPatterns("EXPERIMENTAL \"a.xye\"\n" + block);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
    }

    // The half-range of the offsets, in degrees.
    double XMax() { return Carrier().OffsetGrid.back(); }
};

TEST_F(ConvolutionGrid, DefaultsOnTheStandardPattern)
{
    Calculate10To90("    RADIATION 1.5406 1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const CarrierExperimental& e = Carrier();
    const double sMax = 0.045315571906901976;
    EXPECT_NEAR(e.SMax, sMax, sMax * 1e-15);
    EXPECT_EQ(e.GridSize, 2048);
    ASSERT_EQ(e.OffsetGrid.size(), 401u);
    EXPECT_EQ(e.OffsetGrid.front(), -4.0);
    EXPECT_EQ(e.OffsetGrid[200], 0.0);
    EXPECT_EQ(e.OffsetGrid[201], 0.02);
    EXPECT_EQ(e.OffsetGrid.back(), 4.0);
    EXPECT_EQ(e.CarrierToCalcule.meanStep, 0.02);
    ASSERT_EQ(e.SGrid.size(), 2048u);
    ASSERT_EQ(e.FourierGrid.size(), 2048u);
    EXPECT_NEAR(e.SGrid[1], 4.425348819033396e-05, 4.425348819033396e-05 * 1e-15);
    EXPECT_NEAR(e.FourierGrid[1], 11.028347173940944, 11.028347173940944 * 1e-15);
    // Transform order: the upper half holds the negative offsets.
    EXPECT_EQ(e.SGrid[1024], -e.SGrid[1] * 1024);
    EXPECT_EQ(e.SGrid[2047], -e.SGrid[1]);
    // The peaks sample the data points themselves.
    ASSERT_EQ(e.CarrierToCalcule.XGrids.size(), 1u);
    EXPECT_EQ(e.CarrierToCalcule.XGrids[0].size(), 4001u);
    EXPECT_EQ(e.CarrierToCalcule.Steps, std::vector<double>{0.02});
}

struct RangeCase {
    std::string name;
    std::string block;  // below the RADIATION 1.5406 1 line
    double xMax;
    double tolerance;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ConvolutionRange : public ConvolutionGrid, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ConvolutionRange, HalfRangeOfTheOffsets)
{
    const RangeCase& c = GetParam();
    Calculate10To90("    RADIATION 1.5406 1\n" + c.block);
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_NEAR(XMax(), c.xMax, c.tolerance);
    // sMax and xMax stay one range: sMax = xMax·(π/180)/λ.
    EXPECT_NEAR(Carrier().SMax, Pattern().lastGrid.xMax * DegToRad / 1.5406, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ConvolutionRange,
    ::testing::Values(
        // xMax = 1.5406·0.05·180/π = 4.41349…; the offsets stop at the last whole step.
        RangeCase{"ConvolutionSMaxGivesTheRange", "    ConvolutionSMax 0.05\n", 4.40, 1e-12},
        RangeCase{"ConvolutionXMaxOverridesProfileXMax", "    ConvolutionXMax 2\n    ProfileXMax 10\n", 2.0, 0},
        RangeCase{"ProfileXMaxSetsTheRange", "    ProfileXMax 1\n", 1.0, 0},
        RangeCase{"ProfileXMaxZeroFallsBackToFour", "    ProfileXMax 0\n", 4.0, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConvolutionGrid, ConvolutionSMaxRangeInDegrees)
{
    Calculate10To90("    RADIATION 1.5406 1\n    ConvolutionSMax 0.05\n");
    EXPECT_NEAR(Pattern().lastGrid.xMax, 1.5406 * 0.05 * 57.29577951308232, 1e-15);
    EXPECT_NEAR(Pattern().lastGrid.xMax, 4.41349, 1e-5);
    EXPECT_EQ(Carrier().SMax, 0.05);
}

TEST_F(ConvolutionGrid, EquallyStrongLinesTakeTheFirstOnesWavelength)
{
    Calculate10To90("    RADIATION 1.5444 2\n    RADIATION 1.5406 2\n    RADIATION 1.3 1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(Carrier().SMax, 4 * DegToRad / 1.5444);
}

TEST_F(ConvolutionGrid, WithoutRadiationOnlyTheOffsetsAreBuilt)
{
    Calculate10To90("");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // Without a wavelength there is no reciprocal range: the size of a NaN argument.
    EXPECT_EQ(Carrier().GridSize, 2);
    EXPECT_EQ(Carrier().OffsetGrid.size(), 401u);
    EXPECT_TRUE(Carrier().SGrid.empty());
    EXPECT_TRUE(Carrier().FourierGrid.empty());
}

TEST_F(ConvolutionGrid, ANewResolutionRebuildsTheGrids)
{
    Calculate10To90("    RADIATION 1.5406 1\n");
    EXPECT_EQ(Carrier().GridSize, 2048);
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    FFTResolution 8\n");
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(Carrier().GridSize, 4096);
    EXPECT_EQ(Carrier().SGrid.size(), 4096u);
    BuildPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n");
    Calculate();
    EXPECT_EQ(Carrier().GridSize, 2048);
}

TEST_F(ConvolutionGrid, GridsBeyondTheLimitsAreRefusedBeforeAllocation)
{
    Calculate10To90("    RADIATION 1.5406 1\n    ConvolutionSMax 1e9\n");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    const auto& [line, code, source, detail] = errors[0];
    EXPECT_EQ(code, 2220);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(source, "EXPERIMENTAL");
    // 4·2e9·4000/(80·(π/180)/1.5406) → 2^46 points.
    EXPECT_EQ(detail, "FFT grid of 70368744177664 points is above the limit of 4194304: reduce FFTResolution or the "
                      "convolution range");
    EXPECT_EQ(Carrier().GridSize, 0);
    EXPECT_TRUE(Carrier().OffsetGrid.empty());
    EXPECT_TRUE(Carrier().SGrid.empty());
}

TEST_F(ConvolutionGrid, ASimulationUsesItsOwnResolution)
{
    // 10 to 20 in 0.5 steps: 2 points per degree; the simulation's range is ±20°.
    BuildPatterns("SIMULATION\n    INTERVAL 10 20.5 0.5 \"s.xye\"\n    RADIATION 1.5406 1\n    FFTResolution 4\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Simulate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // 30·(2·20°)·2 = 2400 → 2^12; FFTResolution 4 would give 512.
    EXPECT_EQ(Carrier().GridSize, 4096);
    EXPECT_EQ(Carrier().OffsetGrid.size(), 81u);
    EXPECT_EQ(Pattern().ConvResolution(), 4);  // outside the simulation
}

}  // namespace
}  // namespace DataTest
