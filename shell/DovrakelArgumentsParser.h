#pragma once
// Reads the command line once into the run context: a script with its mode
// and options, or one of the single commands help, version, manual, update
// and test. Every comparison is exact (ordinal, case-sensitive).

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "shell/DovrakelExecutionContext.h"
#include "shell/DovrakelFileLoader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dovrakel::Execution {

class DovrakelArgumentsParser
{
public:
    DovrakelArgumentsParser(std::shared_ptr<Helpers::DovrakelFileLoader> fileLoader,
                            std::shared_ptr<Plinthos::ITextWriter> out);

    // On any failure the Update flag is cleared: a failed parse starts no command.
    Plinthos::VuskResult Parse(const std::vector<std::string>& arguments, DovrakelExecutionContext& context);

    // True when `result` is final and parsing ends.
    bool TryHandleFirstArgument(const std::vector<std::string>& arguments, const std::string& word,
                                DovrakelExecutionContext& context, std::optional<Plinthos::VuskResult>& result);
    static bool TryHandleInterpreterMode(const std::string& word, DovrakelExecutionContext& context);
    static bool TryHandleOption(const std::string& word, DovrakelExecutionContext& context);
    bool EnsureOnlyOneArg(const std::vector<std::string>& arguments, DovrakelExecutionContext& context,
                          std::optional<Plinthos::VuskResult>& result);
    void ReportArgumentError(const std::string& message);

private:
    Plinthos::VuskResult ParseArguments(const std::vector<std::string>& arguments, DovrakelExecutionContext& context);

    std::shared_ptr<Helpers::DovrakelFileLoader> fileLoader_;
    std::shared_ptr<Plinthos::ITextWriter> out_;
};

} // namespace Dovrakel::Execution
