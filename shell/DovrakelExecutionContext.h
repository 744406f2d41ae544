#pragma once
// The state of one invocation, shared by the shell's steps, the command line,
// the post-run output and the update service.

#include "update/IExecutionContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Dovrakel::Execution {

struct DovrakelExecutionContext : Update::IExecutionContext
{
    std::string DovrakelFolder;              // program folder, with a trailing separator
    std::string WorkFolder;                  // folder of the script
    std::string FileName;                    // script name without folder and extension
    std::string FilePath;                    // script path as typed
    std::optional<std::string> Text;         // script text; after a rewrite run, the new text
    std::optional<std::string> PreviousText; // the text that ran
    // Line (from 1) of the first bytes of the script file that are not UTF-8
    // and were read as U+FFFD, 0 when none. Such a script is never rewritten:
    // the text that ran no longer holds the user's bytes.
    std::size_t FirstReplacedLine = 0;
    std::string OsVersionStr;                // filled by the telemetry service factory
    std::string PendingVersion;              // filled by the update check
    std::int32_t Platform = -1;              // 0 Windows, 1 Linux, 2 macOS, -1 other / not detected
    int ExitCode = 0;                        // what the process ends with (see RaiseExitCode)
    char Mode = 'I';                         // 'I', 'S', 'W' or 'M'
    bool IsError = false;
    bool Results = false;   // -r
    bool Charts = false;    // -c
    bool Code = false;      // --code
    bool Format = false;    // -f
    bool NoRewrite = false; // -n
    bool Update = false;    // -u
    bool Manual = false;    // -m
    bool Interpret = false; // a script is to be run

    // The exit statuses: 0 when all went well.
    static constexpr int ExitFailed = 1;  // the run recorded an error, or a command or step failed
    static constexpr int ExitRefused = 2; // the command line was refused

    // A status is only ever raised: a later step that succeeds does not hide
    // an earlier failure, and a refused command line stays 2.
    void RaiseExitCode(int code) { ExitCode = std::max(ExitCode, code); }

    // WorkFolder joined with FileName followed by the suffix; empty when
    // either is blank (" - Errors.txt" for "w/x.dvk" gives "w/x - Errors.txt").
    std::string ResolveOutputPath(const std::string& suffix) const;

    // What the update service and the exception reports see of the run.
    const std::string& get_DovrakelFolder() const override { return DovrakelFolder; }
    bool get_Update() const override { return Update; }
    bool get_Code() const override { return Code; }
    const std::string& get_PendingVersion() const override { return PendingVersion; }
    void set_PendingVersion(const std::string& version) override { PendingVersion = version; }
    void set_ExitCode(int code) override { RaiseExitCode(code); }
    const std::string& get_OsVersionStr() const override { return OsVersionStr; }
    void set_OsVersionStr(const std::string& text) override { OsVersionStr = text; }
};

} // namespace Dovrakel::Execution
