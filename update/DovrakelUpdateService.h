#pragma once
// The shell's side of updating. After every command it runs the daily
// version check and keeps a newer version in "needtoUpdate.txt"; after a
// normal command it announces a pending version, and for the update command
// it prepares the updater tool and starts it.
//
// Nothing here ends the process: the code the run ends with (1 when the
// update cannot be checked, prepared or started) is left in the context for
// the program's entry to return, once every line is on the console.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "update/AutoUpdater.h"
#include "update/IExecutionContext.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Dovrakel::Update {

// What the service asks of the update client.
class IDovrakelUpdaterGateway
{
public:
    virtual ~IDovrakelUpdaterGateway() = default;
    // Within the time when one is given: every request of the check ends by then.
    virtual AutoUpdaterModel::UpdateCheckResult HasNewVersion(const std::string& manifestUrl,
                                                              std::chrono::system_clock::duration interval,
                                                              std::optional<std::chrono::milliseconds> within) = 0;
    virtual std::optional<std::string> VerifyUpdateOfAutoUpdater(const std::string& manifestUrl,
                                                                 const std::function<void(int)>& progress) = 0;
    virtual std::optional<std::string> Update(const AutoUpdaterModel::Version& newVersion,
                                              const std::string& manifestUrl, const std::string& installFolder,
                                              bool flag) = 0;
};

class AutoUpdaterGateway final : public IDovrakelUpdaterGateway
{
public:
    explicit AutoUpdaterGateway(AutoUpdaterHelp::AutoUpdaterSite site);
    AutoUpdaterModel::UpdateCheckResult HasNewVersion(const std::string& manifestUrl,
                                                      std::chrono::system_clock::duration interval,
                                                      std::optional<std::chrono::milliseconds> within) override;
    std::optional<std::string> VerifyUpdateOfAutoUpdater(const std::string& manifestUrl,
                                                         const std::function<void(int)>& progress) override;
    std::optional<std::string> Update(const AutoUpdaterModel::Version& newVersion, const std::string& manifestUrl,
                                      const std::string& installFolder, bool flag) override;

private:
    AutoUpdaterHelp::AutoUpdaterSite site_;
};

class DovrakelUpdateService
{
public:
    static constexpr const char* ProgramManifestPath = "/dovrakelrelease/version.json";
    static constexpr const char* UpdaterManifestPath = "/dovrakelrelease/autoupdater.json";
    static constexpr std::chrono::hours CheckInterval{24};
    static constexpr const char* PendingFlagName = "needtoUpdate.txt";
    // What the daily check may add to a command other than the update.
    static constexpr std::chrono::milliseconds DailyCheckTime{10'000};

    // On the console's standard output, with the built-in endpoint and the
    // update client of the running program.
    DovrakelUpdateService();
    DovrakelUpdateService(std::shared_ptr<Plinthos::ITextWriter> out, std::string endpoint,
                          std::shared_ptr<IDovrakelUpdaterGateway> gateway,
                          std::chrono::milliseconds dailyCheckTime = DailyCheckTime);

    // The daily check (forced for the update command, and then not bound to
    // the daily check's time); always a success.
    Plinthos::VuskResult CheckUpdate(IExecutionContext& context);

    // The update command. Returns with the context's ExitCode set: 0 when
    // there is nothing to install or the updater tool was started, 1 when
    // the update could not be checked, prepared or started, or failed.
    Plinthos::VuskResult Update(IExecutionContext& context);

    // The one-line notice of a pending version.
    Plinthos::VuskResult NotifyPendingUpdate(IExecutionContext& context);

    const std::string& Endpoint() const { return endpoint_; }

    // The percentage callback that draws the preparation's progress bar;
    // empty with --code.
    std::function<void(int)> BuildProgressNotifier(const IExecutionContext& context);

private:
    Plinthos::VuskResult FailAndExit(IExecutionContext& context, const std::string& message);
    Plinthos::VuskResult Exit(IExecutionContext& context, int code);
    void ForceFreshCheck(const IExecutionContext& context);
    void WritePendingFlag(const IExecutionContext& context, const std::string& version);
    void DeletePendingFlag(const IExecutionContext& context);
    void ReleaseRunningFlag(const IExecutionContext& context);
    static std::string SafeReadAllText(const std::string& path);
    void FlushWriter();
    std::string ProgramManifestAddress() const;
    std::string UpdaterManifestAddress() const;

    std::shared_ptr<Plinthos::ITextWriter> out_;
    std::string endpoint_;
    std::shared_ptr<IDovrakelUpdaterGateway> gateway_;
    std::chrono::milliseconds dailyCheckTime_;
};

} // namespace Dovrakel::Update
