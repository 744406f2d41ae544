// JSON of a server nested far deeper than any manifest or answer: read
// without recursion and refused past the bound, never a crash, and no
// manifest file is left behind.

#include "update/AutoUpdater.h"
#include "update/TelemetryExporter.h"

#include "UpdateTestBed.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterHelp::AutoUpdater;
using Plinthos::TelemetryDelivery;
using UpdateTestBed::RevisionsUp;

// The JSON object text with a member "notes" that nests the whole text
// `depth` deep (the object itself being the first level).
std::string NestedTo(std::size_t depth, const std::string& object)
{
    return "{\"notes\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "," + object.substr(1);
}

bool NoManifestFileIn(const std::string& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(AutoUpdater::ManifestFileName, 0) == 0) return false;
    return true;
}

struct DepthCase {
    std::string name;
    std::size_t depth;
    bool read;  // within the bound
    friend void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }
};

class NestedJson : public testing::TestWithParam<DepthCase> {};

TEST_P(NestedJson, OfTheProgramManifest)
{
    const DepthCase& c = GetParam();
    UpdateTestBed::Bed bed;
    bed.server.Route(UpdateTestBed::ProgramManifestPath,
                     {200, NestedTo(c.depth, UpdateTestBed::Manifest(RevisionsUp(1).ToString()))});
    AutoUpdaterModel::UpdateCheckResult result =
        AutoUpdater(bed.Site())
            .HasNewVersion(bed.server.Url(UpdateTestBed::ProgramManifestPath), std::chrono::hours(24));
    EXPECT_EQ(result.Message.value_or(""), c.read ? "" : "The manifest is nested too deeply");
    EXPECT_EQ(result.NewVersion, c.read ? std::optional(RevisionsUp(1)) : std::nullopt);
    EXPECT_TRUE(NoManifestFileIn(bed.Folder()));
}

TEST_P(NestedJson, OfTheToolManifest)
{
    const DepthCase& c = GetParam();
    UpdateTestBed::Bed bed;
    const std::string package = UpdateTestBed::ToolPackage(RevisionsUp(1));
    bed.PublishTool(RevisionsUp(1), package);
    bed.server.Route(
        UpdateTestBed::ToolManifestPath,
        {200, NestedTo(c.depth, UpdateTestBed::Manifest(
                                    RevisionsUp(1).ToString(),
                                    {{UpdateTestBed::PlatformKey(), bed.server.Url(UpdateTestBed::PackagePath),
                                      UpdateTestBed::Sha256Hex(package), UpdateTestBed::SignWithTestKey(package)}}))});
    std::optional<std::string> refused =
        AutoUpdater(bed.Site()).VerifyUpdateOfAutoUpdater(bed.server.Url(UpdateTestBed::ToolManifestPath), {});
    EXPECT_EQ(refused, c.read ? std::nullopt
                              : std::optional<std::string>(
                                    "Could not get AutoUpdater manifest online: The manifest is nested too deeply"));
    EXPECT_EQ(fs::exists(bed.UpdaterFolder() + "/RazaDavaverOdodevu"), c.read);
    EXPECT_TRUE(NoManifestFileIn(bed.Folder()));
}

TEST_P(NestedJson, OfTheTelemetryAnswer)
{
    const DepthCase& c = GetParam();
    TelemetryDelivery delivery = TelemetryDelivery::FromAnswer(
        206, NestedTo(c.depth, R"({"itemsReceived":2,"itemsAccepted":1,"errors":[{"index":1,"statusCode":503}]})"));
    // Unread, the answer keeps the whole batch.
    EXPECT_EQ(delivery.outcome, c.read ? TelemetryDelivery::Outcome::Partial : TelemetryDelivery::Outcome::Retry);
    EXPECT_EQ(delivery.retryItems, c.read ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
    EXPECT_EQ(delivery.problem, c.read ? "" : "The telemetry answer is nested too deeply");
}

// 150,000 levels are 300 KB, well within the size limit of a manifest.
INSTANTIATE_TEST_SUITE_P(Update, NestedJson,
                         testing::Values(DepthCase{"Depth10", 10, true}, DepthCase{"Depth1000", 1000, false},
                                         DepthCase{"Depth150000", 150'000, false}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

}  // namespace
