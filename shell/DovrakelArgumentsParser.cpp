#include "shell/DovrakelArgumentsParser.h"

#include "foundation/PathParts.h"
#include "foundation/ProgramFolder.h"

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
    if (!result.IsSuccess) {
        context.Update = false;
        // Every refusal sets IsError, the help request does not; a test
        // command whose script is missing has already said that it failed.
        if (context.IsError && context.ExitCode == 0)
            context.RaiseExitCode(DovrakelExecutionContext::ExitRefused);
    }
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

namespace {

const CommandWord CommandTable[] = {
    {{"-h", "--help"}, CommandKind::Help},     {{"-v", "--version"}, CommandKind::Version},
    {{"-m", "--manual"}, CommandKind::Manual}, {{"-u", "--update"}, CommandKind::Update},
    {{"-t", "--test"}, CommandKind::Test},
};

const ModeWord ModeTable[] = {
    {{"-I", "--interpret"}, 'I'},
    {{"-S", "--step"}, 'S'},
    {{"-W", "--walk"}, 'W'},
    {{"-M", "--marathon"}, 'M'},
};

const OptionWord OptionTable[] = {
    {{"-r", "--results"}, [](DovrakelExecutionContext& c) { c.Results = true; }},
    {{"-c", "--charts"}, [](DovrakelExecutionContext& c) { c.Charts = true; }},
    {{"-f", "--format"}, [](DovrakelExecutionContext& c) { c.Format = true; }},
    {{"-n", "--norewrite"}, [](DovrakelExecutionContext& c) { c.NoRewrite = true; }},
    {{"-z", "--all"},
     [](DovrakelExecutionContext& c) {
         c.Results = true;
         c.Charts = true;
         c.Format = true;
         c.NoRewrite = false;
     }},
    {{"", "--code"}, [](DovrakelExecutionContext& c) { c.Code = true; }},
};

template <class Row>
const Row* FindWord(std::span<const Row> table, std::string_view word)
{
    for (const Row& row : table)
        if (row.Word.Matches(word)) return &row;
    return nullptr;
}

} // namespace

std::span<const CommandWord> DovrakelArgumentsParser::Commands() { return CommandTable; }
std::span<const ModeWord> DovrakelArgumentsParser::Modes() { return ModeTable; }
std::span<const OptionWord> DovrakelArgumentsParser::Options() { return OptionTable; }

bool DovrakelArgumentsParser::TryHandleFirstArgument(const std::vector<std::string>& arguments,
                                                     const std::string& word, DovrakelExecutionContext& context,
                                                     std::optional<VuskResult>& result)
{
    const CommandWord* command = FindWord(Commands(), word);
    if (command == nullptr) {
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
    switch (command->Kind) {
    case CommandKind::Help:
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(false, "help requested");
        break;
    case CommandKind::Version:
        out_->WriteLine("Dovrakel version " + Plinthos::ProgramVersion());
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(true);
        break;
    case CommandKind::Manual:
        context.Manual = true;
        if (EnsureOnlyOneArg(arguments, context, result))
            result = VuskResult(true);
        break;
    case CommandKind::Update:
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
        break;
    case CommandKind::Test: {
        context.Mode = 'M';
        context.Results = true;
        context.Charts = true;
        context.Format = false;
        context.NoRewrite = false;
        context.Interpret = true;
        std::string path = Plinthos::JoinPath(Plinthos::JoinPath(context.DovrakelFolder, "Test"), "test.dvk");
        VuskResult r = fileLoader_->ValidateFilePath(path, context);
        if (!r.IsSuccess) {
            // The command line was right: the program folder lacks its test script.
            context.RaiseExitCode(DovrakelExecutionContext::ExitFailed);
            ReportArgumentError(r.MessageOrEmpty());
            result = r;
        } else if (EnsureOnlyOneArg(arguments, context, result)) {
            result = VuskResult(true);
        }
        break;
    }
    }
    return true;
}

bool DovrakelArgumentsParser::TryHandleInterpreterMode(const std::string& word, DovrakelExecutionContext& context)
{
    const ModeWord* mode = FindWord(Modes(), word);
    if (mode == nullptr) return false;
    context.Mode = mode->Mode;
    return true;
}

bool DovrakelArgumentsParser::TryHandleOption(const std::string& word, DovrakelExecutionContext& context)
{
    const OptionWord* option = FindWord(Options(), word);
    if (option == nullptr) return false;
    option->Apply(context);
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
