#pragma once
// The usage text printed whenever the command line cannot be used.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"

#include <memory>
#include <string>

namespace Dovrakel::Execution {

class DovrakelHelpWriter
{
public:
    explicit DovrakelHelpWriter(std::shared_ptr<Plinthos::ITextWriter> out);
    // Prints the help text as one line.
    Plinthos::VuskResult WriteHelp();
    // The 18 lines of the help text joined with CR LF (none after the last).
    static std::string BuildHelpText();

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution
