// The reflection records of the results describe one state of the model,
// whatever the threads: a refinement of two phases on the anglesite pattern
// (a Voigt profile whose Lorentzian width is refined, the silicon phase's
// scale and Uiso refined, a damped step whose failure stops the other phase's
// pass) refined in the process several times on one thread and on eight gives
// every time the same records of every reflection, to the bit.

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Report.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

namespace {

using Plinthos::Numbers::NumberESD;

std::string Bits(const NumberESD& number)
{
    std::ostringstream text;
    text << number.HasValue << ':' << std::bit_cast<std::uint64_t>(number.Value) << '('
         << std::bit_cast<std::uint64_t>(number.ESD) << ')';
    return text.str();
}

// One line per reflection: phase, indices, position, intensities, factors and profile figures.
std::vector<std::string> ReflectionRecords(int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the program's services, the atom data among them
    const oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism,
                                            static_cast<std::size_t>(threads));
    TestSupport::ScriptRun run;
    run.work.Write("pbso4.xye", TestSupport::ExampleText("anglesite/pbso4.xye"));
    const std::string script =
        TestSupport::ReadBytes(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/scripts/threads/varies.dvk");
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(threads);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    interpreter.SetWorkFolder(run.work.Path().string(), "varies");
    interpreter.ExecuteTaskAsync('W', script).get();
    EXPECT_TRUE(run.Errors().empty()) << run.Terminal();
    interpreter.ExecuteTaskAsync('0', script).get();

    std::vector<std::string> records;
    const Dovrakel::Report* report = interpreter.get_Report();
    if (report == nullptr || !report->Results || !report->Results->Experimentals) {
        ADD_FAILURE() << "no results on " << threads << " threads\n" << run.Terminal();
        return records;
    }
    for (const auto& experimental : *report->Results->Experimentals)
        for (std::size_t p = 0; p < experimental.Phases.size(); ++p)
            for (const auto& r : experimental.Phases[p].Reflections) {
                std::ostringstream line;
                line << p << " (" << r.H.value_or(0) << ' ' << r.K.value_or(0) << ' ' << r.L.value_or(0) << ')';
                for (const NumberESD* n : {&r.TwoTheta, &r.D, &r.Y, &r.F2, &r.POrientation, &r.I, &r.IRelative,
                                           &r.Profile.FWHM, &r.Profile.Area, &r.Profile.Beta})
                    line << ' ' << Bits(*n);
                records.push_back(line.str());
            }
    return records;
}

TEST(ReflectionRecordsThreads, OneAndEightThreadsGiveOneSetOfRecords)
{
    const std::vector<std::string> one = ReflectionRecords(1);
    ASSERT_GT(one.size(), 300u);
    EXPECT_EQ(ReflectionRecords(1), one) << "two runs on one thread";
    for (int run = 0; run < 3; ++run) {
        const std::vector<std::string> eight = ReflectionRecords(8);
        ASSERT_EQ(eight.size(), one.size()) << "run " << run;
        for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(eight[i], one[i]) << "run " << run;
    }
}

}  // namespace
