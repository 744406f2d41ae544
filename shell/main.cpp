// The dovrakel executable: one command per invocation.

#include "shell/DovrakelProgram.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    DovrakelProgram::Program::Main(arguments);
    return 0;
}
