// The bundled measured pattern, refined end to end: examples/anglesite runs as
// a user runs it (the program beside its element data files, the script and
// pattern in the work folder), converges, and ends with the published cell.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path Example = fs::path(DOVRAKEL_SOURCE_DIR) / "examples" / "anglesite";
const fs::path Bin = fs::path(DOVRAKEL_BINARY_DIR) / "bin";

// The rewritten value of a refined variable declared as "name = @value{±esd}".
double Refined(const std::string& script, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(script, match, std::regex("(^|\n)" + name + " = @([-0-9.E+]+)")))
        throw std::runtime_error("no refined value of " + name);
    return std::stod(match[2]);
}

void CopyExample(E2e::DovrakelRun& run)
{
    for (const char* folder : {"HenkeASF", "Abs"})
        fs::copy(Bin / folder, fs::path(run.ProgramFolder()) / folder, fs::copy_options::recursive);
    for (const char* file : {"anglesite.dvk", "pbso4.xye"})
        fs::copy_file(Example / file, fs::path(run.WorkFolder()) / file);
}

TEST(MeasuredPattern, AnglesiteConvergesToThePublishedCell)
{
    E2e::DovrakelRun run;
    CopyExample(run);

    const E2e::RunResult result = run.Run({"anglesite.dvk", "-W"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\r\n\tCONVERGED\r\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("ERRORS found"), std::string::npos) << result.out;

    const std::string script = TestSupport::ReadBytes(fs::path(run.WorkFolder()) / "anglesite.dvk");
    // Miyake, Minato, Morikawa & Iwai (1978), Am. Mineral. 63, 506 (examples/anglesite/README.md).
    const struct {
        const char* name;
        double published;
    } cell[] = {{"a", 8.482}, {"b", 5.398}, {"c", 6.959}};
    for (const auto& length : cell)
        EXPECT_NEAR(Refined(script, length.name) / length.published, 1.0, 3e-4) << length.name;
}

// A process held to one processor (a CPU set or a container's quota) sizes
// its thread pool by what it may use: asked for more workers than that, the
// scheduler prints its own warning into the user's terminal.
TEST(MeasuredPattern, OneProcessorRunsWithoutSchedulerWarnings)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    E2e::DovrakelRun run;
    CopyExample(run);
    const E2e::RunResult result = run.Run({"anglesite.dvk", "-W"});
    sched_setaffinity(0, sizeof saved, &saved);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("CONVERGED"), std::string::npos);
    EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
}

}  // namespace
