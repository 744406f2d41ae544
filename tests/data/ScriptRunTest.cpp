// Runs of the real dovrakel executable on the scripts of tests/scripts/driver,
// in a temporary copy: the final statistics line against numpy
// (tools/gen_fit_statistics_reference.py), a perfect fit, the repair of a
// step that breaks an expression, the uncertainty of a product and data that
// did not load.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// POSIX leaves the declaration of this variable to the program. RunScript hands it to posix_spawn
// so that the child sees the environment of the test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

const fs::path Scripts = fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "scripts" / "driver";

struct ScriptRun {
    std::string out;      // terminal text
    std::string script;   // the script after the run
};

// Copies the files into a fresh folder and runs "dovrakel <script> <flag>" there.
ScriptRun RunScript(const std::vector<std::string>& files, const std::string& script, const std::string& flag)
{
    // Each call works on its own copies because a run rewrites its script, and the scripts in the
    // source tree must stay as they are.
    TestSupport::TempFolder folder;
    for (const std::string& file : files) fs::copy_file(Scripts / file, folder.Path() / file);
    const std::string outFile = folder / "stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added. The output file is opened
    // before the change of folder, and the script's bare name is then found among the copies.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    std::vector<std::string> args{DOVRAKEL_EXECUTABLE, script};
    if (!flag.empty()) args.push_back(flag);
    // argv holds pointers into the strings of args, so args must be complete first: a later
    // push_back could move the strings. posix_spawn finds the end of the list by the closing null
    // pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, DOVRAKEL_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) throw std::runtime_error("posix_spawn failed");
    int status = 0;
    waitpid(pid, &status, 0);
    // The child has ended by now, so both files are complete. They are read into the result before
    // folder is destroyed on return.
    return {TestSupport::ReadBytes(outFile), TestSupport::ReadBytes(folder.Path() / script)};
}

std::string ReferenceLine()
{
    std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/data/fit_statistics_reference.txt");
    std::string line;
    // The prefix "line " has five characters, hence substr(5). Without such a line the text
    // returned below matches no output, and the failing comparison shows it.
    while (std::getline(in, line))
        if (line.rfind("line ", 0) == 0) return line.substr(5);
    return "missing reference line";
}

TEST(DriverScripts, TheStatisticsOfAWeightedQuadraticFitAreNumpys)
{
    const ScriptRun run = RunScript({"poly.dvk", "poly.xye"}, "poly.dvk", "-W");
    // The line breaks on both sides pin the whole line: a figure missing or added at its end would
    // fail.
    EXPECT_THAT(run.out, HasSubstr("\r\n\t" + ReferenceLine() + "\r\n")) << run.out;
    EXPECT_THAT(run.out, HasSubstr("\r\n\tCONVERGED\r\n"));
}

TEST(DriverScripts, APerfectModelHasNoResidual)
{
    const ScriptRun run = RunScript({"exact.dvk", "exact.xye"}, "exact.dvk", "");
    EXPECT_THAT(run.out, ContainsRegex("\r\n\tStatistical factors: Chi2 0.000 \\| r2 1.00000 \\| Rexp [0-9.]+ \\| "
                                       "Rwp 0.0000 \\| ssr 0\r\n"))
        << run.out;
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Cycle")));
}

TEST(DriverScripts, AStepThatBreaksAnExpressionIsDamped)
{
    const ScriptRun run = RunScript({"damped.dvk", "flat.xye"}, "damped.dvk", "-S");
    // The detail text and the milliseconds are left open by the pattern; the rest of the message
    // must match as it stands.
    EXPECT_THAT(run.out, ContainsRegex("\r\n\t\tThere were problems updating the variables:"
                                       "\r\n\t\t\tLine 3, Code 2210, Message \"Data value is NaN\", Object SquareRoot,"
                                       " Detail \"[^\"]*\""
                                       "\r\n\t\t\tThe problematic variables were successfully damped. \\[[0-9]+ms\\]\r\n"))
        << run.out;
    EXPECT_THAT(run.script, HasSubstr("a = @0.0995238"));
}

TEST(DriverScripts, TheUncertaintyOfAProductWithAConstant)
{
    const ScriptRun run = RunScript({"product.dvk"}, "product.dvk", "");
    // The value and its uncertainty are written into the script between the name and the
    // expression, so the script is checked and not the terminal text.
    EXPECT_THAT(run.script, HasSubstr("c{-6±0.4} = a*b"));
}

TEST(DriverScripts, DataThatDidNotLoadIsRefused)
{
    const ScriptRun run = RunScript({"unloaded.dvk", "empty.xye"}, "unloaded.dvk", "-W");
    EXPECT_THAT(run.out, HasSubstr("Line 3, Code 150, Message \"Error in Experimental data\", Object DATA, "
                                   "Detail \"The file \"empty.xye\" has no points\""));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Statistical factors")));
}

}  // namespace
