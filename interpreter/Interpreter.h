#pragma once
// SEAM: the interpreter as far as the program shell drives it, until the
// interpreter proper lands. It accepts one command at a time on a pool task;
// a script run does no reading, building or calculation: it hands the text it
// was given to its writer unchanged, so the shell's rewrite and post-run
// steps run on a real text. Terminal lines go to the sink the shell connects
// (the run state's terminal sink in the full interpreter): CR LF, one TAB per
// level, then the text.

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace Dovrakel {

class Interpreter
{
public:
    using TerminalSink = std::function<void(const std::string&)>;

    Interpreter() = default;

    // Runs one command ('I', 'S', 'W', 'M', or '0' for results) on a pool task.
    std::future<void> ExecuteTaskAsync(char command, std::optional<std::string> text);

    // Prepares a new run for the script `name` in `folder`.
    void SetWorkFolder(const std::string& folder, const std::string& name);

    // Where terminal lines go, and the program folder (run-state fields).
    void SetTerminalSink(TerminalSink sink);
    void SetProgramFolder(const std::string& folder);

    // True from the start of a command until its task has ended.
    bool Running() const { return running_.load(); }

    // The writer's text after a run that reached the rewrite; nullopt when
    // there is no writer (no run yet) or it holds no text.
    std::optional<std::string> WriterText() const;

    // Number of errors the last command recorded.
    std::size_t ErrorCount() const { return 0; }

    const std::string& WorkFolder() const { return workFolder_; }
    const std::string& WorkName() const { return workName_; }
    const std::string& ProgramFolder() const { return programFolder_; }

private:
    void TerminalWrite(int level, const std::string& text);

    std::atomic<bool> running_ = false;
    std::string workFolder_, workName_, programFolder_;
    mutable std::mutex lock_;
    TerminalSink sink_;
    std::optional<std::string> writerText_;
};

} // namespace Dovrakel
