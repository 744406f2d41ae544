#pragma once
// SEAM: the update service as far as the shell calls it, until the update
// subsystem lands. No update endpoint is built in (the setting is blank by
// default), and while it is blank nothing here touches the network: the
// check finds no newer version and the update command cannot be prepared.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

#include <functional>
#include <memory>
#include <string>

namespace Dovrakel::Update {

class DovrakelUpdateService
{
public:
    using ExitProcess = std::function<void(int)>;

    // On the console's standard output, with the built-in endpoint setting.
    DovrakelUpdateService();
    DovrakelUpdateService(std::shared_ptr<Plinthos::ITextWriter> out, std::string endpoint, ExitProcess exitProcess);

    // The daily version check, forced by the context's Update flag. Always a
    // success; prints "Could not check for updates: " and the reason only
    // when Update is set and Code is not.
    Plinthos::VuskResult CheckUpdate(Execution::DovrakelExecutionContext& context);

    // The update command: ends the process, with code 1 when the update
    // cannot be prepared (always, while no update client exists); the
    // "running" flag is removed first.
    Plinthos::VuskResult Update(Execution::DovrakelExecutionContext& context);

    // Prints the notice of a pending update (none can be found yet).
    Plinthos::VuskResult NotifyPendingUpdate(Execution::DovrakelExecutionContext& context);

    const std::string& Endpoint() const { return endpoint_; }

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
    std::string endpoint_;
    ExitProcess exitProcess_;
};

} // namespace Dovrakel::Update
