#pragma once
// Opens "Dovrakel manual.pdf" of the program folder in the desktop's viewer.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>
#include <string>
#include <vector>

namespace Dovrakel::Execution::Helpers {

// What to start: a program found on PATH, its arguments (one element each,
// never a shell command line) and its working directory.
struct ProcessStartInfo
{
    std::string FileName;
    std::vector<std::string> Arguments;
    std::string WorkingDirectory;
};

class DovrakelManualOpener
{
public:
    explicit DovrakelManualOpener(std::shared_ptr<Plinthos::ITextWriter> out);

    Plinthos::VuskResult OpenManual(DovrakelExecutionContext& context);
    // xdg-open with the manual's absolute path, run in the program folder.
    ProcessStartInfo BuildStartInfo(const DovrakelExecutionContext& context, const std::string& folder) const;

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution::Helpers
