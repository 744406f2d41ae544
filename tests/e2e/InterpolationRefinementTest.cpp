// The heights of an INTERPOLATION baseline refined with a peak, as a user
// runs it: from the second cycle on the derivatives are computed by parallel
// tasks that each displace one variable for themselves alone, and the points
// of the baseline must follow the displaced heights there too. Both heights
// keep refining (no "changes no calculated point" for them) and are written
// back with their uncertainties.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace {

// A straight line from (10, 60) to (50, 160) under one pseudo-Voigt peak at
// 30 degrees, with a fixed ripple in place of counting noise, and sqrt(y) as
// the uncertainty of each point.
std::string LinePattern()
{
    std::string text;
    for (int i = 0; i <= 2000; ++i) {
        const double x = 10.0 + 0.02 * i;
        const double line = 60.0 + 2.5 * (x - 10.0);
        const double u = (x - 30.0) / 0.075;
        const double peak = 400.0 * (0.5 / (1.0 + u * u) + 0.5 * std::exp(-std::log(2.0) * u * u));
        const double y = line + peak + 3.0 * std::sin(7.3 * x);
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(std::sqrt(y)) + "\n";
    }
    return text;
}

TEST(InterpolationRefinement, BothHeightsKeepRefiningAndGetTheirUncertainties)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("line.xye", LinePattern());
    run.WriteWorkFile("line.dvk",
                      "y1 = @50\n"
                      "y2 = @150\n"
                      "CALCULATION\n"
                      "    Cycles 8\n"
                      "DATA \"line.xye\"\n"
                      "    INTERPOLATION [10 y1] [50 y2]\n"
                      "    FUNCTIONPSVOIGT @30.02 @70 @0.14 @0.5\n");
    const E2e::RunResult result = run.Run({"line.dvk", "-W"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("ERRORS found"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("changes no calculated point"), std::string::npos) << result.out;

    std::string script = TestSupport::ReadBytes(run.WorkFolder() + "/line.dvk");
    if (script.rfind("\xEF\xBB\xBF", 0) == 0) script.erase(0, 3);  // the byte-order mark of the rewrite
    for (const char* height : {"y1", "y2"}) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(script, match,
                                      std::regex(std::string("(^|\n)") + height + " = @([-0-9.E+]+)\\{±([0-9.E+-]+)\\}")))
            << height << " without an uncertainty in\n" << script;
        EXPECT_GT(std::stod(match[3]), 0.0) << height;
    }
}

}  // namespace
