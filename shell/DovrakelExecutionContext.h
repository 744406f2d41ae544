#pragma once
// The state of one invocation, shared by the shell's steps, the command line,
// the post-run output and the update service.

#include "update/IExecutionContext.h"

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
    // and were read as U+FFFD, 0 when none; then FileBytes holds the file as
    // it was, which the backup keeps in place of the text that ran.
    std::size_t FirstReplacedLine = 0;
    std::string FileBytes;
    std::string OsVersionStr;                // filled by the telemetry service factory
    std::string PendingVersion;              // filled by the update check
    std::int32_t Platform = -1;              // 0 Windows, 1 Linux, 2 macOS, -1 other / not detected
    int ExitCode = 0;                        // what the process ends with; set by the update command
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

    // WorkFolder joined with FileName followed by the suffix; empty when
    // either is blank (" - Errors.txt" for "w/x.dvk" gives "w/x - Errors.txt").
    std::string ResolveOutputPath(const std::string& suffix) const;

    // What the update service and the exception reports see of the run.
    const std::string& get_DovrakelFolder() const override { return DovrakelFolder; }
    bool get_Update() const override { return Update; }
    bool get_Code() const override { return Code; }
    const std::string& get_PendingVersion() const override { return PendingVersion; }
    void set_PendingVersion(const std::string& version) override { PendingVersion = version; }
    void set_ExitCode(int code) override { ExitCode = code; }
    const std::string& get_OsVersionStr() const override { return OsVersionStr; }
    void set_OsVersionStr(const std::string& text) override { OsVersionStr = text; }
};

} // namespace Dovrakel::Execution
