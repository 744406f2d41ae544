#pragma once
// What the update service and the exception reports read and write of the
// shell's per-run state. The shell's execution context implements it; the
// update subsystem knows nothing else of the shell.

#include <string>

namespace Dovrakel::Update {

class IExecutionContext
{
public:
    virtual ~IExecutionContext() = default;

    // The program folder, with a trailing separator.
    virtual const std::string& get_DovrakelFolder() const = 0;
    // -u / --update was given.
    virtual bool get_Update() const = 0;
    // --code was given: no progress bar and no hints.
    virtual bool get_Code() const = 0;

    // The newer version the check of this run found; empty when none.
    virtual const std::string& get_PendingVersion() const = 0;
    virtual void set_PendingVersion(const std::string& version) = 0;

    // What the process ends with; the update command sets it.
    virtual void set_ExitCode(int code) = 0;

    // The operating-system text of the exception reports.
    virtual const std::string& get_OsVersionStr() const = 0;
    virtual void set_OsVersionStr(const std::string& text) = 0;
};

} // namespace Dovrakel::Update
