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
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dovrakel::Execution {

// One word of the command line in its two forms; a word without a short
// form has an empty Short.
struct CommandLineWord
{
    std::string_view Short;
    std::string_view Long;

    bool Matches(std::string_view word) const { return (!Short.empty() && word == Short) || word == Long; }
};

// The single commands, allowed only as the first argument.
enum class CommandKind { Help, Version, Manual, Update, Test };

struct CommandWord
{
    CommandLineWord Word;
    CommandKind Kind;
};

// The interpreter modes, allowed only as the second argument after a script.
struct ModeWord
{
    CommandLineWord Word;
    char Mode;
};

// The options, allowed from the second argument on; each only sets or
// clears flags, so the last of two words touching one flag wins.
struct OptionWord
{
    CommandLineWord Word;
    void (*Apply)(DovrakelExecutionContext&);
};

class DovrakelArgumentsParser
{
public:
    // The words the parser knows, in the order the manual lists them.
    static std::span<const CommandWord> Commands();
    static std::span<const ModeWord> Modes();
    static std::span<const OptionWord> Options();

    DovrakelArgumentsParser(std::shared_ptr<Helpers::DovrakelFileLoader> fileLoader,
                            std::shared_ptr<Plinthos::ITextWriter> out);

    // On any failure the Update flag is cleared: a failed parse starts no
    // command. A refused command line raises the exit status to 2; the test
    // command without its test script has failed as a command (1).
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
