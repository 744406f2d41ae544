// The updater tool "RazaDavaverOdodevu": replaces the program's folder once
// the program has ended.

#include "update/UpdaterTool.h"

#include <string>
#include <vector>

#ifdef DOVRAKEL_TESTHOOKS
#include <csignal>
#include <cstdlib>

namespace {

// In the test-hooks twin: DOVRAKEL_TEST_KILL_AT_CHANGE=n kills the tool
// just before the n-th change its install makes (counting from 1), as a
// SIGKILL would at that point.
class KillAtChange final : public AutoUpdaterModel::CountedFileOperations {
public:
    explicit KillAtChange(int n) : n_(n) {}

protected:
    void BeforeChange(int n, const char*) override
    {
        if (n == n_)
            std::raise(SIGKILL);
    }

private:
    int n_;
};

} // namespace
#endif

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    AutoUpdaterHelp::UpdaterToolSite site = AutoUpdaterHelp::UpdaterToolSite::ForThisTool();
#ifdef DOVRAKEL_TESTHOOKS
    const char* killAt = std::getenv("DOVRAKEL_TEST_KILL_AT_CHANGE");
    KillAtChange killing(killAt ? std::atoi(killAt) : 0);
    site.files = &killing;
#endif
    return AutoUpdaterHelp::UpdaterTool(site).Run(arguments);
}
