#include "shell/DovrakelArgumentsParser.h"

#include "shell/PathParts.h"
#include "shell/ProgramFolder.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelArgumentsParser::DovrakelArgumentsParser(std::shared_ptr<Helpers::DovrakelFileLoader> fileLoader,
                                                 std::shared_ptr<Plinthos::ITextWriter> out)
    : fileLoader_(std::move(fileLoader)), out_(std::move(out))
{
}

VuskResult DovrakelArgumentsParser::Parse(const std::vector<std::string>& arguments, DovrakelExecutionContext& context)
{
    VuskResult result = ParseArguments(arguments, context);
    if (!result.IsSuccess)
        context.Update = false;
    return result;
}

VuskResult DovrakelArgumentsParser::ParseArguments(const std::vector<std::string>& arguments,
                                                   DovrakelExecutionContext& context)
{
    try {
        if (arguments.empty()) {
            out_->WriteLine("no argument");
            context.IsError = true;
            return VuskResult(false, "no argument");
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& word = arguments[i];
            bool recognised = true;
            if (i == 0) {
                std::optional<VuskResult> result;
                if (TryHandleFirstArgument(arguments, word, context, result))
                    return result.value_or(VuskResult(true));
            } else if (i == 1) {
                recognised = TryHandleInterpreterMode(word, context) || TryHandleOption(word, context);
            } else {
                recognised = TryHandleOption(word, context);
            }
            if (!recognised) {
                context.IsError = true;
                return VuskResult(false, "Invalid argument: " + word);
            }
        }
        return VuskResult(true);
    } catch (...) {
        context.IsError = true;
        return VuskResult(false, std::current_exception(), "Failed to parse arguments");
    }
}

bool DovrakelArgumentsParser::TryHandleFirstArgument(const std::vector<std::string>& arguments,
                                                     const std::string& word, DovrakelExecutionContext& context,
                                                     std::optional<VuskResult>& result)
{
    if (word == "-h" || word == "--help") {
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(false, "help requested");
        return true;
    }
    if (word == "-v" || word == "--version") {
        out_->WriteLine("Dovrakel version " + ProgramVersion());
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(true);
        return true;
    }
    if (word == "-m" || word == "--manual") {
        context.Manual = true;
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(true);
        return true;
    }
    if (word == "-u" || word == "--update") {
        context.Update = true;
        if (arguments.size() == 1) {
            result = VuskResult(true);
        } else if (arguments[1] == "--code") {
            context.Code = true;
            result = VuskResult(true);
        } else {
            out_->WriteLine("Errors in arguments");
            context.IsError = true;
            result = VuskResult(false, "Errors in arguments");
        }
        return true;
    }
    if (word == "-t" || word == "--test") {
        context.Mode = 'M';
        context.Results = true;
        context.Charts = true;
        context.Format = false;
        context.NoRewrite = false;
        context.Interpret = true;
        std::string path = JoinPath(JoinPath(context.DovrakelFolder, "Test"), "test.dvk");
        VuskResult r = fileLoader_->ValidateFilePath(path, context);
        if (!r.IsSuccess) {
            ReportArgumentError(r.MessageOrEmpty());
            result = r;
        } else if (EnsureOnlyOneArg(arguments, context, result)) {
            result = VuskResult(true);
        }
        return true;
    }
    VuskResult r = fileLoader_->ValidateFilePath(word, context);
    if (r.IsSuccess) {
        context.Interpret = true;
        result = VuskResult(true);
        return false;
    }
    ReportArgumentError(r.MessageOrEmpty());
    result = r;
    return true;
}

bool DovrakelArgumentsParser::TryHandleInterpreterMode(const std::string& word, DovrakelExecutionContext& context)
{
    if (word == "-I" || word == "--interpret")
        context.Mode = 'I';
    else if (word == "-S" || word == "--step")
        context.Mode = 'S';
    else if (word == "-W" || word == "--walk")
        context.Mode = 'W';
    else if (word == "-M" || word == "--marathon")
        context.Mode = 'M';
    else
        return false;
    return true;
}

bool DovrakelArgumentsParser::TryHandleOption(const std::string& word, DovrakelExecutionContext& context)
{
    if (word == "-r" || word == "--results") {
        context.Results = true;
    } else if (word == "-c" || word == "--charts") {
        context.Charts = true;
    } else if (word == "-f" || word == "--format") {
        context.Format = true;
    } else if (word == "-n" || word == "--norewrite") {
        context.NoRewrite = true;
    } else if (word == "-z" || word == "--all") {
        context.Results = true;
        context.Charts = true;
        context.Format = true;
        context.NoRewrite = false;
    } else if (word == "--code") {
        context.Code = true;
    } else {
        return false;
    }
    return true;
}

bool DovrakelArgumentsParser::EnsureOnlyOneArg(const std::vector<std::string>& arguments,
                                               DovrakelExecutionContext& context, std::optional<VuskResult>& result)
{
    if (arguments.size() == 1) {
        result = VuskResult(true);
        return true;
    }
    out_->WriteLine("Errors in arguments");
    context.IsError = true;
    result = VuskResult(false, "Errors in arguments");
    return false;
}

void DovrakelArgumentsParser::ReportArgumentError(const std::string& message)
{
    if (!message.empty())
        out_->WriteLine("Invalid argument:  " + message);
}

} // namespace Dovrakel::Execution
