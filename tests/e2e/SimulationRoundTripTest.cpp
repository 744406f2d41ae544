// A pattern simulated by a script and refined by the same script: a
// SIMULATION of silicon on a constant background writes its file while the
// script is built, and an EXPERIMENTAL of the same script, started off the
// simulated values, reads that file and refines them back.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The simulated values; the EXPERIMENTAL starts its scale, lattice parameter
// and Gaussian width 0.5 % above them and its zero shift at 0. Its settings
// are the ones a simulation is calculated with, so that both patterns are
// calculated alike.
const std::string Script = "a = @5.458155\n"
                           "s = @0.00201\n"
                           "w = @0.201\n"
                           "zs = @0\n"
                           "CALCULATION\n"
                           "    CalculeProfileInPeak true\n"
                           "SIMULATION\n"
                           "    INTERVAL 20 60 0.02 \"si.xye\" 0\n"
                           "    Zero 0.03\n"
                           "    RADIATION 1.5406 1\n"
                           "    POLYNOMIAL 100\n"
                           "    GAUSS 0.2\n"
                           "    PHASE \"Si\"\n"
                           "        Scale 0.002\n"
                           "        CELL \"F D -3 M\" 5.431\n"
                           "            SI 0 0 0 1 0.005\n"
                           "EXPERIMENTAL \"si.xye\"\n"
                           "    FFTResolution 30\n"
                           "    Cutoff 0\n"
                           "    ProfileXMax 20\n"
                           "    Zero zs\n"
                           "    RADIATION 1.5406 1\n"
                           "    POLYNOMIAL 100\n"
                           "    GAUSS w\n"
                           "    PHASE \"Si\"\n"
                           "        Scale s\n"
                           "        CELL \"F D -3 M\" a\n"
                           "            SI 0 0 0 1 0.005\n";

// The value the run wrote back for a refined variable.
double Refined(const std::string& script, const std::string& name)
{
    std::smatch m;
    if (!std::regex_search(script, m, std::regex("(^|\n)" + name + " = @([-+0-9.Ee]+)"))) return std::nan("");
    return std::stod(m[2]);
}

TEST(SimulationRoundTrip, TheExperimentalRefinesTheSimulatedSiliconBack)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("si.dvk", Script);
    const E2e::RunResult result = run.Run({"si.dvk", "-M"});
    EXPECT_EQ(result.exitCode, 0);
    const fs::path work = run.WorkFolder();
    ASSERT_FALSE(fs::exists(work / "si - Errors.txt")) << TestSupport::ReadBytes(work / "si - Errors.txt");
    ASSERT_TRUE(fs::exists(work / "si.xye"));
    EXPECT_NE(result.out.find("CONVERGED"), std::string::npos) << result.out;

    std::string rewritten = TestSupport::ReadBytes(work / "si.dvk");
    if (rewritten.starts_with("\xEF\xBB\xBF")) rewritten.erase(0, 3);
    EXPECT_NEAR(Refined(rewritten, "s"), 0.002, 0.002 * 1e-5);
    EXPECT_NEAR(Refined(rewritten, "a"), 5.431, 5.431 * 1e-5);
    EXPECT_NEAR(Refined(rewritten, "w"), 0.2, 0.2 * 1e-5);
    EXPECT_NEAR(Refined(rewritten, "zs"), 0.03, 1e-5);
}

}  // namespace
