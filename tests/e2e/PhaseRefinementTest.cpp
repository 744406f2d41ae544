// A crystal structure refined from a script, end to end: a silicon pattern
// that the calculation draws at known values of its scale, cell edge, peak
// width and zero (on a flat background) is refined by the program from
// values that all start off, and must come back to the values it was drawn
// with.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "data/ExperimentalFixture.h"
#include "foundation/NumberFormat.h"
#include "support/AtomServicesEnvironment.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr double Scale = 0.01, Edge = 5.431, Width = 0.12, Zero = 0.03;

std::string Instrument(const std::string& file, const std::string& zero, const std::string& width)
{
    return "EXPERIMENTAL \"" + file + "\"\n    UseAnomalousScattering false\n    Polarization 0\n    Cutoff 0\n    Zero " +
           zero + "\n    RADIATION 1.5406 1\n    GAUSS " + width + "\n    POLYNOMIAL 20\n";
}

std::string Silicon(const std::string& scale, const std::string& edge)
{
    return "    PHASE\n        Scale " + scale + "\n        CELL \"F D -3 M:2\" " + edge +
           "\n            SI 0.125 0.125 0.125 1 0\n";
}

std::string Text(double v) { return Plinthos::Numbers::Format(v, "R"); }

// The pattern at 20 … 80° in 0.02° steps, calculated at the drawing values.
class DrawnPattern : public DataTest::ExperimentalFixture {
public:
    void TestBody() override {}
    std::string Draw()
    {
        TestSupport::RegisterAtomServices();
        WriteData(20, 80, 0.02);
        LoadPatterns(Instrument("a.xye", Text(Zero), Text(Width)) + Silicon(Text(Scale), Text(Edge)));
        Calculate();
        if (!Errors().empty()) throw std::runtime_error("the drawing failed");
        std::string text;
        const auto& x = Pattern().points.xValues->at(0);
        const auto& y = Pattern().yCalculated->at(0);
        for (std::size_t j = 0; j < x.size(); ++j) text += Text(x[j]) + " " + Text(y[j]) + "\r\n";
        return text;
    }
};

double Refined(const std::string& script, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(script, match, std::regex("(^|\n)" + name + " = @([-0-9.E+e]+)")))
        throw std::runtime_error("no refined value of " + name + " in\n" + script);
    return std::stod(match[2]);
}

TEST(PhaseRefinement, SiliconComesBackToTheValuesItWasDrawnWith)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("si.xye", DrawnPattern().Draw());
    run.WriteWorkFile("si.dvk", "s = @0.008\na = @5.428\nw = @0.15\nzero0 = @0\nCALCULATION\n    Cycles 30\n" +
                                    Instrument("si.xye", "zero0", "w") + Silicon("s", "a"));
    const E2e::RunResult result = run.Run({"si.dvk", "-W"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\r\n\tCONVERGED\r\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("ERRORS found"), std::string::npos) << result.out;
    std::string script = TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "si.dvk");
    if (script.starts_with("\xEF\xBB\xBF")) script.erase(0, 3);
    EXPECT_NEAR(Refined(script, "s"), Scale, 1e-6 * Scale) << script;
    EXPECT_NEAR(Refined(script, "a"), Edge, 1e-6 * Edge) << script;
    EXPECT_NEAR(Refined(script, "w"), Width, 1e-6 * Width) << script;
    EXPECT_NEAR(Refined(script, "zero0"), Zero, 1e-6 * Zero) << script;
}

}  // namespace
