#pragma once
// End-to-end driver: runs the built dovrakel executable in a fresh temporary
// folder with an argument vector and collects its terminal text, exit code
// and the run-flag events of its program folder.
//
// Layout of one run:  <root>/work     current directory of the process
//                     <root>/program  program folder: a copy of the executable
//                     <root>/stdout, <root>/stderr

#include "support/TempFolder.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace E2e {

struct RunResult
{
    std::string out;
    std::string err;
    int exitCode = -1;
    std::vector<std::string> programFolderEvents; // "+name" created, "-name" deleted, in order
};

class DovrakelRun
{
public:
    DovrakelRun();

    std::string WorkFolder() const { return root_ / "work"; }
    std::string ProgramFolder() const { return root_ / "program"; } // without the trailing "/"
    std::string Root() const { return root_.Path().string(); }

    std::string WriteWorkFile(const std::string& name, const std::string& bytes) const;
    std::string WriteProgramFile(const std::string& name, const std::string& bytes) const;
    std::string WriteRootFile(const std::string& name, const std::string& bytes) const;

    // Runs "dovrakel <arguments>" in the work folder; PATH is replaced when given.
    RunResult Run(const std::vector<std::string>& arguments, const std::optional<std::string>& path = {}) const;

private:
    TestSupport::TempFolder root_;
};

} // namespace E2e
