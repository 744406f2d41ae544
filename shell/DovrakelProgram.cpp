/*
 * Sets the locale, makes the start-up registrations and runs the shell, in that order; the
 * bootstrapper stays alive until Run has returned the exit code.
 */
#include "shell/DovrakelProgram.h"

#include "shell/DovrakelClass.h"
#include "shell/InterpretBootstrapper.h"

#include <clocale>
#include <locale>

namespace DovrakelProgram {

int Program::Main(const std::vector<std::string>& arguments)
{
    ConfigureCulture();
    Dovrakel::InterpretBootstrapper bootstrapper;
    Dovrakel::Execution::DovrakelClass shell;
    return shell.Run(arguments);
}

void Program::ConfigureCulture()
{
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

} // namespace DovrakelProgram
