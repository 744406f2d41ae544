// What a refinement cycle of the anglesite example allocates once the first
// cycle has set its storage up: the records, segments, derivative rows and
// scratch of a pass are reused, so a cycle allocates a few thousand small
// things (number texts, variable reads), not one per reflection or per point
// of each of its pattern calculations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include "profiles/CountingNew.h"
#include "shell/InterpretBootstrapper.h"
#include "support/ScriptRun.h"

using ProfilesTest::allocations;
using ProfilesTest::counting;

namespace {

std::string Example(const std::string& name) { return TestSupport::ExampleText("anglesite/" + name); }

struct Refinement {
    long allocations = 0;
    int cycles = 0;  // "Cycle n" lines
    std::string lastCycle;  // the terminal text of the last cycle
};

// The example refined for `cycles` cycles on one thread, its allocations counted.
Refinement Refine(int cycles)
{
    static const Dovrakel::InterpretBootstrapper services;  // the program's services, the atom data among them
    TestSupport::ScriptRun run;
    run.work.Write("pbso4.xye", Example("pbso4.xye"));
    std::string script = Example("anglesite.dvk");
    script.replace(script.find("Cycles 30"), 9, "Cycles " + std::to_string(cycles));
    Dovrakel::Interpreter& interpreter = *run.interpreter;
    interpreter.get_Pools().CountThreadsWrite(1);
    interpreter.SetProgramFolder(std::string(DOVRAKEL_SOURCE_DIR) + "/resources/");
    interpreter.SetWorkFolder(run.work.Path().string(), "anglesite");
    allocations = 0;
    counting = true;
    interpreter.ExecuteTaskAsync('W', script).get();
    counting = false;
    Refinement result{allocations.load(), 0, {}};
    std::size_t last = std::string::npos;
    for (std::size_t at = run.terminal.find("Cycle "); at != std::string::npos; at = run.terminal.find("Cycle ", at + 1)) {
        ++result.cycles;
        last = at;
    }
    if (last != std::string::npos) result.lastCycle = run.terminal.substr(last);
    return result;
}

TEST(CycleAllocations, ACycleAfterTheFirstAllocatesNoStoragePerPass)
{
    // Cycle 5 is an ordinary one: a cycle that damps problem variables runs
    // extra passes whose reports and searches allocate as they must.
    const Refinement four = Refine(4);
    const Refinement five = Refine(5);
    ASSERT_EQ(four.cycles, 4);
    ASSERT_EQ(five.cycles, 5);
    ASSERT_EQ(five.lastCycle.find("There were problems"), std::string::npos)
        << "the measured cycle damps problem variables; measure an ordinary one\n" << five.lastCycle;
    const long perCycle = five.allocations - four.allocations;
    // A cycle calculates the pattern some forty times over 384 reflections and
    // 6001 points: one allocation per reflection and pass alone would be 15 000.
    EXPECT_LT(perCycle, 12000) << "allocations in the fifth cycle";
    RecordProperty("AllocationsPerCycle", std::to_string(perCycle));
    std::cout << "allocations in the fifth cycle: " << perCycle << "\n";
}

}  // namespace
