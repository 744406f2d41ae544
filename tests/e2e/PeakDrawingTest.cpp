// A peak keeps its shape and its area whichever path draws it. One script of
// SIMULATION blocks, each a pattern of 2θ 30–70° in steps of 0.005° with a
// line of 1.5406 Å and user peaks of intensity 1000, is run once by the
// program; every block writes its own pattern, compared here with its twin
// drawn by another path or with the curve it should be.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double Step = 0.005;

struct PeakLine {
    double x0;
    std::vector<std::string> terms;  // one line each, children indented by four more spaces
};

struct Block {
    std::string name;
    std::vector<PeakLine> peaks;
};

struct Pattern {
    std::vector<double> x, y;

    double Top() const { return *std::max_element(y.begin(), y.end()); }
    // The trapezoid area over from ≤ x ≤ to.
    double Area(double from = 0.0, double to = 1e9) const
    {
        double area = 0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i)
            if (x[i] >= from && x[i + 1] <= to) area += (y[i] + y[i + 1]) / 2.0 * (x[i + 1] - x[i]);
        return area;
    }
};

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// --------------------------------------------------------------- the cases

const std::vector<double> Etas{0.1, 0.5, 0.9};
const std::vector<double> SplitWidths{0.001, 0.01, -0.01, 0.3};
const std::vector<double> FourierGaussWidths{0.02, 0.1};
// Two peaks of a block: one on a data point, one 0.4 step beside one.
constexpr double OnPoint = 40.0;
constexpr double Beside = 60.0 + 0.4 * Step;

struct NarrowCase {
    const char* name;
    const char* term;  // "{}" stands for the width
    double ratio;      // FWHM / step
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

std::vector<NarrowCase> NarrowCases()
{
    std::vector<NarrowCase> cases;
    for (const double ratio : {0.1, 0.4, 1.0, 4.0}) {
        cases.push_back({"Gauss", "GAUSS {}", ratio});
        cases.push_back({"Lorentz", "LORENTZ {}", ratio});
        cases.push_back({"Voigt", "VOIGT {} 0", ratio});
        cases.push_back({"Box", "BOX {}", ratio});
        // The left half of GAUSS 0.1 split a is 0.1 (1 − a) wide.
        cases.push_back({"SplitHalf", "GAUSS 0.1\n    SPLIT {}", ratio});
    }
    return cases;
}

// "Gauss_0p4": the term and its FWHM in steps.
std::string NarrowName(const NarrowCase& c)
{
    std::string ratio = Number(c.ratio);
    std::replace(ratio.begin(), ratio.end(), '.', 'p');
    return std::string(c.name) + "_" + ratio;
}

std::vector<std::string> NarrowTerms(const NarrowCase& c)
{
    const double width = c.ratio * Step;
    const bool split = std::string(c.name) == "SplitHalf";
    std::string text = c.term;
    text.replace(text.find("{}"), 2, Number(split ? 1.0 - width / 0.1 : width));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<Block> Blocks()
{
    std::vector<Block> blocks;
    for (const double eta : Etas) {
        const std::string psv = "PSVOIGT 0.2 " + Number(eta);
        blocks.push_back({"psv" + Number(eta), {{50.0, {psv}}}});
        blocks.push_back({"psv" + Number(eta) + "ft", {{50.0, {psv, "SHIFTFT 0"}}}});
    }
    blocks.push_back({"size", {{50.0, {"VOIGTIANSIZE 300 0.5", "PSVOIGT 0.1 0.3"}}}});
    blocks.push_back({"sizeft", {{50.0, {"VOIGTIANSIZE 300 0.5", "PSVOIGT 0.1 0.3", "SHIFTFT 0"}}}});
    for (const double w : FourierGaussWidths)
        blocks.push_back({"voigt" + Number(w), {{OnPoint, {"VOIGT " + Number(w) + " 0"}},
                                                {Beside, {"VOIGT " + Number(w) + " 0"}}}});
    for (const double d : SplitWidths)
        blocks.push_back({"splitft" + Number(d), {{50.0, {"GAUSS 0.1", "SPLITFT " + Number(d)}}}});
    for (const NarrowCase& c : NarrowCases())
        blocks.push_back({NarrowName(c), {{OnPoint, NarrowTerms(c)}, {Beside, NarrowTerms(c)}}});
    return blocks;
}

std::string Script(const std::vector<Block>& blocks)
{
    std::string script;
    for (const Block& block : blocks) {
        script += "SIMULATION\n    INTERVAL 30 70 " + Number(Step) + " \"" + block.name + ".xye\" 0\n";
        script += "    RADIATION 1.5406 1\n    PHASE \"p\"\n";
        for (const PeakLine& peak : block.peaks) {
            script += "        PEAKXI " + Number(peak.x0) + " 1000\n";
            for (const std::string& term : peak.terms) script += "            " + term + "\n";
        }
    }
    return script;
}

Pattern Read(const fs::path& file)
{
    Pattern p;
    std::string text = TestSupport::ReadBytes(file);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double x = 0.0, y = 0.0;
        if (fields >> x >> y) {
            p.x.push_back(x);
            p.y.push_back(y);
        }
    }
    return p;
}

// The unit-area Gaussian of FWHM w at the offset u.
double Gauss(double u, double w)
{
    return 0.9394372786996513 / w * std::exp(-2.772588722239781 * (u / w) * (u / w));
}

// One run of the whole script for every test here.
class PeakDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (run_) return;  // the suites of this file share the one run
        run_ = std::make_unique<E2e::DovrakelRun>();
        const std::vector<Block> blocks = Blocks();
        run_->WriteWorkFile("peaks.dvk", Script(blocks));
        const E2e::RunResult result = run_->Run({"peaks.dvk"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const fs::path work = run_->WorkFolder();
        ASSERT_FALSE(fs::exists(work / "peaks - Errors.txt")) << TestSupport::ReadBytes(work / "peaks - Errors.txt");
        for (const Block& block : blocks) patterns_[block.name] = Read(work / (block.name + ".xye"));
    }
    static const Pattern& Of(const std::string& name)
    {
        const auto found = patterns_.find(name);
        if (found == patterns_.end() || found->second.x.empty()) throw std::runtime_error("no pattern " + name);
        return found->second;
    }

    // The largest difference of two patterns of the same points.
    static double MaxDifference(const Pattern& a, const Pattern& b)
    {
        double most = 0.0;
        for (std::size_t i = 0; i < std::min(a.y.size(), b.y.size()); ++i) most = std::max(most, std::fabs(a.y[i] - b.y[i]));
        return most;
    }

private:
    static inline std::unique_ptr<E2e::DovrakelRun> run_;
    static inline std::map<std::string, Pattern> patterns_;
};

// The pseudo-Voigt moved to Fourier space by the identity SHIFTFT 0 (alone,
// and as the sum with a crystallite-size term) draws the curve it draws in 2θ.
TEST_F(PeakDrawing, APseudoVoigtKeepsItsShapeInFourierSpace)
{
    std::vector<std::string> names;
    for (const double eta : Etas) names.push_back("psv" + Number(eta));
    names.push_back("size");
    for (const std::string& name : names) {
        const Pattern& direct = Of(name);
        const Pattern& fourier = Of(name + "ft");
        ASSERT_EQ(direct.x.size(), fourier.x.size());
        EXPECT_LE(MaxDifference(direct, fourier), 1e-4 * direct.Top()) << name;
    }
}

// A Gaussian drawn from the FFT grid is the Gaussian at every point, beside
// the peak too, whether the peak sits on a point or between two.
TEST_F(PeakDrawing, AFourierGaussianIsItsFormulaAtEveryPoint)
{
    for (const double w : FourierGaussWidths) {
        const Pattern& p = Of("voigt" + Number(w));
        const double top = 1000.0 * Gauss(0.0, w);
        for (const double x0 : {OnPoint, Beside}) {
            double most = 0.0;
            for (std::size_t i = 0; i < p.x.size(); ++i)
                if ((p.x[i] < 50.0) == (x0 < 50.0)) most = std::max(most, std::fabs(p.y[i] - 1000.0 * Gauss(p.x[i] - x0, w)));
            EXPECT_LE(most, 1e-4 * top) << "FWHM " << w << " at " << x0;
        }
    }
}

// SPLITFT gives the peak an odd part: its area stays that of the transform
// at L = 0, and the opposite deltax mirrors the curve.
TEST_F(PeakDrawing, SplitFTKeepsTheAreaAndMirrors)
{
    for (const double d : SplitWidths) EXPECT_NEAR(Of("splitft" + Number(d)).Area(), 1000.0, 1.0) << d;

    const Pattern& plus = Of("splitft0.01");
    const Pattern& minus = Of("splitft-0.01");
    const auto centre = static_cast<std::size_t>(std::llround((50.0 - 30.0) / Step));
    ASSERT_NEAR(plus.x[centre], 50.0, 1e-9);
    double most = 0.0;
    for (std::size_t k = 0; k <= centre && centre + k < plus.y.size(); ++k)
        most = std::max(most, std::fabs(plus.y[centre + k] - minus.y[centre - k]));
    EXPECT_LE(most, 1e-9 * plus.Top());
}

class NarrowPeakDrawing : public PeakDrawing, public ::testing::WithParamInterface<NarrowCase> {};

// Whatever its width against the step, a peak keeps its intensity within 1 %.
TEST_P(NarrowPeakDrawing, KeepsItsArea)
{
    const Pattern& p = Of(NarrowName(GetParam()));
    EXPECT_NEAR(p.Area(30.0, 50.0), 1000.0, 10.0) << "on a point";
    EXPECT_NEAR(p.Area(50.0, 70.0), 1000.0, 10.0) << "beside a point";
}

INSTANTIATE_TEST_SUITE_P(Widths, NarrowPeakDrawing, ::testing::ValuesIn(NarrowCases()),
                         [](const ::testing::TestParamInfo<NarrowCase>& info) { return NarrowName(info.param); });

}  // namespace
