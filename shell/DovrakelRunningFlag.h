#pragma once
// The run flags in the program folder: "running" (present while a command
// runs) and "updating" (present while the updater replaces the program).

#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

#include <optional>

namespace Dovrakel::Execution::Helpers {

class DovrakelRunningFlag
{
public:
    // Makes "running", never through a link and never anything but a plain
    // file: a link, a FIFO or a folder of that name refuses the run with a
    // message. A folder where it cannot be made (a shared installation,
    // read-only for its users) runs without it: the result then succeeds
    // with the message to show.
    Plinthos::VuskResult Create(DovrakelExecutionContext& context);
    // Removes the flag this object made.
    Plinthos::VuskResult Delete(DovrakelExecutionContext& context);
    // The process of the updater tool that now replaces the program, or
    // none. A stale "updating" flag is removed, and what a broken-off
    // install left beside the folder is cleared away.
    std::optional<int> UpdatingProcess(const DovrakelExecutionContext& context) const;

private:
    bool created_ = false;
};

} // namespace Dovrakel::Execution::Helpers
