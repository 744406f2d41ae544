/*
 * Starts the desktop's viewer on the manual as a process of its own. OpenManual checks that the
 * file exists, BuildStartInfo describes the command and StartProcess launches it. A start that
 * fails throws, which OpenManual turns into two console lines and a failed result. Success means
 * only that the viewer was started.
 */
#include "shell/DovrakelManualOpener.h"

#include "foundation/ExceptionText.h"
#include "foundation/PathParts.h"

#include <filesystem>
#include <spawn.h>
#include <system_error>

extern char** environ;

namespace Dovrakel::Execution::Helpers {

using Plinthos::VuskResult;

namespace {

constexpr const char* ManualName = "Dovrakel manual.pdf";

// Starts the program without waiting for it; throws when it cannot be started.
void StartProcess(const ProcessStartInfo& info)
{
    // The pointers lead into the strings of info, which must stay unchanged until the spawn. The
    // closing null marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(info.FileName.c_str()));
    for (const std::string& a : info.Arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder is changed in the child only; this process keeps its own working directory.
    if (!info.WorkingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, info.WorkingDirectory.c_str());
    pid_t pid = 0;
    // The call returns the error number itself instead of setting errno, so the value goes
    // straight into the system_error below.
    int error = posix_spawnp(&pid, info.FileName.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "Could not start " + info.FileName);
}

} // namespace

DovrakelManualOpener::DovrakelManualOpener(std::shared_ptr<Plinthos::ITextWriter> out) : out_(std::move(out)) {}

VuskResult DovrakelManualOpener::OpenManual(DovrakelExecutionContext& context)
{
    // Declared outside the try so that the handler can name the path.
    std::string path;
    try {
        path = Plinthos::JoinPath(context.DovrakelFolder, ManualName);
        if (!std::filesystem::exists(path)) {
            out_->WriteLine("File not found: " + path);
            return VuskResult(false, "File not found: " + path);
        }
        StartProcess(BuildStartInfo(context, context.DovrakelFolder));
        return VuskResult(true);
    } catch (...) {
        std::exception_ptr exception = std::current_exception();
        out_->WriteLine("Problem trying to open the file \"" + path + "\"");
        out_->WriteLine(Plinthos::ExceptionMessage(exception));
        return VuskResult(false, exception, "Could not open manual file: " + path);
    }
}

ProcessStartInfo DovrakelManualOpener::BuildStartInfo(const DovrakelExecutionContext& /*context*/,
                                                     const std::string& folder) const
{
    // The viewer runs inside the folder, so a relative path such as "app/Dovrakel manual.pdf"
    // would be looked up below "app" a second time.
    std::string manual = std::filesystem::absolute(Plinthos::JoinPath(folder, ManualName)).string();
    return ProcessStartInfo{"xdg-open", {manual}, folder};
}

} // namespace Dovrakel::Execution::Helpers
