#pragma once
// The engine the program shell drives: one instance for the whole process,
// owning the run state and every object built from the script. It runs one
// command at a time on a pool task: a script run in the modes 'I'
// (interpret), 'S' (step), 'W' (walk) and 'M' (marathon), which reads the
// text, builds and pre-calculates the variables and objects, calculates and
// refines the patterns, propagates the uncertainties and rewrites the script
// text; and the results command '0', which collects the report records after
// a run without errors. A command never throws to its caller: an exception
// inside it is queued and recorded as error 1.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataXYE.h"
#include "language/IPools.h"

namespace Dovrakel {

class Pools;
class Reader;
class Builder;
class Writer;
class Report;

// The chart curves of every experimental object, as five parallel lists (one
// element per object of the experimental list, in script order); the
// segments are the objects' own arrays, not copies.
struct InterpreterDatas {
    std::vector<const Objects::Data::Segments*> X, Y, Yc, Yb, Re;
};

class Interpreter {
public:
    // The run state takes its services from the shared container.
    Interpreter();
    // The given run state (tests hand in one over chosen services).
    explicit Interpreter(std::unique_ptr<Dovrakel::Pools> pools);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs one command ('I', 'S', 'W', 'M', or '0' for results) on a pool
    // task. Callers wait for it and never overlap commands.
    std::future<void> ExecuteTaskAsync(char command, std::optional<std::string> text);

    // Prepares a new run: everything of the previous script dropped, the work
    // folder stored, "Set new work" on the terminal.
    void SetWorkFolder(const std::string& folder, const std::string& name);
    // Drops everything built from the previous script.
    void ResetCommand();
    // Drops the results of the previous run (report records, writer text).
    void ClearDovrakelResults();
    // The chart curves of the experimental objects; empty lists without a build.
    InterpreterDatas GetDatas() const;
    // Queues an internal exception; the first one of a run records error 1
    // with `source`, the component that raised it, and a detail naming the
    // exception's type, that component and the exception's message.
    void includeException(std::exception_ptr exception, std::string_view source);

    // Where terminal lines go, and the program folder (run-state fields).
    void SetTerminalSink(TerminalSink sink);
    void SetProgramFolder(const std::string& folder);

    // True from the start of a command until its task has ended.
    bool Running() const { return running_.load(); }
    // The writer's text; nullopt when there is no writer or it holds none.
    std::optional<std::string> WriterText() const;
    // Number of errors in the run state.
    std::size_t ErrorCount() const;

    IPools& get_Pools() const;
    const std::string& get_WorkName() const { return WorkName; }
    const Writer* get_Writer() const { return writer_.get(); }
    const Builder* get_Builder() const { return builder_.get(); }
    const Report* get_Report() const { return report_.get(); }
    // Internal exceptions caught during commands, in order; none until the first.
    const std::optional<std::deque<std::exception_ptr>>& get_ExceptionQueue() const { return ExceptionQueue; }

    std::string WorkName;
    std::optional<std::deque<std::exception_ptr>> ExceptionQueue;
    std::int16_t TerminalLevel = 0;

private:
    void RunCommand(char command, const std::optional<std::string>& text);
    void RunCommandOnThreads(char command, const std::optional<std::string>& text);
    void ProcessFileDovrakel(char command, const std::optional<std::string>& text);
    void calculeResults();
    void TerminalWrite(std::int32_t level, const std::string& text);

    std::unique_ptr<Dovrakel::Pools> pools_;
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Builder> builder_;
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<Report> report_;
    std::atomic<bool> running_{false};
};

}  // namespace Dovrakel
