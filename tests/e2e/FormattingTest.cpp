// End to end: with the format option the script is laid out before it runs,
// so the backup of the rewrite holds the laid-out text; without it the text
// runs as written.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Bom = "\xEF\xBB\xBF";
// Uneven blanks, operators without blanks and a four-blank indent give the formatter something to
// change; the non-ASCII comments show whether UTF-8 text survives.
const std::string Script = "// silicon ± 2θ\r\n"
                           "a=@5.431   min 5.4\r\n"
                           "b=a*2-1\r\n"
                           "CALCULATION   // θ\r\n"
                           "    Cycles  3\r\n";
// Runs of blanks shrink to one, operators gain blanks and the indent becomes a tab, while comment
// text and CRLF line ends stay.
const std::string Formatted = "// silicon ± 2θ\r\n"
                              "a = @5.431 min 5.4\r\n"
                              "b = a * 2 - 1\r\n"
                              "CALCULATION // θ\r\n"
                              "\tCycles 3\r\n";

struct Case
{
    const char* name;
    std::vector<std::string> arguments;
    std::string backup;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Must stay below the strings above, which are initialized in order of definition. The script is
// written without a byte-order mark, yet each backup is expected to start with one.
const Case Cases[] = {
    {"ShortOption", {"x.dvk", "-f"}, Bom + Formatted},
    {"LongOption", {"x.dvk", "--format"}, Bom + Formatted},
    {"WithoutOption", {"x.dvk"}, Bom + Script},
};

class Formatting : public ::testing::TestWithParam<Case>
{
};

TEST_P(Formatting, BackupHoldsTheTextThatRan)
{
    const Case& c = GetParam();
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", Script);

    E2e::RunResult result = run.Run(c.arguments);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const fs::path backup = fs::path(run.WorkFolder()) / "x.bak";
    // Stops before a missing backup is read and shows the terminal text instead.
    ASSERT_TRUE(fs::exists(backup)) << result.out;
    EXPECT_EQ(TestSupport::ReadBytes(backup), c.backup);
}

INSTANTIATE_TEST_SUITE_P(E2e, Formatting, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
