// A whole refinement with the derivative rows computed on one thread and on
// eight: the final values, their uncertainties and every printed line
// (timings aside) are the same to the bit. A refined variable that reaches
// no function still leaves the fit as one whose derivative is zero.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>

#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "interpreter/Interpreter.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"
#include "support/TempFolder.h"

namespace {

// A background, four peaks (one placed through an expression shared with the
// background) and a small deterministic ripple for noise.
std::string Pattern()
{
    // Nothing here is random, so each call returns the same text and both runs of a comparison fit
    // identical data: 2000 points from x = 10 to 49.98.
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        const double x = 10 + 0.02 * i;
        double y = 120 - 0.8 * x + 0.004 * x * x;
        // Each triple is position, height and full width at half height. At u = 0.5 the first term
        // is 0.5 / 2 and the exponential is one half as well, so the peak adds exactly h / 2
        // there.
        for (const auto& [x0, h, w] : {std::tuple{15.0, 900.0, 0.25}, {22.4, 400.0, 0.3}, {31.0, 700.0, 0.2},
                                      {44.0, 300.0, 0.4}}) {
            const double u = (x - x0) / w;
            y += h * (0.5 / (1 + 4 * u * u) + 0.5 * std::exp(-2.772588722239781 * u * u));
        }
        text += Plinthos::Numbers::Format(x, "R") + " " + Plinthos::Numbers::Format(std::round(y + 3 * std::sin(7.0 * i)), "R") + "\r\n";
    }
    return text;
}

// The starting values lie near those of Pattern() but not on them, so the cycles have something to
// refine. The variable lag ties two functions together: at 0.4 it gives both the quadratic term
// 0.004 and the peak position 22.4 of the data, while it starts at 0.3.
constexpr const char* Script =
    "b0 = @100\nb1 = @-0.5\nlag = @0.3\n"
    "CALCULATION\n    Cycles 6\n"
    "DATA \"p.xye\"\n    WeightPoint InverseY\n"
    "    POLYNOMIAL b0 b1 (lag*0.01)\n        CenteredInMiddle false\n"
    "    FUNCTIONPSVOIGT @15.02 @280 @0.26 @0.55\n"
    "    FUNCTIONPSVOIGT (22+lag) @150 @0.28 @0.5\n"
    "    FUNCTIONPSVOIGT @30.97 @170 @0.21 @0.45\n"
    "    FUNCTIONPSVOIGT @44.05 @150 @0.37 @0.5\n";

struct Outcome {
    std::string terminal;
    std::map<std::string, std::pair<double, double>> values;  // identifier -> value, uncertainty
};

// Each call has its own folder, pools and interpreter, so no state passes from one run to the next
// and the thread count is the only difference between two runs of one script.
Outcome Refine(int threads, const std::string& script = Script)
{
    TestSupport::TempFolder work;
    work.Write("p.xye", Pattern());
    Dovrakel::Interpreter interpreter(std::make_unique<Dovrakel::Pools>(
        std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
        std::make_shared<Plinthos::Numbers::NumberServices>()));
    interpreter.get_Pools().CountThreadsWrite(threads);
    std::mutex lock;
    Outcome outcome;
    // The lock keeps appended texts whole should the sink be called from more than one thread.
    interpreter.SetTerminalSink([&](const std::string& text) {
        const std::lock_guard guard(lock);
        outcome.terminal += text;
    });
    interpreter.SetWorkFolder(work.Path().string(), "p");
    // Waiting on get() comes before the errors and variables are read, so they are those of the
    // finished run.
    interpreter.ExecuteTaskAsync('W', script).get();
    // Errors join the compared text, so one raised in a single run makes the comparison fail.
    for (const Dovrakel::Error& error : interpreter.get_Pools().ErrorsRead()) outcome.terminal += error.ErrorToString();
    for (const auto& [key, variable] : interpreter.get_Pools().VariablesRead())
        if (variable) outcome.values[variable->Identifier] = {variable->Value, variable->ESD};
    // Durations and the time stamp differ between any two runs; fixed placeholders leave only text
    // that must agree.
    outcome.terminal = std::regex_replace(outcome.terminal, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    outcome.terminal = std::regex_replace(outcome.terminal, std::regex("total time [0-9]+ms"), "total time #ms");
    outcome.terminal =
        std::regex_replace(outcome.terminal, std::regex("\\([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9:]{8}\\)"), "(date)");
    return outcome;
}

TEST(ParallelRefinement, OneAndEightThreadsGiveTheSameRefinement)
{
    const Outcome one = Refine(1);
    const Outcome eight = Refine(8);
    // Two runs that stopped early in the same way would also compare equal, so first make sure
    // that the fit reached a second cycle and its statistics.
    ASSERT_NE(one.terminal.find("Statistical factors"), std::string::npos) << one.terminal;
    ASSERT_NE(one.terminal.find("Cycle 2"), std::string::npos) << one.terminal;
    EXPECT_EQ(one.terminal, eight.terminal);
    // With equal sizes, finding every name of one run in the other proves that both hold the same
    // set.
    ASSERT_EQ(one.values.size(), eight.values.size());
    for (const auto& [name, value] : one.values) {
        const auto& other = eight.values.at(name);
        // Bit for bit: NaN compares by its pattern too.
        EXPECT_EQ(std::memcmp(&value, &other, sizeof value), 0) << name << " " << value.first << " "
                                                                << other.first << " " << value.second << " "
                                                                << other.second;
    }
}

TEST(ParallelRefinement, AVariableThatReachesNothingLeavesTheFit)
{
    const Outcome run = Refine(8, "idle = @5\n" + std::string(Script));
    EXPECT_NE(run.terminal.find("\tGoof variable \"idle\", line 1, value 5\r\n"), std::string::npos) << run.terminal;
    // The statistics show that the fit went on without the variable.
    EXPECT_NE(run.terminal.find("Statistical factors"), std::string::npos);
}

}  // namespace
