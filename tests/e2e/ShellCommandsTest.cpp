// End-to-end cases of the program shell: each row runs the real executable
// (copied into a fresh program folder) in a fresh work folder and checks the
// terminal text, the exit code and the files left behind. Every run must
// create the "running" flag in the program folder and remove it again.

#include "e2e/DovrakelRun.h"
#include "e2e/LineFit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The usage text, byte for byte.
const std::string Help = "Dovrakel [help] <dovrakel file> [interpreter] [options]\r\n"
                         "    [help]\r\n"
                         "        -h or --help: show command information\r\n"
                         "        -t or --test: run test Dovrakel file: \\Test\\test.dvk\r\n"
                         "        -u or --update: run Dovrakel program update from web\r\n"
                         "        -v or --version: show the version of Dovrakel program\r\n"
                         "    <dovrakel file> the system path of Dovrakel file to be interpreted\r\n"
                         "    [interpreter]\r\n"
                         "        -I or --interpret: interpret the file (default)\r\n"
                         "        -S or --step: step in optimization calculation\r\n"
                         "        -W or --walk: walk in optimization calculation\r\n"
                         "        -M or --marathon: marathon in optimization calculation\r\n"
                         "    [options]\r\n"
                         "        -r or --results: get and write results to file\r\n"
                         "        -c or --charts: get and write charts to JSON file\r\n"
                         "        -f or --format: format the Dovrakel code before to interpret\r\n"
                         "        -n or --norewrite: Dovrakel file will not change\r\n"
                         "        -z or --all: enable all options, excpt --norewrite\n";

const std::string Bom = "\xEF\xBB\xBF";
// The smallest script whose rewrite can be seen: b is calculated as 1.5 * 2, so a rewritten copy
// has b{3} where this text has a plain b.
const std::string Script = "a = @1.5\r\nb = a*2\r\n";
const std::string RewriteLine = "Rewrite dovrakel file with new values of variables\n";

// Records the arguments and working directory it was started with.
const std::string FakeViewer = "#!/bin/sh\n"
                               "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd -P; } > \"$0.tmp\"\n"
                               "mv \"$0.tmp\" \"$(dirname \"$0\")/../opened.txt\"\n";

// One command line with the state before it and everything to check after it. File names in
// `setup`, `present` and `absent` are relative to the run's root folder, so a row can reach the
// work and the program folder alike.
struct Case
{
    // Used as the test's name, so it must be unique and made of letters, digits or underscores.
    const char* name;
    std::vector<std::string> arguments;
    // Files made before the run, "work/…", "program/…" or "bin/…" (executable).
    std::map<std::string, std::string> setup;
    // A row that sets it also makes the test wait for the files in `present`, because such a row
    // may start another program.
    std::optional<std::string> path; // PATH of the process, "{root}/…"
    // An unset value skips the comparison, whereas an empty string demands that nothing was
    // printed.
    std::optional<std::string> out;  // exact standard output
    // Meant for script runs, whose output holds timings and a date that an exact comparison could
    // not match.
    std::vector<std::string> outHas; // or pieces it must contain, in order
    int exitCode;
    // Bytes may hold placeholders such as {prog}, which are filled in before the comparison;
    // nullopt asks only that the file exists.
    std::map<std::string, std::optional<std::string>> present; // file -> bytes (nullopt: any)
    // Mostly files that a wrong choice of folder or option would create, such as a backup beside a
    // script that must stay as it is.
    std::vector<std::string> absent;
};

// Lets GoogleTest print a failing row by its name instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Some rows rest on a trick in their setup. A file "x - Chart.txt/in" makes a folder of the name
// the chart needs, so writing it fails with "Is a directory". A PATH of "{root}/nothing" leaves no
// xdg-open to start. The -t row puts a script of the same relative path in the work folder too, to
// show that the one in the program folder runs. With -z and -n together, -n wins. When the results
// file cannot be written, the chart asked for in the same run is not written either.
const Case Cases[] = {
    {"NoArgumentPrintsHelp", {}, {}, {}, "no argument\n" + Help, {}, 2, {}, {}},
    {"HelpOnly", {"-h"}, {}, {}, Help, {}, 0, {}, {}},
    {"HelpWithMore", {"--help", "x"}, {}, {}, "Errors in arguments\n" + Help, {}, 2, {}, {}},
    {"Version", {"-v"}, {}, {}, "Dovrakel version {version}\n", {}, 0, {}, {}},
    {"VersionWithMore", {"--version", "x"}, {}, {}, "Dovrakel version {version}\nErrors in arguments\n" + Help, {},
     2, {}, {}},
    {"MissingScript", {"x.dvk"}, {}, {}, "Invalid argument:  File not found: \"x.dvk\"\n" + Help, {}, 2, {}, {}},
    {"HelpWordTakenAsPath", {"--Help"}, {}, {}, "Invalid argument:  File not found: \"--Help\"\n" + Help, {}, 2, {},
     {}},
    {"WrongExtension", {"x.txt"}, {{"work/x.txt", Script}}, {},
     "Invalid argument:  Incorrect file extension : \".TXT\"\n" + Help, {}, 2, {}, {}},
    {"UnknownOptionPrintsOnlyHelp", {"x.dvk", "-r", "-S"}, {{"work/x.dvk", Script}}, {}, Help, {}, 2,
     {{"work/x.dvk", Script}}, {"work/x.bak"}},
    {"ManualMissing", {"-m"}, {}, {}, "File not found: {prog}Dovrakel manual.pdf\n", {}, 1, {}, {}},
    {"ManualOpenedWithViewer", {"--manual"}, {{"program/Dovrakel manual.pdf", "%PDF"}, {"bin/xdg-open", FakeViewer}},
     "{root}/bin:/usr/bin:/bin", "", {}, 0, {{"opened.txt", "1\n{prog}Dovrakel manual.pdf\n{program}\n"}}, {}},
    {"ManualWithoutViewer", {"-m"}, {{"program/Dovrakel manual.pdf", "%PDF"}}, "{root}/nothing",
     "Problem trying to open the file \"{prog}Dovrakel manual.pdf\"\n"
     "Could not start xdg-open: No such file or directory\n"
     "Internal Error\n"
     "Could not start xdg-open: No such file or directory\n",
     {}, 1, {}, {}},
    // An "updating" flag that no live updater tool holds is stale: it goes,
    // and the command runs.
    {"EmptyUpdatingFlagIsStale", {"-h"}, {{"program/updating", ""}}, {}, Help, {}, 0, {}, {"program/updating"}},
    {"StaleUpdatingFlagLetsTheScriptRun", {"x.dvk"}, {{"program/updating", "no id"}, {"work/x.dvk", Script}}, {}, {},
     {"Set new work \"x\"", RewriteLine}, 0, {{"work/x.bak", Bom + Script}}, {"program/updating"}},
    {"UpdateWithoutEndpoint", {"-u"}, {}, {}, "Auto update of Dovrakel is not available yet\n", {}, 0, {}, {}},
    {"UpdateForCodeWithoutEndpoint", {"--update", "--code", "x"}, {}, {},
     "Auto update of Dovrakel is not available yet\n", {}, 0, {}, {}},
    {"UpdateWithWrongArgumentStartsNothing", {"-u", "x"}, {}, {}, "Errors in arguments\n" + Help, {}, 2, {}, {}},
    {"ScriptRunRewritesWithBackup", {"x.dvk"}, {{"work/x.dvk", Script}}, {}, {}, {"Set new work \"x\"", RewriteLine},
     0, {{"work/x.bak", Bom + Script}, {"work/x.dvk", Bom + "a = @1.5\r\nb{3} = a*2\r\n"}}, {}},
    {"ScriptExtensionAnyCase", {"x.DvK", "-S"}, {{"work/x.DvK", Script}}, {}, {}, {RewriteLine}, 0,
     {{"work/x.bak", Bom + Script}}, {}},
    {"ScriptInSubfolder", {"sub/x.dvk"}, {{"work/sub/x.dvk", Script}}, {}, {}, {RewriteLine}, 0,
     {{"work/sub/x.bak", Bom + Script}}, {"work/x.bak"}},
    {"NoRewriteLeavesScript", {"x.dvk", "-z", "-n"}, {{"work/x.dvk", Script}}, {}, {}, {"Set new work \"x\""}, 0,
     {{"work/x.dvk", Script}}, {"work/x.bak"}},
    {"StaleErrorsFileRemoved", {"x.dvk", "-n"}, {{"work/x.dvk", Script}, {"work/x - Errors.txt", "old"}}, {}, {}, {},
     0, {}, {"work/x - Errors.txt"}},
    {"BlankScriptPrintsHelp", {"x.dvk"}, {{"work/x.dvk", " \t\r\n\n  "}, {"work/x - Errors.txt", "old"}}, {}, Help,
     {}, 1, {{"work/x.dvk", " \t\r\n\n  "}, {"work/x - Errors.txt", "old"}}, {"work/x.bak"}},
    {"TestScriptOfProgramFolder", {"-t"}, {{"program/Test/test.dvk", Script}, {"work/Test/test.dvk", "w = @1\n"}}, {},
     {}, {"Set new work \"test\"", RewriteLine}, 0, {{"program/Test/test.bak", Bom + Script}}, {"work/Test/test.bak"}},
    {"ScriptWithErrorsFails", {"x.dvk"}, {{"work/x.dvk", "foo\n"}}, {}, {}, {"1 error(s) is (are) found"}, 1,
     {{"work/x - Errors.txt", std::nullopt}, {"work/x.dvk", "foo\n"}}, {"work/x.bak"}},
    {"UnwritableChartIsSaidAndFails", {"x.dvk", "-W", "-c"},
     {{"work/line.xye", E2e::LinePattern()}, {"work/x.dvk", E2e::LineScript}, {"work/x - Chart.txt/in", ""}}, {}, {},
     {"Get and write experimental and calculated datas in file(s):\n"
      "Could not write the chart file \"{root}/work/x - Chart.txt\": Is a directory\n"},
     1, {{"work/x.dvk", E2e::LineScript}}, {"work/x.bak"}},
    {"UnwritableResultsIsSaidAndFails", {"x.dvk", "-W", "-r", "-c"},
     {{"work/line.xye", E2e::LinePattern()}, {"work/x.dvk", E2e::LineScript}, {"work/x - Result.txt/in", ""}}, {},
     {},
     {"Write results in \"x - Result.txt\" file\n"
      "Could not write the results file \"{root}/work/x - Result.txt\": Is a directory\n"},
     1, {{"work/x.dvk", E2e::LineScript}}, {"work/x.bak", "work/x - Chart.txt"}},
    {"TestScriptMissing", {"--test"}, {}, {}, "Invalid argument:  File not found: \"{prog}Test/test.dvk\"\n" + Help,
     {}, 1, {}, {}},
};

// Fills in the folders, which are known only once a run object exists, and the version. Other
// braces stay, so the b{3} of an expected script survives.
std::string Substitute(std::string text, const E2e::DovrakelRun& run)
{
    // The closing brace belongs to the key, so {prog} does not match inside {program}. The first
    // ends with a slash and goes before a file name; the second is the bare folder, as pwd prints
    // it.
    const std::pair<std::string, std::string> names[] = {
        {"{prog}", run.ProgramFolder() + "/"},
        {"{program}", run.ProgramFolder()},
        {"{root}", run.Root()},
        {"{version}", DOVRAKEL_VERSION},
    };
    // The search starts again at the front after each replacement, which ends only because no
    // value contains its own key.
    for (const auto& [key, value] : names)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

// Files written by a process the program started may come a little later.
std::optional<std::string> WaitForFile(const fs::path& file, bool patient)
{
    // An impatient call gets a deadline that has already come, so a missing file is reported at
    // once and ordinary rows lose no time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patient ? 10 : 0);
    // Existence is tested before the deadline, so a file that is already there is read even with
    // no time to wait.
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reading as soon as the file exists works for the fake viewer because it writes to a
    // temporary name and moves the finished file into place.
    return TestSupport::ReadBytes(file);
}

class Shell : public ::testing::TestWithParam<Case>
{
};

// Prepares the files, runs the command once and then checks output, files and run flag in that
// order. Most checks are EXPECT, so one failure still shows the others.
TEST_P(Shell, RunsTheCommand)
{
    const Case& c = GetParam();
    E2e::DovrakelRun run;
    for (const auto& [name, bytes] : c.setup) {
        std::string file = run.WriteRootFile(name, bytes);
        // The fake xdg-open can only be started through PATH if it is executable; other files keep
        // the permissions they were created with.
        if (name.starts_with("bin/"))
            fs::permissions(file, fs::perms::owner_all);
    }
    // Stays unset when the row gives no PATH, which is different from passing an empty one.
    std::optional<std::string> path;
    if (c.path)
        path = Substitute(*c.path, run);

    E2e::RunResult result = run.Run(c.arguments, path);

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, "");
    if (c.out) {
        EXPECT_EQ(result.out, Substitute(*c.out, run));
    }
    // The position only moves forward, which is what enforces the order of the pieces. A missing
    // piece leaves it where it was, so the pieces after it are still looked for.
    std::size_t from = 0;
    for (const std::string& piece : c.outHas) {
        std::size_t at = result.out.find(Substitute(piece, run), from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << piece << "\nin: " << result.out;
        from = at == std::string::npos ? from : at + piece.size();
    }
    for (const auto& [name, bytes] : c.present) {
        std::optional<std::string> content = WaitForFile(fs::path(run.Root()) / name, c.path.has_value());
        // Has to end the test here, since the content is dereferenced below.
        ASSERT_TRUE(content.has_value()) << name << " missing";
        if (bytes) {
            EXPECT_EQ(*content, Substitute(*bytes, run)) << name;
        }
    }
    for (const std::string& name : c.absent)
        EXPECT_FALSE(fs::exists(fs::path(run.Root()) / name)) << name << " should not exist";

    // The run flag: created, then removed, whatever the command did.
    std::vector<std::string> flagEvents;
    // An event is a sign followed by a file name, so the name starts at index 1. Events of other
    // files, such as the "updating" flag, are left out.
    for (const std::string& e : result.programFolderEvents)
        if (e.substr(1) == "running")
            flagEvents.push_back(e);
    // Comparing the whole list asks for exactly one creation followed by one removal; a flag made
    // twice or removed first would fail.
    EXPECT_EQ(flagEvents, (std::vector<std::string>{"+running", "-running"}));
    EXPECT_FALSE(fs::exists(fs::path(run.ProgramFolder()) / "running"));
}

// Names each test after its row, so a single command can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(E2e, Shell, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The Version row only compares the output with the version the tests were built with; this one
// checks its form. The expression has to match the whole output, so "1.2.3" or any further text
// fails.
TEST(E2eVersion, HasFourParts)
{
    E2e::DovrakelRun run;
    E2e::RunResult result = run.Run({"-v"});
    EXPECT_TRUE(std::regex_match(result.out, std::regex("Dovrakel version [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << result.out;
}

} // namespace
