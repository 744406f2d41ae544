/*
 * Gives each test its own folder tree with a copy of the executable, runs that copy as a child
 * process and gathers what it leaves behind. The constructor must have made the folders before a
 * run, and input files are written between the two. A run watches the program folder first, then
 * spawns the child with its streams sent to files, waits for it to end, and only then reads the
 * files and the queued folder events.
 */
#include "e2e/DovrakelRun.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace E2e {

namespace fs = std::filesystem;

DovrakelRun::DovrakelRun()
{
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "program");
    fs::copy_file(DOVRAKEL_EXECUTABLE, root_ / "program/dovrakel");
}

std::string DovrakelRun::WriteWorkFile(const std::string& name, const std::string& bytes) const
{
    return root_.Write("work/" + name, bytes);
}

std::string DovrakelRun::WriteProgramFile(const std::string& name, const std::string& bytes) const
{
    return root_.Write("program/" + name, bytes);
}

std::string DovrakelRun::WriteRootFile(const std::string& name, const std::string& bytes) const
{
    return root_.Write(name, bytes);
}

RunResult DovrakelRun::Run(const std::vector<std::string>& arguments, const std::optional<std::string>& path) const
{
    const std::string exe = root_ / "program/dovrakel";
    const std::string work = WorkFolder(), outFile = root_ / "stdout", errFile = root_ / "stderr";

    // The watch is set before the child starts, so its first file is seen too. Non-blocking mode
    // lets the read loop below end once the queue is empty.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, ProgramFolder().c_str(), IN_CREATE | IN_DELETE) < 0)
        throw std::runtime_error("inotify failed");

    std::vector<std::string> env;
    // An inherited PATH is left out when a replacement is given, so the child never gets two
    // entries.
    for (char** e = environ; *e; ++e)
        if (!path || std::string_view(*e).substr(0, 5) != "PATH=")
            env.emplace_back(*e);
    if (path)
        env.push_back("PATH=" + *path);
    // These arrays point into the strings of env and args, so both must be complete before their
    // pointers are taken; growing them later could move the strings.
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {exe};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncating keeps the output of an earlier run in the same folder out of this result.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid = 0;
    // posix_spawn returns its error number and does not report through errno.
    int error = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("posix_spawn failed");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    RunResult result;
    // A child ended by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = TestSupport::ReadBytes(outFile);
    result.err = TestSupport::ReadBytes(errFile);
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        // Records vary in length: each is a header followed by len bytes of padded name, so the
        // step adds both.
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if (event->len > 0)
                result.programFolderEvents.push_back(std::string(event->mask & IN_CREATE ? "+" : "-") + event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    return result;
}

} // namespace E2e
