#pragma once
// The state of one invocation, shared by the shell's steps, the command line,
// the post-run output and the update service.

#include <cstdint>
#include <optional>
#include <string>

namespace Dovrakel::Execution {

struct DovrakelExecutionContext
{
    std::string DovrakelFolder;              // program folder, with a trailing separator
    std::string WorkFolder;                  // folder of the script
    std::string FileName;                    // script name without folder and extension
    std::string FilePath;                    // script path as typed
    std::optional<std::string> Text;         // script text; after a rewrite run, the new text
    std::optional<std::string> PreviousText; // the text that ran
    std::string OsVersionStr;                // filled by the telemetry service factory
    std::string PendingVersion;              // filled by the update check
    std::int32_t Platform = -1;
    int ExitCode = 0;                        // what the process ends with; set by the update command              // 0 Windows, 1 Linux, 2 macOS, -1 other / not detected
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
};

} // namespace Dovrakel::Execution
