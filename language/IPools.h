#pragma once
// The view of the run state that script objects and the interpreter hold:
// everything of the node view plus the terminal text, the variable table's
// writers, the problem lists of a refinement, the cancellation flags and
// token, the thread count, the folders and the run flags.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/CancellationToken.h"
#include "language/nodes/IPoolNode.h"

namespace Dovrakel::Objects {
class IDovrakelTextServices;
}

namespace Dovrakel {

class ReportJournal;

using Math::CarrierAlias;
using Math::CarrierReflection;
using Math::CarrierToCalcule;
using Math::Nodes::Node;
using Math::Nodes::Variable;

// A value problem that no refinable variable explains: the nodes to blame,
// the message and the direction (0 = increase, 1 = decrease, 2 = adjust).
struct NodeProblem {
    std::vector<Node*> Nodes;
    std::string Text;
    uint8_t Direction = 0;
};

// A copy of the variable table in the table's order; an entry may hold none.
using VariableTable = std::vector<std::pair<int32_t, Variable*>>;

// Where terminal lines go when set (the console).
using TerminalSink = std::function<void(const std::string&)>;

class IPools : public Math::Nodes::IPoolNode {
public:
    // Services given at construction.
    virtual Objects::IDovrakelTextServices* get_DovrakelTextServices() const = 0;
    virtual Plinthos::Numbers::INumberServices* get_NumberServices() const = 0;

    // Errors. ErrorsReadList answers a copy like ErrorsRead; ErrorsAppend adds
    // a record without the duplicate test (the data-file reader's records).
    virtual std::vector<Error> ErrorsReadList() const = 0;
    virtual void ErrorsAppend(const Error& error) = 0;
    virtual void ErrorsClear() = 0;

    // Line-end offsets of the script text.
    virtual std::shared_ptr<const std::vector<int32_t>> get_Lines() const = 0;
    virtual void set_Lines(std::vector<int32_t> lines) = 0;

    // Terminal text written while no sink is set, and the sink.
    virtual std::string get_TerminalText() const = 0;
    // A progress line, written as TerminalWrite writes one, but no report of the run: the
    // report count (which decides what a pass may keep) does not move, and no journal holds it.
    virtual void TerminalProgress(int32_t level, const std::string& text) = 0;
    virtual void set_TerminalSink(TerminalSink sink) = 0;

    // Grows with every report made to the run: a terminal line, an error, a
    // node error, a problem variable or node problem, a cancelled
    // optimisation. The same before and after a calculation that reported nothing.
    virtual std::uint64_t get_ReportCount() const = 0;

    // Variable table.
    using IPoolNode::VariablesRead;
    virtual VariableTable VariablesRead() const = 0;
    virtual bool VariablesTryAdd(std::shared_ptr<Variable> variable) = 0;
    virtual void VariablesRemove(int32_t key) = 0;
    virtual void VariablesClear() = 0;
    virtual void VariablesProcessKeyList() = 0;
    virtual void CalculeAllVariables() = 0;
    virtual void CalculeAllVariablesThatDependOf(int32_t key) = 0;

    // Refinable variables blamed during the current refinement.
    virtual std::vector<Variable*> VariablesProblemRead() const = 0;
    virtual Variable* VariablesProblemRead(int32_t index) const = 0;
    virtual int32_t VariablesProblemCount() const = 0;
    virtual bool VariablesProblemAdd(int32_t key) = 0;
    virtual void VariablesProblemRemove(const Variable* variable) = 0;
    virtual void VariablesProblemRemove(int32_t index) = 0;
    virtual void VariablesProblemClear() = 0;
    virtual bool VariablesProblemContain(const Variable* variable) const = 0;
    virtual bool VariablesProblemContain(int32_t key) const = 0;

    // Value problems without refinable variables; none until the first entry.
    virtual std::optional<std::vector<NodeProblem>> NodesProblemWithoutVariablesRead() const = 0;
    virtual void NodesProblemWithoutVariablesAdd(const std::vector<Node*>& nodes, const std::string& text,
                                                 uint8_t direction) = 0;
    virtual void NodesProblemWithoutVariablesClear() = 0;
    virtual void ProcessNodeProblemsWhitoutVariables(const std::vector<Node*>& nodes, const std::string& what,
                                                     const std::string& owner, uint8_t kind, double limit) = 0;

    // The reports a parallel loop kept for one iteration (ReportJournal.h),
    // made again on this run in the order they were made, and the journal
    // emptied. A thread that has a journal open on this run records them there.
    virtual void PublishJournal(ReportJournal& journal) = 0;

    // Cancellation.
    virtual bool CancelAsyncRead() const = 0;
    virtual bool get_ReportInterruption() const = 0;
    virtual void CancelAsyncWrite(bool cancel, bool report) = 0;
    virtual CancellationToken get_Token() const = 0;
    virtual void NewTokenSource() = 0;
    virtual bool get_isCancelOptimiation() const = 0;
    virtual void CancelOptimizationWrite(bool value) = 0;

    // Threads and folders.
    virtual int32_t get_ThreadCount() const = 0;
    virtual void CountThreadsWrite(int32_t n) = 0;
    virtual std::string get_WorkFolder() const = 0;
    virtual void set_WorkFolder(std::string folder) = 0;
    virtual std::string get_ProgramFolder() const = 0;
    virtual void set_ProgramFolder(std::string folder) = 0;
    virtual std::string get_DovrakelFolder() const = 0;

    // Run flags.
    virtual void set_IsBuilding(bool value) = 0;
    virtual bool get_IsOptimizing() const = 0;
    virtual void set_IsOptimizing(bool value) = 0;
    virtual bool get_IsSearchingProblems() const = 0;
    virtual void set_IsSearchingProblems(bool value) = 0;
    virtual bool get_TerminalDetail() const = 0;
    virtual void set_TerminalDetail(bool value) = 0;
    virtual bool get_IsSimulating() const = 0;
    virtual void set_IsSimulating(bool value) = 0;
    virtual bool get_IsProfileInPeak() const = 0;
    virtual void set_IsProfileInPeak(bool value) = 0;
    virtual bool get_isCalculatingDerivative() const = 0;
    virtual void set_isCalculatingDerivative(bool value) = 0;
    virtual bool get_IsCalculationProfileInPeak() const = 0;

    virtual void Clear() = 0;
};

}  // namespace Dovrakel
