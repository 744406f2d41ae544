#pragma once
// The state of one interpreter run, shared by every script object, every
// expression node and every stage of the interpreter: the declared variables,
// the recorded errors, the terminal text, the problem lists of a refinement,
// the cancellation flags and token, the folders and the run flags.
//
// Errors are data: a recorded error makes IsCancel true, and every later step
// returns. While refining, errors that refinable variables explain are
// attached to those variables instead and cancel only the optimisation.
//
// Every collection has its own lock; readers get copies taken under it. The
// error count and the flags are atomics, so IsCancel is a few atomic reads.
//
// A thread with a journal open on the run (ReportJournal.h: an iteration of a
// parallel loop) records its reports there instead, and its reads of the
// errors, the problem variables and the cancellation see the run with them;
// the clearing and removing operations are made between loops and change the
// run itself.
// Lock order: the error-node lock, the problem-variables lock, the variables
// lock; the variables lock, a variable's own lock, the variables lock again.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/IPools.h"
#include "language/ReentrantSharedMutex.h"

namespace Dovrakel {

class Pools final : public IPools {
public:
    // A null service is taken from the shared service container; when that has
    // none either, construction fails with an ArgumentException naming the
    // parameter ("processTextServices", "dovrakelTextServices", "numberServices").
    Pools(std::shared_ptr<ProcessCodeBasic::IProcessTextServices> processTextServices,
          std::shared_ptr<Objects::IDovrakelTextServices> dovrakelTextServices,
          std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices);
    ~Pools() override;

    ProcessCodeBasic::IProcessTextServices* get_ProcessTextServices() const override;
    Objects::IDovrakelTextServices* get_DovrakelTextServices() const override;
    Plinthos::Numbers::INumberServices* get_NumberServices() const override;

    // ---- errors ----
    void ErrorsWrite(int32_t line, int32_t code, const std::string& source, const std::string& detail) override;
    std::vector<Error> ErrorsRead() const override;
    std::vector<Error> ErrorsReadList() const override;
    void ErrorsAppend(const Error& error) override;
    int32_t ErrorsCount() const override;
    void ErrorsClear() override;

    bool AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                      const std::string& detail, Node* node) override;
    bool AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                      const std::string& detail, const std::vector<Node*>* nodes, bool nested) override;

    // ---- script lines and terminal ----
    std::shared_ptr<const std::vector<int32_t>> get_Lines() const override;
    void set_Lines(std::vector<int32_t> lines) override;
    // With a sink: CR LF, level TABs and the text, reported as one line;
    // without: CR LF, 4 x level blanks and the text appended to TerminalText.
    void TerminalWrite(int32_t level, const std::string& text) override;
    void TerminalProgress(int32_t level, const std::string& text) override;
    std::string get_TerminalText() const override;
    std::uint64_t get_ReportCount() const override;
    void set_TerminalSink(TerminalSink sink) override;

    // ---- variables ----
    VariableTable VariablesRead() const override;
    Variable* VariablesRead(int32_t key) const override;
    Variable* FindVariable(int32_t key) const override;
    double VariablesValue(int32_t key, const CarrierToCalcule* data, const CarrierReflection* reflection,
                          const CarrierAlias* point) override;
    int32_t VariablesCount() const override;
    bool VariablesIsNull(int32_t key) const override;
    bool VariablesContainsKey(int32_t key) const override;
    std::optional<std::string> VariablesIdentifier(int32_t key) const override;
    bool VariablesTryAdd(std::shared_ptr<Variable> variable) override;
    void VariablesRemove(int32_t key) override;
    void VariablesClear() override;
    void VariablesProcessKeyList() override;
    Math::Nodes::KeySnapshot get_VariableKeys() const override;
    std::optional<int32_t> VariablesFindKey(std::string_view identifier) const override;
    bool VariablesIsDeclared(std::string_view identifier, size_t limit) const override;
    uint64_t get_NamesGeneration() const override;
    uint64_t get_DependenceGeneration() const override;
    void DeclarationsChanged(bool names) override;
    void CalculeAllVariables() override;
    void CalculeAllVariablesThatDependOf(int32_t key) override;

    // ---- problem variables ----
    std::vector<Variable*> VariablesProblemRead() const override;
    Variable* VariablesProblemRead(int32_t index) const override;
    int32_t VariablesProblemCount() const override;
    bool VariablesProblemAdd(int32_t key) override;
    void VariablesProblemRemove(const Variable* variable) override;
    void VariablesProblemRemove(int32_t index) override;
    void VariablesProblemClear() override;
    bool VariablesProblemContain(const Variable* variable) const override;
    bool VariablesProblemContain(int32_t key) const override;

    // ---- problems without variables ----
    std::optional<std::vector<NodeProblem>> NodesProblemWithoutVariablesRead() const override;
    void NodesProblemWithoutVariablesAdd(const std::vector<Node*>& nodes, const std::string& text,
                                         uint8_t direction) override;
    void NodesProblemWithoutVariablesClear() override;
    void ProcessNodeProblemsWhitoutVariables(const std::vector<Node*>& nodes, const std::string& what,
                                             const std::string& owner, uint8_t kind, double limit) override;

    // ---- the reports of parallel loops ----
    void PublishJournal(ReportJournal& journal) override;

    // ---- cancellation ----
    bool get_IsCancel() const override;
    bool CancelAsyncRead() const override;
    bool get_ReportInterruption() const override;
    void CancelAsyncWrite(bool cancel, bool report) override;
    CancellationToken get_Token() const override;
    void NewTokenSource() override;
    bool get_isCancelOptimiation() const override;
    void CancelOptimizationWrite(bool value) override;

    // ---- threads, folders, flags ----
    int32_t get_ThreadCount() const override;
    void CountThreadsWrite(int32_t n) override;
    std::string get_WorkFolder() const override;
    void set_WorkFolder(std::string folder) override;
    std::string get_ProgramFolder() const override;
    void set_ProgramFolder(std::string folder) override;
    std::string get_DovrakelFolder() const override;

    bool get_IsBuilding() const override;
    void set_IsBuilding(bool value) override;
    bool get_IsOptimizing() const override;
    void set_IsOptimizing(bool value) override;
    bool get_IsSearchingProblems() const override;
    void set_IsSearchingProblems(bool value) override;
    bool get_TerminalDetail() const override;
    void set_TerminalDetail(bool value) override;
    bool get_IsSimulating() const override;
    void set_IsSimulating(bool value) override;
    bool get_IsProfileInPeak() const override;
    void set_IsProfileInPeak(bool value) override;
    bool get_isCalculatingDerivative() const override;
    void set_isCalculatingDerivative(bool value) override;
    bool get_IsCalculationProfileInPeak() const override;

    void Clear() override;

private:
    // One entry of the variable table. Removed entries are reused by the next
    // key added, most recently freed first, so the table's order is the order
    // of adding except that a new key may take a removed key's place.
    struct Slot {
        int32_t key = 0;
        std::shared_ptr<Variable> variable;
        bool used = false;
    };

    // The named variables of the key snapshot, made for one names
    // generation: an entry per variable (the hash of its upper-cased name,
    // its snapshot position and key, and where its identifier lies in
    // `identifiers`), sorted by hash and then position, so that the entries
    // of one name lie together in snapshot order. Two allocations for the
    // whole table, a million names included.
    struct NameEntry {
        uint64_t hash;
        uint32_t position;
        int32_t key;
        uint32_t offset;
        uint32_t length;
    };
    struct NameIndex {
        uint64_t generation = 0;
        std::vector<NameEntry> entries;
        std::string identifiers;
        std::string_view Identifier(const NameEntry& entry) const;
        // The entries whose hash is that of `upper`, in snapshot order.
        std::pair<const NameEntry*, const NameEntry*> Named(std::string_view upper) const;
    };
    std::shared_ptr<const NameIndex> CurrentNameIndex() const;
    void NamesChanged();

    Variable* FindVariableLocked(int32_t key, bool& found) const;
    void RetireLocked(std::shared_ptr<Variable> variable);
    bool VariablesProblemContainsLocked(const Variable* variable) const;
    // In the journal open on the calling thread, when there is one: the error
    // goes there, the duplicate test reading the run's errors and the journal's.
    void AppendError(Error error, bool testDuplicate);
    // The journal open on the calling thread, with `again` recorded in it when
    // the report is not part of one recorded already; null when none is open.
    template <class Again>
    ReportJournal* Journaled(Again&& again);

    std::shared_ptr<ProcessCodeBasic::IProcessTextServices> processTextServices_;
    std::shared_ptr<Objects::IDovrakelTextServices> dovrakelTextServices_;
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;

    mutable std::shared_mutex errorsLock_;
    std::vector<Error> errors_;
    std::atomic<int32_t> errorsCount_{0};

    mutable std::mutex linesLock_;
    std::shared_ptr<const std::vector<int32_t>> lines_;

    mutable std::shared_mutex terminalLock_;
    std::string terminalText_;
    TerminalSink terminalSink_;

    mutable ReentrantSharedMutex variablesLock_;
    std::vector<Slot> slots_;
    std::vector<size_t> freeSlots_;
    std::unordered_map<int32_t, size_t> slotOfKey_;
    // Variables dropped from the table stay alive until the run state ends, so
    // expression trees and lists that still name them never dangle.
    std::vector<std::shared_ptr<Variable>> retired_;

    mutable std::mutex keysLock_;
    Math::Nodes::KeySnapshot variableKeys_;

    std::atomic<uint64_t> namesGeneration_{1};
    std::atomic<uint64_t> dependenceGeneration_{1};
    mutable std::mutex nameIndexLock_;  // taken alone, never with another lock
    mutable std::shared_ptr<const NameIndex> nameIndex_;

    mutable std::shared_mutex problemLock_;
    std::vector<Variable*> variablesProblem_;

    mutable std::shared_mutex nodeProblemsLock_;
    std::optional<std::vector<NodeProblem>> nodesProblem_;

    std::recursive_mutex errorNodeLock_;  // re-entrant: the report recurses

    mutable std::mutex asyncLock_;
    std::atomic<bool> cancelAsync_{false};
    std::atomic<bool> reportInterruption_{false};
    CancellationTokenSource tokenSource_;

    std::atomic<bool> cancelOptimization_{false};
    std::atomic<int32_t> threadCount_{0};

    mutable std::mutex foldersLock_;
    std::string workFolder_;
    std::string programFolder_;

    std::atomic<bool> isBuilding_{false};
    std::atomic<bool> isOptimizing_{false};
    // get_IsCancel reads one word: a bit per condition, each set and cleared
    // beside the error count or the flag it mirrors (the error bit under
    // errorsLock_, so it follows the count's last change).
    enum : uint32_t { HasErrorsBit = 1, OptimizingBit = 2, CancelOptimizationBit = 4, CancelAsyncBit = 8 };
    std::atomic<uint32_t> cancelState_{0};
    std::atomic<uint64_t> reportCount_{0};
    // A report recorded in a journal counts when it is published.
    void CountReport();
    // One line to the sink, or to TerminalText without one.
    void WriteTerminalLine(int32_t level, const std::string& text);
    void SetCancelBit(uint32_t bit, bool on);
    std::atomic<bool> isSearchingProblems_{false};
    std::atomic<bool> terminalDetail_{false};
    std::atomic<bool> isSimulating_{false};
    std::atomic<bool> isProfileInPeak_{false};
    std::atomic<bool> isCalculatingDerivative_{false};
};

}  // namespace Dovrakel
