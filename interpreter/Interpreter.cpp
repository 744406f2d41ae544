#include "interpreter/Interpreter.h"

namespace Dovrakel {

std::future<void> Interpreter::ExecuteTaskAsync(char command, std::optional<std::string> text)
{
    running_ = true;
    return std::async(std::launch::async, [this, command, text = std::move(text)] {
        if (command == 'I' || command == 'S' || command == 'W' || command == 'M') {
            std::lock_guard guard(lock_);
            writerText_ = text;
        }
        running_ = false;
    });
}

void Interpreter::SetWorkFolder(const std::string& folder, const std::string& name)
{
    {
        std::lock_guard guard(lock_);
        writerText_.reset();
    }
    workFolder_ = folder;
    workName_ = name;
    TerminalWrite(0, "Set new work \"" + workName_ + "\"");
}

void Interpreter::SetTerminalSink(TerminalSink sink)
{
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void Interpreter::SetProgramFolder(const std::string& folder)
{
    programFolder_ = folder;
}

std::optional<std::string> Interpreter::WriterText() const
{
    std::lock_guard guard(lock_);
    return writerText_;
}

void Interpreter::TerminalWrite(int level, const std::string& text)
{
    std::lock_guard guard(lock_);
    if (sink_)
        sink_("\r\n" + std::string(static_cast<std::size_t>(level), '\t') + text);
}

} // namespace Dovrakel
