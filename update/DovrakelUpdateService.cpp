/*
 * Runs the version check and the update command, and keeps the state files in the context's folder
 * in step with them. CheckUpdate asks the gateway for a newer version and stores the answer twice:
 * in the context for the current run and in the pending flag file for later ones. Update takes the
 * version from the context, or checks again when there is none, then has the updater tool prepared
 * and started. NotifyPendingUpdate reads only the flag file, not the context. Exceptions thrown in
 * the body of these three become a VuskResult, and a blank endpoint turns checking and updating
 * off.
 */
#include "update/DovrakelUpdateService.h"

#include "foundation/Blanks.h"
#include "foundation/ConsoleUtility.h"
#include "foundation/ConsoleWriter.h"
#include "foundation/PathParts.h"
#include "update/BuildSettings.h"
#include "update/PrintableText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Dovrakel::Update {

using AutoUpdaterModel::Printable;
using AutoUpdaterModel::UpdateCheckResult;
using AutoUpdaterModel::Version;
using Plinthos::IsBlank;
using Plinthos::VuskResult;

namespace {

// Errors of the state files never disturb the flow.
void RemoveQuietly(const std::string& folder, const std::string& name)
{
    // With no folder there is no state file to remove, and the bare name must not be looked up
    // somewhere else.
    if (IsBlank(folder))
        return;
    // This overload reports a failed removal in the error code instead of throwing. A missing file
    // is not an error at all, so removing the same flag twice does no harm.
    std::error_code ignored;
    std::filesystem::remove(Plinthos::JoinPath(folder, name), ignored);
}

std::string Trimmed(const std::string& text)
{
    // For "  1.2\r\n" the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3
    // characters remain. Text of blanks alone has no first character and must leave early, before
    // npos gets into the arithmetic.
    std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

} // namespace

AutoUpdaterGateway::AutoUpdaterGateway(AutoUpdaterHelp::AutoUpdaterSite site) : site_(std::move(site)) {}

UpdateCheckResult AutoUpdaterGateway::HasNewVersion(const std::string& manifestUrl,
                                                    std::chrono::system_clock::duration interval,
                                                    std::optional<std::chrono::milliseconds> within)
{
    // The deadline belongs to this one check. Setting it on a copy keeps it out of site_, which
    // later calls use again.
    AutoUpdaterHelp::AutoUpdaterSite site = site_;
    // The limit becomes a fixed point in time, so it covers the check as a whole: 10'000 ms means
    // ten seconds from here. The steady clock is not moved by a change of the system time.
    if (within) site.policy.notAfter = std::chrono::steady_clock::now() + *within;
    return AutoUpdaterHelp::AutoUpdater(std::move(site)).HasNewVersion(manifestUrl, interval);
}

std::optional<std::string> AutoUpdaterGateway::VerifyUpdateOfAutoUpdater(const std::string& manifestUrl,
                                                                         const std::function<void(int)>& progress)
{
    return AutoUpdaterHelp::AutoUpdater(site_).VerifyUpdateOfAutoUpdater(manifestUrl, progress);
}

std::optional<std::string> AutoUpdaterGateway::Update(const Version& newVersion, const std::string& manifestUrl,
                                                      const std::string& installFolder, bool flag)
{
    return AutoUpdaterHelp::AutoUpdater(site_).Update(newVersion, manifestUrl, installFolder, flag);
}

DovrakelUpdateService::DovrakelUpdateService()
    : DovrakelUpdateService(Plinthos::ConsoleOut(), BuildSettings::UpdateEndpoint(),
                            std::make_shared<AutoUpdaterGateway>(AutoUpdaterHelp::AutoUpdaterSite::ForThisProgram()))
{
}

DovrakelUpdateService::DovrakelUpdateService(std::shared_ptr<Plinthos::ITextWriter> out, std::string endpoint,
                                             std::shared_ptr<IDovrakelUpdaterGateway> gateway,
                                             std::chrono::milliseconds dailyCheckTime)
    : out_(std::move(out)),
      endpoint_(std::move(endpoint)),
      gateway_(std::move(gateway)),
      dailyCheckTime_(dailyCheckTime)
{
}

// The path constants begin with a slash, so the endpoint is expected without one at its end. An
// empty result tells the callers that there is nothing to ask.
std::string DovrakelUpdateService::ProgramManifestAddress() const
{
    return IsBlank(endpoint_) ? "" : endpoint_ + ProgramManifestPath;
}

std::string DovrakelUpdateService::UpdaterManifestAddress() const
{
    return IsBlank(endpoint_) ? "" : endpoint_ + UpdaterManifestPath;
}

VuskResult DovrakelUpdateService::CheckUpdate(IExecutionContext& context)
{
    try {
        const std::string address = ProgramManifestAddress();
        if (IsBlank(address))
            return VuskResult(true);
        // This must come before the gateway call: an update command given within 24 hours of the
        // last check would otherwise have its check skipped.
        if (context.get_Update())
            ForceFreshCheck(context);
        // A command other than the update is not held up by a slow endpoint.
        UpdateCheckResult result = gateway_->HasNewVersion(
            address, CheckInterval,
            context.get_Update() ? std::nullopt : std::optional<std::chrono::milliseconds>(dailyCheckTime_));
        // The message decides first: only a check without one may change the pending version.
        // After a failed check the context and the flag file stay as they were, so a version found
        // earlier is still announced.
        if (IsBlank(result.Message.value_or(""))) {
            // Also a check skipped within the interval lands here, so a flag
            // from an earlier check goes on the next run.
            if (result.NewVersion) {
                context.set_PendingVersion(result.NewVersion->ToString());
                WritePendingFlag(context, context.get_PendingVersion());
            } else {
                context.set_PendingVersion("");
                DeletePendingFlag(context);
            }
            return VuskResult(true);
        }
        // Only someone who asked for the update hears of a failed check; an ordinary command stays
        // silent about it, and so does --code.
        if (context.get_Update() && !context.get_Code())
            out_->WriteLine("Could not check for updates: " + Printable(*result.Message));
        return VuskResult(true);
    } catch (const std::exception& e) {
        // Still a success, with the reason as text, so that a broken check cannot make the user's
        // own command fail.
        return VuskResult(true, std::string("Update check failed: ") + e.what());
    } catch (...) {
        return VuskResult(true, "Update check failed: unknown error");
    }
}

VuskResult DovrakelUpdateService::Update(IExecutionContext& context)
{
    try {
        const std::string address = ProgramManifestAddress();
        if (IsBlank(address)) {
            out_->WriteLine("Auto update of Dovrakel is not available yet");
            return VuskResult(true);
        }
        // An empty or unreadable pending version leads to a check of its own here, without a time
        // limit, since the user is waiting for exactly this.
        std::optional<Version> version = Version::TryParse(context.get_PendingVersion());
        if (!version) {
            ForceFreshCheck(context);
            UpdateCheckResult result = gateway_->HasNewVersion(address, CheckInterval, std::nullopt);
            // The failure is tested before the missing version; the other way round, a failed
            // check would be announced as "already up to date".
            if (!IsBlank(result.Message.value_or("")))
                return FailAndExit(context, "Could not check for updates: " + Printable(*result.Message));
            if (!result.NewVersion) {
                out_->WriteLine("Dovrakel is already up to date.");
                DeletePendingFlag(context);
                return VuskResult(true);
            }
            version = result.NewVersion;
        }
        out_->WriteLine("Updating Dovrakel to version " + version->ToString() + "...");
        std::optional<std::string> prepared;
        try {
            prepared = gateway_->VerifyUpdateOfAutoUpdater(UpdaterManifestAddress(), BuildProgressNotifier(context));
        } catch (const Plinthos::HttpRequestError& e) {
            // A request that failed (a certificate that could not be
            // verified among them) is no fault of the program.
            prepared = e.what();
        }
        // Ends the line on which the progress bar may have stopped. With --code no bar was drawn,
        // so there is nothing to end.
        if (!context.get_Code())
            out_->WriteLine("");
        // From here on a returned reason and a failed request are the same case: any text in
        // prepared means the updater is not ready.
        if (prepared)
            return FailAndExit(context, "Could not prepare the updater: " + Printable(*prepared));
        if (std::optional<std::string> refused = gateway_->Update(*version, address, "", false))
            return FailAndExit(context, "Could not start the update: " + Printable(*refused));
        // The pending flag goes only after the updater has been started. The failure exits above
        // leave it in place, so the notice can appear again.
        DeletePendingFlag(context);
        ReleaseRunningFlag(context);
        out_->WriteLine("Update started. Dovrakel will now close so the new version can be installed.");
        return Exit(context, 0);
    } catch (...) {
        // This path does not go through Exit, so it sets the code, releases the running flag and
        // flushes by itself.
        context.set_ExitCode(1);
        ReleaseRunningFlag(context);
        FlushWriter();
        return VuskResult(false, std::current_exception(), "Failed to run update flow");
    }
}

VuskResult DovrakelUpdateService::FailAndExit(IExecutionContext& context, const std::string& message)
{
    out_->WriteLine(message);
    return Exit(context, 1);
}

// Ends the command, not the process: it cleans up and leaves the code in the context. Only code 0
// gives a successful result.
VuskResult DovrakelUpdateService::Exit(IExecutionContext& context, int code)
{
    ReleaseRunningFlag(context);
    FlushWriter();
    context.set_ExitCode(code);
    return VuskResult(code == 0);
}

VuskResult DovrakelUpdateService::NotifyPendingUpdate(IExecutionContext& context)
{
    try {
        if (IsBlank(context.get_DovrakelFolder()))
            return VuskResult(true);
        const std::string path = Plinthos::JoinPath(context.get_DovrakelFolder(), PendingFlagName);
        if (!std::filesystem::exists(path))
            return VuskResult(true);
        // Only a version is shown, in its own plain form, whatever the file holds.
        const std::optional<AutoUpdaterModel::Version> pending =
            AutoUpdaterModel::Version::TryParse(Trimmed(SafeReadAllText(path)));
        // A file that is empty, cannot be read or holds no version ends in the other branch: its
        // presence alone is taken as an update that was not finished.
        if (pending) {
            out_->Write("A new Dovrakel version (" + pending->ToString() + ") is available. ");
            // With --code the hint is left out, but the empty text still ends the line begun by
            // Write.
            out_->WriteLine(context.get_Code() ? "" : "Run: Dovrakel --update");
        } else {
            out_->Write("The last update is incompleted. Try run Dovrakel update again.");
            out_->WriteLine(context.get_Code() ? "" : "Dovrakel --update");
        }
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to notify pending update");
    }
}

std::function<void(int)> DovrakelUpdateService::BuildProgressNotifier(const IExecutionContext& context)
{
    if (context.get_Code())
        return {};
    // The download reports one percentage at a time, so the state needs no lock.
    struct State
    {
        // Lies outside 0 to 100, so that a first report of 0 is not taken for a repeat.
        int last = -1;
        bool started = false;
    };
    // A std::function can be copied, and the copies must share one state. The callback also keeps
    // the service's pointer for flushing, so it must not be used after the service is gone.
    auto state = std::make_shared<State>();
    auto out = out_;
    return [this, state, out](int percent) {
        percent = std::clamp(percent, 0, 100);
        // Repeats draw nothing: the reports 0, 0, 40, 120 draw 0, 40 and 100. A second 100 in a
        // row therefore adds no second line end either.
        if (percent == state->last)
            return;
        state->last = percent;
        if (!state->started) {
            state->started = true;
            out->Write("Preparing updater: ");
            FlushWriter();
            Plinthos::ConsoleUtility::WriteProgressBar(*out, percent, false);
        } else {
            Plinthos::ConsoleUtility::WriteProgressBar(*out, percent, true);
        }
        if (percent == 100) {
            out->WriteLine("");
            FlushWriter();
        }
    };
}

void DovrakelUpdateService::ForceFreshCheck(const IExecutionContext& context)
{
    RemoveQuietly(context.get_DovrakelFolder(), AutoUpdaterHelp::AutoUpdater::StampName);
}

void DovrakelUpdateService::WritePendingFlag(const IExecutionContext& context, const std::string& version)
{
    if (IsBlank(context.get_DovrakelFolder()))
        return;
    // The version is already in the context, so a flag that cannot be written must not spoil the
    // current run.
    try {
        AutoUpdaterHelp::WriteFileReplacing(Plinthos::JoinPath(context.get_DovrakelFolder(), PendingFlagName), version);
    } catch (...) {
        // Without the flag the notice waits for the next check.
    }
}

void DovrakelUpdateService::DeletePendingFlag(const IExecutionContext& context)
{
    RemoveQuietly(context.get_DovrakelFolder(), PendingFlagName);
}

void DovrakelUpdateService::ReleaseRunningFlag(const IExecutionContext& context)
{
    RemoveQuietly(context.get_DovrakelFolder(), "running");
}

std::string DovrakelUpdateService::SafeReadAllText(const std::string& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        // A file that could not be opened yields no characters, so it reads as empty text.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return "";
        // A UTF-8 byte order mark is not among the blanks Trimmed removes and would stand in front
        // of the version when it is parsed.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        return text;
    } catch (...) {
        return "";
    }
}

void DovrakelUpdateService::FlushWriter()
{
    // The console writer flushes every text itself; the stream is flushed
    // once more for anything written to it directly.
    std::fflush(stdout);
}

} // namespace Dovrakel::Update
