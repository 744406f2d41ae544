#pragma once
// The updater tool "RazaDavaverOdodevu": the separate program that replaces
// the program's folder once the program has ended. The program starts it
// from its "AutoUpdater" folder with eight arguments:
//
//   {0} the running version   {1} the version to install
//   {2} the program manifest's address
//   {3} the program folder (absolute, usually with a closing "/")
//   {4} an install folder (always empty: the program folder is the target)
//   {5} the program's name    {6} the program's process id    "0"
//
// The tool waits for that process to end, marks the folder with "updating"
// (holding its own process id; a flag that no live updater tool of this
// folder holds is stale and replaced), reads the manifest, whose version
// must be the announced one, downloads the package under a name of its own
// and verifies it with the build's release key before anything changes,
// and installs it in one step (Services.h), finishing first whatever a
// killed install left behind. The package's signed release record must name the manifest's
// version, one newer than the running (installed) version {0}, and this
// platform. Every step goes to the program's update log.

#include "foundation/ITextWriter.h"
#include "update/AutoUpdaterModel.h"
#include "update/FileOperations.h"
#include "update/HttpClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AutoUpdaterHelp {

struct UpdaterToolArguments
{
    AutoUpdaterModel::Version runningVersion;
    AutoUpdaterModel::Version newVersion;
    std::string manifestUrl;
    std::string programFolder; // without a closing "/"
    int processId = 0;

    // The arguments, or why they are refused.
    static std::optional<UpdaterToolArguments> Parse(const std::vector<std::string>& arguments,
                                                     const Plinthos::HttpPolicy& policy, std::string& refusal);
};

// Where the tool runs and how long it waits.
struct UpdaterToolSite
{
    std::string toolFolder; // the folder of the running tool
    Plinthos::HttpPolicy policy;
    std::chrono::milliseconds processWait{60'000};
    std::shared_ptr<Plinthos::ITextWriter> out;
    // Every change the install makes; absent: the real file system.
    AutoUpdaterModel::IFileOperations* files = nullptr;

    // The running tool, on the console, under the build's transport policy.
    static UpdaterToolSite ForThisTool();
};

class UpdaterTool
{
public:
    static constexpr const char* ProgramName = "Dovrakel";
    static constexpr const char* ProgramExecutable = "dovrakel";
    static constexpr const char* UpdatingFlagName = "updating";
    // What the install leaves as it is: the tool's folder and the state files.
    static const std::vector<std::string>& KeptNames();

    explicit UpdaterTool(UpdaterToolSite site);

    // 0 when the new version is installed, 1 otherwise.
    int Run(const std::vector<std::string>& arguments) const;

    // Whether the process exists and has not ended (a zombie has ended).
    static bool IsProcessRunning(int processId);

    // Whether the process runs the updater tool of the program folder (or,
    // once the tool has switched the folder, the tool of the old tree beside
    // it). A process of another user, whose program cannot be seen, counts
    // when its name is the tool's.
    static bool IsUpdaterToolOf(int processId, const std::string& programFolder);

    // The process of the live updater tool of the folder that holds its
    // "updating" flag, or none. A flag that holds anything else (no process
    // id, an ended process, another program, a link, no regular file) is
    // stale: it is removed when asked.
    static std::optional<int> UpdatingProcess(const std::string& programFolder, bool removeStale);

private:
    std::optional<std::string> Install(const UpdaterToolArguments& arguments) const;
    std::optional<std::string> InstallMarked(const UpdaterToolArguments& arguments) const;
    AutoUpdaterModel::IFileOperations& Files() const;

    UpdaterToolSite site_;
};

} // namespace AutoUpdaterHelp
