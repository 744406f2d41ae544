// Links planted beside a script under the names of the files a run writes
// there: in a folder that others may write into, a run that followed such a
// link would overwrite any file of the user who runs it. Whatever each link
// points to is byte for byte as it was afterwards, nothing is created where
// it points, and the run's own file takes the link's place. The script the
// user names may itself be a link: the file it leads to is rewritten.

#include "e2e/DovrakelRun.h"
#include "e2e/LineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Bom = "\xEF\xBB\xBF";

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Output
{
    const char* name;   // the file the run writes beside "x.dvk"
    std::string script; // a run with errors writes the errors file
    std::vector<std::string> arguments;
};

const Output Outputs[] = {
    {"x.bak", E2e::LineScript, {"x.dvk", "-W"}},
    {"x - Result.txt", E2e::LineScript, {"x.dvk", "-W", "-r", "-n"}},
    {"x - Chart.txt", E2e::LineScript, {"x.dvk", "-W", "-c", "-n"}},
    {"x - Chart.chart.json5", E2e::LineScript, {"x.dvk", "-W", "-c", "--code", "-n"}},
    {"x - Errors.txt", "foo\r\n", {"x.dvk"}},
};

struct Target
{
    const char* name;
    const char* file; // in the folder "elsewhere"
};

const Target Targets[] = {
    {"File", "victim.txt"},
    {"MissingFile", "missing.txt"},
    {"Folder", "inside"},
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class PlantedLink : public ::testing::TestWithParam<std::tuple<Output, Target>>
{
};

TEST_P(PlantedLink, IsReplacedAndWhereItPointsIsUntouched)
{
    const auto& [output, target] = GetParam();
    const E2e::DovrakelRun run;
    run.WriteProgramFile("templateChartJSON5.txt", "{points: ##exp}");
    run.WriteWorkFile("line.xye", E2e::LinePattern());
    run.WriteWorkFile("x.dvk", output.script);
    const fs::path elsewhere = fs::path(run.Root()) / "elsewhere";
    run.WriteRootFile("elsewhere/victim.txt", "the victim's own bytes");
    fs::create_directory(elsewhere / "inside");
    const fs::path planted = fs::path(run.WorkFolder()) / output.name;
    fs::create_symlink(elsewhere / target.file, planted);

    const E2e::RunResult result = run.Run(output.arguments);

    EXPECT_EQ(TestSupport::ReadBytes(elsewhere / "victim.txt"), "the victim's own bytes");
    EXPECT_EQ(Entries(elsewhere), (std::vector<std::string>{"inside", "victim.txt"}));
    EXPECT_TRUE(fs::is_empty(elsewhere / "inside"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(planted))) << result.out;
    EXPECT_EQ(TestSupport::ReadBytes(planted).rfind(Bom, 0), 0u) << result.out;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Output, Target>>& info)
{
    std::string name = std::get<0>(info.param).name;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name + "To" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(E2e, PlantedLink,
                         ::testing::Combine(::testing::ValuesIn(Outputs), ::testing::ValuesIn(Targets)), CaseName);

TEST(LinkedScript, IsRewrittenWhereItLeadsAndStaysALink)
{
    const E2e::DovrakelRun run;
    run.WriteWorkFile("line.xye", E2e::LinePattern());
    const std::string real = run.WriteRootFile("elsewhere/real.dvk", E2e::LineScript);
    const fs::path script = fs::path(run.WorkFolder()) / "x.dvk";
    fs::create_symlink(real, script);

    const E2e::RunResult result = run.Run({"x.dvk", "-W"});

    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(fs::is_symlink(script));
    const std::string rewritten = TestSupport::ReadBytes(real);
    EXPECT_EQ(rewritten.rfind(Bom, 0), 0u);
    EXPECT_NE(rewritten.substr(Bom.size()), E2e::LineScript);
    EXPECT_EQ(TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "x.bak"), Bom + E2e::LineScript);
    EXPECT_EQ(Entries(fs::path(run.Root()) / "elsewhere"), std::vector<std::string>{"real.dvk"});
}

}  // namespace
