// The updater tool "RazaDavaverOdodevu": replaces the program's folder once
// the program has ended.

#include "update/UpdaterTool.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return AutoUpdaterHelp::UpdaterTool(AutoUpdaterHelp::UpdaterToolSite::ForThisTool()).Run(arguments);
}
