/*
 * Checks how the argument parser turns a command line into an execution context, a result and
 * printed text. One table drives the main test: the placeholders of a row are replaced by paths in
 * temporary folders made for that row, the parser runs once, and its output, result, mode and
 * flags are compared with the row. Two further tests look at the fields filled from a script path,
 * with and without a folder part. The last one changes the current directory of the whole process
 * and puts it back before it checks anything.
 */
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelArgumentsParser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Dovrakel::Execution::DovrakelArgumentsParser;
using Dovrakel::Execution::DovrakelExecutionContext;

// Flags after the parse, one letter each: E IsError, R Results, C Charts,
// K Code, F Format, N NoRewrite, U Update, M Manual, I Interpret.
std::string Flags(const DovrakelExecutionContext& c)
{
    std::string f;
    if (c.IsError) f += 'E';
    if (c.Results) f += 'R';
    if (c.Charts) f += 'C';
    if (c.Code) f += 'K';
    if (c.Format) f += 'F';
    if (c.NoRewrite) f += 'N';
    if (c.Update) f += 'U';
    if (c.Manual) f += 'M';
    if (c.Interpret) f += 'I';
    return f;
}

// One row of the table: the command line, then what the parser must print, return and leave in the
// context. The printed text and the message may hold placeholders too, since error texts quote the
// path.
struct Case
{
    std::vector<std::string> arguments; // {x} and the like name files of the fixture
    bool withTestScript;                // the program folder holds Test/test.dvk
    std::string printed;
    // Not simply the opposite of the E flag: "-h" alone returns false with no E, because asking
    // for help stops the run without being an error.
    bool success;
    std::string message;
    char mode;
    std::string flags; // canonical letter order: E R C K F N U M I
};

// Cases copies this string while it is initialised, so it must stay defined above the table:
// objects at namespace scope in one file are initialised in the order of their definitions.
const std::string Version = "Dovrakel version " DOVRAKEL_VERSION "\n";

// Options after a script path apply from left to right: "-n" then "-z" ends with N cleared, while
// "-z" then "-n" keeps it. A mode is taken directly after the path, so "-S -r" gives mode S, but
// "-r -S" fails on -S and keeps the R already set. A rejected option after the path comes back in
// the message with nothing printed, whereas a file that cannot be used is also printed behind
// "Invalid argument:".
const Case Cases[] = {
    {{}, false, "no argument\n", false, "no argument", 'I', "E"},
    {{"-h"}, false, "", false, "help requested", 'I', ""},
    {{"--help"}, false, "", false, "help requested", 'I', ""},
    {{"-h", "x"}, false, "Errors in arguments\n", false, "Errors in arguments", 'I', "E"},
    {{"-v"}, false, Version, true, "", 'I', ""},
    {{"--version", "x"}, false, Version + "Errors in arguments\n", false, "Errors in arguments", 'I', "E"},
    {{"-m"}, false, "", true, "", 'I', "M"},
    {{"--manual", "-r"}, false, "Errors in arguments\n", false, "Errors in arguments", 'I', "EM"},
    {{"-u"}, false, "", true, "", 'I', "U"},
    {{"--update", "--code"}, false, "", true, "", 'I', "KU"},
    {{"-u", "--code", "x"}, false, "", true, "", 'I', "KU"},
    // A failed parse starts no command: the update flag is cleared.
    {{"-u", "x"}, false, "Errors in arguments\n", false, "Errors in arguments", 'I', "E"},
    {{"-u", "-r"}, false, "Errors in arguments\n", false, "Errors in arguments", 'I', "E"},
    {{"-t"}, true, "", true, "", 'M', "RCI"},
    {{"--test", "-n"}, true, "Errors in arguments\n", false, "Errors in arguments", 'M', "ERCI"},
    {{"-t"}, false, "Invalid argument:  File not found: \"{prog}Test/test.dvk\"\n", false,
     "File not found: \"{prog}Test/test.dvk\"", 'M', "ERCI"},
    {{"--Help"}, false, "Invalid argument:  File not found: \"--Help\"\n", false, "File not found: \"--Help\"",
     'I', "E"},
    {{"-I"}, false, "Invalid argument:  File not found: \"-I\"\n", false, "File not found: \"-I\"", 'I', "E"},
    {{"{x}"}, false, "", true, "", 'I', "I"},
    {{"{xDvK}"}, false, "", true, "", 'I', "I"},
    {{"{xtxt}"}, false, "Invalid argument:  Incorrect file extension : \".TXT\"\n", false,
     "Incorrect file extension : \".TXT\"", 'I', "E"},
    {{"{noext}"}, false, "Invalid argument:  Incorrect file extension : \"\"\n", false,
     "Incorrect file extension : \"\"", 'I', "E"},
    {{"{dir}"}, false, "Invalid argument:  File not found: \"{dir}\"\n", false, "File not found: \"{dir}\"", 'I',
     "E"},
    {{"{x}", "-S", "-r"}, false, "", true, "", 'S', "RI"},
    {{"{x}", "-r", "-S"}, false, "", false, "Invalid argument: -S", 'I', "ERI"},
    {{"{x}", "--walk", "-c", "-f"}, false, "", true, "", 'W', "CFI"},
    {{"{x}", "--marathon", "--results", "--charts", "--format", "--norewrite"}, false, "", true, "", 'M', "RCFNI"},
    {{"{x}", "--interpret", "-I"}, false, "", false, "Invalid argument: -I", 'I', "EI"},
    {{"{x}", "-n", "-z"}, false, "", true, "", 'I', "RCFI"},
    {{"{x}", "-z", "-n"}, false, "", true, "", 'I', "RCFNI"},
    {{"{x}", "--all", "--code"}, false, "", true, "", 'I', "RCKFI"},
    {{"{x}", "--code"}, false, "", true, "", 'I', "KI"},
    {{"{x}", "-code"}, false, "", false, "Invalid argument: -code", 'I', "EI"},
    {{"{x}", "-m"}, false, "", false, "Invalid argument: -m", 'I', "EI"},
    {{"{x}", "-s"}, false, "", false, "Invalid argument: -s", 'I', "EI"},
    {{"{x}", "-u", "--code"}, false, "", false, "Invalid argument: -u", 'I', "EI"},
};

// Replaces each key until none is left, so a value must not contain its own key or the loop would
// not end. The closing brace is part of the key, which keeps "{x}" from matching inside "{xDvK}".
std::string Substitute(std::string text, const std::map<std::string, std::string>& names)
{
    for (const auto& [key, value] : names)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

// Gets the row's arguments before substitution, so a failure shows "dovrakel {x} -r" and not a
// temporary path that changes from run to run.
std::string Describe(const std::vector<std::string>& arguments)
{
    std::string s = "dovrakel";
    for (const auto& a : arguments)
        s += " " + a;
    return s;
}

TEST(DovrakelArgumentsParser, ParsesArgumentVectors)
{
    for (const Case& c : Cases) {
        // New folders for each row, so that a Test/test.dvk written for one row cannot satisfy a
        // later "-t" row that expects it to be missing.
        TestSupport::TempFolder work, program;
        std::map<std::string, std::string> names = {
            {"{x}", work.Write("x.dvk", "a = @1\n")},
            {"{xDvK}", work.Write("y.DvK", "b = @2\n")},
            {"{xtxt}", work.Write("x.txt", "c = @3\n")},
            {"{noext}", work.Write("x", "d = @4\n")},
            {"{dir}", work / "d.dvk"},
            {"{prog}", program.Path().string() + "/"},
        };
        // The directory has the script extension, so its row fails because it is not a file and
        // not because of its extension.
        std::filesystem::create_directory(names["{dir}"]);
        if (c.withTestScript)
            program.Write("Test/test.dvk", "t = @5\n");

        std::vector<std::string> arguments;
        for (const auto& a : c.arguments)
            arguments.push_back(Substitute(a, names));
        auto out = std::make_shared<Plinthos::StringTextWriter>();
        DovrakelArgumentsParser parser(std::make_shared<Dovrakel::Execution::Helpers::DovrakelFileLoader>(), out);
        DovrakelExecutionContext context;
        // Set before the parse, since "-t" looks for its script below this folder. The value ends
        // in a slash because the expected message joins it directly to "Test/test.dvk".
        context.DovrakelFolder = names["{prog}"];

        Plinthos::VuskResult r = parser.Parse(arguments, context);

        SCOPED_TRACE(Describe(c.arguments));
        EXPECT_EQ(out->Text(), Substitute(c.printed, names));
        EXPECT_EQ(r.IsSuccess, c.success);
        EXPECT_EQ(r.MessageOrEmpty(), Substitute(c.message, names));
        EXPECT_EQ(r.Exception, nullptr);
        EXPECT_EQ(context.Mode, c.mode);
        EXPECT_EQ(Flags(context), c.flags);
    }
}

TEST(DovrakelArgumentsParser, ScriptPathFillsTheContext)
{
    TestSupport::TempFolder work;
    std::string path = work.Write("My script.DvK", "a = @1\n");
    DovrakelArgumentsParser parser(std::make_shared<Dovrakel::Execution::Helpers::DovrakelFileLoader>(),
                                   std::make_shared<Plinthos::StringTextWriter>());
    DovrakelExecutionContext context;
    ASSERT_TRUE(parser.Parse({path, "-r"}, context).IsSuccess);
    EXPECT_EQ(context.FilePath, path);
    EXPECT_EQ(context.WorkFolder, work.Path().string());
    EXPECT_EQ(context.FileName, "My script");
    EXPECT_EQ(context.Text, "a = @1\n");
    // The suffix is added to the name without its extension, so output lands beside the script as
    // "My script - Errors.txt".
    EXPECT_EQ(context.ResolveOutputPath(" - Errors.txt"), work / "My script - Errors.txt");
}

TEST(DovrakelArgumentsParser, PathWithoutFolderRunsInTheCurrentDirectory)
{
    TestSupport::TempFolder work;
    work.Write("x.dvk", "a = @1\n");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    DovrakelArgumentsParser parser(std::make_shared<Dovrakel::Execution::Helpers::DovrakelFileLoader>(),
                                   std::make_shared<Plinthos::StringTextWriter>());
    DovrakelExecutionContext context;
    Plinthos::VuskResult r = parser.Parse({"x.dvk"}, context);
    // Restored before the first ASSERT, which leaves the function on failure and would otherwise
    // strand later tests in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_TRUE(r.IsSuccess);
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link. The old directory is already back, so a relative WorkFolder such as "." would not
    // match here.
    EXPECT_EQ(std::filesystem::canonical(context.WorkFolder), std::filesystem::canonical(work.Path()));
    EXPECT_EQ(context.FilePath, "x.dvk");
}

} // namespace
