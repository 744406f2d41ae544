// The derivative columns of the width and mixing variables of a profile do
// not depend on the derivative step: computed with the variable's own step,
// half of it and twice it, each agrees with the others within 1 % of its
// norm. A point that entered or left a peak's drawing between the two sides
// would add its whole value over the step, and that share grows as the step
// shrinks. On the anglesite pattern (Caglioti terms and an angle-dependent
// mixing, peaks a few points wide) and on broad Lorentzian peaks (FWHM 1°
// on a 0.02° grid, drawn out to where they fall to the cutoff), sampled on a
// grid of their own, sampled at the points in per-peak mode, as Voigts drawn
// from their transform and, convolved with an axial-divergence term, sampled
// on the experimental's convolution grid.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "ExperimentalFixture.h"

namespace DataTest {
namespace {

constexpr const char* Anglesite = R"(u = @0.02
v = @-0.02
w = @0.01
eta0 = @0.5
eta1 = @0
EXPERIMENTAL "pbso4.xye"
    Zero 0
    MonochromatorTwoTheta 26.6
    Polarization 0
    RADIATION 1.540593 1
    RADIATION 1.544427 0.5
    CHEBYSHEV 150 0 0 0 0 0
    PHASE "anglesite"
        Scale 0.0028
        PSVOIGT u v w 0 eta0 eta1 0
        CELL "P N M A" 8.47 5.39 6.95
            PB "Pb" 0.188 0.25 0.167 1 0.01
            S "S" 0.063 0.25 0.684 1 0.01
            O "O1" 0.908 0.25 0.596 1 0.01
            O "O2" 0.194 0.25 0.543 1 0.01
            O "O3" 0.081 0.027 0.809 1 0.01
)";

// Eight peaks over the whole pattern in a phase of the given terms (lines
// under PHASE), of FWHM h, drawn out to ProfileXMax 12 when `reach`.
std::string EightPeaks(const char* h, bool reach, const char* terms)
{
    return std::string("h = @") + h + "\nEXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    Cutoff 0.005\n" +
           (reach ? "    ProfileXMax 12\n" : "") + "    PHASE\n" + terms +
           "        PEAKXI 31.013 1000\n        PEAKXI 44.37 600\n        PEAKXI 58.291 800\n"
           "        PEAKXI 72.55 400\n        PEAKXI 87.004 900\n        PEAKXI 101.7 500\n"
           "        PEAKXI 118.43 700\n        PEAKXI 133.12 300\n";
}

const std::string BroadLorentzians = EightPeaks("1", true, "        LORENTZ h\n");

// The same peaks through a Voigt term, which is drawn from its transform on the FFT grid.
const std::string BroadVoigts = EightPeaks("1", true, "        VOIGT 0.3 h\n");

// The same peaks convolved with an axial-divergence term, sampled on the
// experimental's grid of offsets.
const std::string BroadLorentziansWithAxialDivergence =
    EightPeaks("1", true, "        LORENTZ h\n        AXIALDIVERGENCE 0.05\n");

// Narrower peaks with the same term: the bell's samples end, at Cutoff ×
// Height, inside the points the convolved peak is drawn over. At this FWHM
// the bell falls to that threshold at the grid offset 1.42° = 71 steps, so
// the last sample the sides take differs between them for any step.
const std::string NarrowLorentziansWithAxialDivergence =
    EightPeaks("0.201322262222367", false, "        LORENTZ h\n        AXIALDIVERGENCE 0.1\n");

// The same width alone, peaks on data points, in per-peak mode: the
// sampling window ends at the point 1.42° from each peak, where the bell
// falls to Cutoff × Height, and the peak is drawn out to that point.
constexpr const char* NarrowLorentzians = R"(h = @0.201322262222367
EXPERIMENTAL "a.xye"
    RADIATION 1.5406 1
    Cutoff 0.005
    PHASE
        LORENTZ h
        PEAKXI 30 1000
        PEAKXI 50 600
        PEAKXI 70 800
        PEAKXI 90 400
        PEAKXI 110 900
        PEAKXI 130 500
)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ColumnCase {
    const char* name;
    std::string script;
    const char* variable;
    bool perPeak = false;  // each peak sampled at the data points (CalculeProfileInPeak)
};

void PrintTo(const ColumnCase& c, std::ostream* out) { *out << c.name; }

class WidthColumns : public ExperimentalFixture, public ::testing::WithParamInterface<ColumnCase> {
protected:
    void SetUp() override
    {
        Write("pbso4.xye", ReadFile(std::string(DOVRAKEL_SOURCE_DIR) + "/examples/anglesite/pbso4.xye"));
        WriteData(10, 150, 0.02);
        pools.set_IsProfileInPeak(GetParam().perPeak);
        LoadPatterns(GetParam().script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        objects[0]->SaveYcBeforeOptimization();
    }

    // The central-difference column of v with its step times `factor`.
    std::vector<double> Column(Variable& v, double factor)
    {
        v.FixedStep = std::numeric_limits<double>::quiet_NaN();
        v.CalculeDeltaDerivative(false);
        v.Delta *= factor;
        v.FixedStep = v.Delta;
        objects[0]->CalculeYDeriv(v.Key, true);
        v.FixedStep = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
        return (*objects[0]->Derivatives.at(v.Key))[0];
    }
};

double Distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

TEST_P(WidthColumns, DoNotDependOnTheStep)
{
    Variable& v = *Find(GetParam().variable);
    const std::vector<double> column = Column(v, 1.0);
    const double norm = Distance(column, std::vector<double>(column.size(), 0.0));
    ASSERT_GT(norm, 0.0);
    for (const double factor : {0.5, 2.0})
        EXPECT_LE(Distance(Column(v, factor), column), 0.01 * norm) << "step × " << factor;
}

INSTANTIATE_TEST_SUITE_P(Cases, WidthColumns,
                         ::testing::Values(ColumnCase{"AnglesiteU", Anglesite, "u"},
                                           ColumnCase{"AnglesiteV", Anglesite, "v"},
                                           ColumnCase{"AnglesiteW", Anglesite, "w"},
                                           ColumnCase{"AnglesiteMixing", Anglesite, "eta0"},
                                           ColumnCase{"AnglesiteMixingSlope", Anglesite, "eta1"},
                                           ColumnCase{"BroadLorentzians", BroadLorentzians, "h"},
                                           ColumnCase{"BroadLorentziansPerPeak", BroadLorentzians, "h", true},
                                           ColumnCase{"NarrowLorentziansPerPeak", NarrowLorentzians, "h", true},
                                           ColumnCase{"BroadVoigtsFromTheirTransform", BroadVoigts, "h"},
                                           ColumnCase{"BroadLorentziansOnTheConvolutionGrid",
                                                      BroadLorentziansWithAxialDivergence, "h"},
                                           ColumnCase{"NarrowLorentziansOnTheConvolutionGrid",
                                                      NarrowLorentziansWithAxialDivergence, "h"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace DataTest
