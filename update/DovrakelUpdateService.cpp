#include "update/DovrakelUpdateService.h"

#include "foundation/ConsoleWriter.h"
#include "foundation/ExceptionText.h"
#include "shell/DovrakelRunningFlag.h"
#include "shell/PathParts.h"
#include "update/BuildSettings.h"

#include <cstdlib>

namespace Dovrakel::Update {

using Plinthos::VuskResult;

DovrakelUpdateService::DovrakelUpdateService()
    : DovrakelUpdateService(Plinthos::ConsoleOut(), BuildSettings::UpdateEndpoint(), [](int code) { std::exit(code); })
{
}

DovrakelUpdateService::DovrakelUpdateService(std::shared_ptr<Plinthos::ITextWriter> out, std::string endpoint,
                                             ExitProcess exitProcess)
    : out_(std::move(out)), endpoint_(std::move(endpoint)), exitProcess_(std::move(exitProcess))
{
}

VuskResult DovrakelUpdateService::CheckUpdate(Execution::DovrakelExecutionContext& context)
{
    try {
        // Without an endpoint there is nowhere to ask: no request is made.
        std::string reason = Execution::IsBlank(endpoint_) ? "no update endpoint is set"
                                                           : "this build has no update client";
        if (context.Update && !context.Code)
            out_->WriteLine("Could not check for updates: " + reason);
        return VuskResult(true);
    } catch (const std::exception& e) {
        return VuskResult(true, std::string("Update check failed: ") + e.what());
    }
}

VuskResult DovrakelUpdateService::Update(Execution::DovrakelExecutionContext& context)
{
    try {
        // Nothing can be downloaded or started: the update cannot be prepared.
        Execution::Helpers::DovrakelRunningFlag().Delete(context);
        exitProcess_(1);
        return VuskResult(false, "Update could not be prepared");
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed to run update flow");
    }
}

VuskResult DovrakelUpdateService::NotifyPendingUpdate(Execution::DovrakelExecutionContext& /*context*/)
{
    // The check never finds a pending version yet, so there is nothing to announce.
    return VuskResult(true);
}

} // namespace Dovrakel::Update
