#pragma once
// The process entry: culture set-up, start-up registrations, one shell run.

#include <string>
#include <vector>

namespace DovrakelProgram {

class Program
{
public:
    Program() = delete;
    // The process's exit code.
    static int Main(const std::vector<std::string>& arguments);
    // Every number text of the program is culture-invariant: the classic "C"
    // locale is made the global locale, the default of every later stream.
    static void ConfigureCulture();
};

} // namespace DovrakelProgram
