// The dovrakel executable: one command per invocation.

#include "shell/DovrakelProgram.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return DovrakelProgram::Program::Main(arguments);
}
