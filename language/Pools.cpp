/*
 * Holds the shared state of one run: errors, terminal text, the variable table with its name
 * index, the problem lists and the cancel flags. A thread with a report journal keeps its reports
 * there as calls to replay, sees its errors and problem variables merged with those of the run,
 * and hands them over through PublishJournal. Without a journal, reports go straight into the run.
 * An error also sets a bit in one cancel word, which get_IsCancel tests in a single read.
 * Variables are handed out as raw pointers, and removed ones are kept so that those pointers stay
 * valid.
 */
#include "language/Pools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "foundation/Blanks.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "language/ErrorMethods.h"
#include "language/IDovrakelTextServices.h"
#include "language/ReportJournal.h"
#include "language/nodes/ThreadDisplacement.h"
#include "language/nodes/Variable.h"

namespace Dovrakel {

namespace {

using Basic::ErrorMethods;
using Math::Nodes::ThreadDisplacement;
using Plinthos::IsBlank;

std::string GetErrorDescription(int32_t code) { return ErrorMethods::GetErrorDescription(code); }

// An argument that is given wins; otherwise the service registered in the container is used. With
// neither, the constructor fails with an exception that names the parameter, so a run does not
// exist without its three services.
template <class S>
std::shared_ptr<S> GivenOrRegistered(std::shared_ptr<S> given, const char* parameter)
{
    if (given) return given;
    auto registered = Plinthos::DependencyInjection::Locator::Container().Resolve<S>();
    if (!registered)
        throw Plinthos::DependencyInjection::ArgumentException(
            std::string("Value cannot be null. (Parameter '") + parameter + "')", parameter);
    return registered;
}

std::string IntText(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and ec is not tested.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::vector<Node*> AsNodes(const Math::Nodes::VariableList& variables)
{
    return std::vector<Node*>(variables.begin(), variables.end());
}

bool HasDependences(const Node* node)
{
    return node->VariablesDependet && !node->VariablesDependet->empty();
}

// The condition, its text, the verb and the direction of a node-problem kind.
struct ProblemKind {
    uint8_t kind;
    double limit;
    std::string condition;
    std::string verb;
    // 0 goes with increasing, 1 with decreasing and 2 with adjusting, the case in which neither
    // side is preferred.
    uint8_t direction;

    ProblemKind(uint8_t k, double l) : kind(k), limit(l)
    {
        switch (kind) {
        case 1: condition = "negative", verb = "increasing", direction = 0; break;
        case 2:
            // A NaN limit would fail both sign tests below and be taken for limit 0, so it is
            // refused.
            if (std::isnan(limit)) throw std::invalid_argument("The limit of a NaN problem is NaN");
            condition = "NaN";
            if (limit < 0) verb = "increasing", direction = 0;
            else if (limit > 0) verb = "decreasing", direction = 1;
            else verb = "adjusting", direction = 2;
            break;
        case 3: condition = "negative or zero", verb = "increasing", direction = 0; break;
        case 4: condition = "less than " + Plinthos::Numbers::Format(limit, "G3"), verb = "increasing", direction = 0; break;
        case 5: condition = "greater than " + Plinthos::Numbers::Format(limit, "G3"), verb = "decreasing", direction = 1; break;
        default: throw std::invalid_argument("Unknown node problem kind " + IntText(kind));
        }
    }

    bool Meets(double v) const
    {
        switch (kind) {
        // The sign of the limit picks a side that counts as well as NaN: with limit -1, NaN and
        // -0.5 meet the problem and 0.5 does not; with limit 0 only NaN does.
        case 2: return std::isnan(v) || (limit < 0 && v < 0) || (limit > 0 && v > 0);
        case 5: return v > 0;
        default: return v < 0;  // kinds 1, 3 and 4
        }
    }
};

std::string ProgramBaseFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable. /opt/app/run gives "/opt/app/", while an
    // executable in the root gives "/", which already ends in a slash and gets no second one. If
    // the link cannot be read, the current directory is used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path().string() + "/";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// The line list and the key list start as empty lists, not as null pointers, so readers such as
// CalculeAllVariables can use a snapshot before anything was published.
Pools::Pools(std::shared_ptr<ProcessCodeBasic::IProcessTextServices> processTextServices,
             std::shared_ptr<Objects::IDovrakelTextServices> dovrakelTextServices,
             std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices)
    : processTextServices_(GivenOrRegistered(std::move(processTextServices), "processTextServices")),
      dovrakelTextServices_(GivenOrRegistered(std::move(dovrakelTextServices), "dovrakelTextServices")),
      numberServices_(GivenOrRegistered(std::move(numberServices), "numberServices")),
      lines_(std::make_shared<const std::vector<int32_t>>()),
      variableKeys_(std::make_shared<const std::vector<int32_t>>())
{
}

Pools::~Pools() = default;

ProcessCodeBasic::IProcessTextServices* Pools::get_ProcessTextServices() const { return processTextServices_.get(); }
Objects::IDovrakelTextServices* Pools::get_DovrakelTextServices() const { return dovrakelTextServices_.get(); }
Plinthos::Numbers::INumberServices* Pools::get_NumberServices() const { return numberServices_.get(); }

// ---------------------------------------------------------------- journals

template <class Again>
ReportJournal* Pools::Journaled(Again&& again)
{
    // Only a call made at depth 0 is recorded. A report made inside another one comes back when
    // the outer call is replayed, so recording both would report it twice. The result is null when
    // the calling thread has no journal for this run, and callers use that to choose between the
    // journal and the run's own lists.
    ReportJournal* journal = ReportJournal::Of(this);
    if (journal != nullptr && journal->depth_ == 0) journal->calls_.emplace_back(std::forward<Again>(again));
    return journal;
}

void Pools::CountReport()
{
    // A journaled report is counted when it is replayed, not when it is recorded. Nested reports
    // count too: outside an optimization one AddErrorNode adds 1 itself and 1 more through
    // ErrorsWrite, so the number shows that something was reported, not how many messages there
    // are.
    if (ReportJournal::Of(this) == nullptr) reportCount_.fetch_add(1, std::memory_order_acq_rel);
}

void Pools::PublishJournal(ReportJournal& journal)
{
    // The calls are taken out and the journal is emptied before the replay, so the provisional
    // errors and problem variables no longer show beside the ones the replay records, and the loop
    // runs over a list that no call can change. The replay keeps the order in which the reports
    // were made.
    std::vector<std::function<void(IPools&)>> calls = std::move(journal.calls_);
    journal = ReportJournal();
    for (const auto& call : calls) call(*this);
}

// ---------------------------------------------------------------- errors

void Pools::AppendError(Error error, bool testDuplicate)
{
    // With a journal the run's list is only read, hence the shared lock. The error goes into the
    // journal's own list, where this thread's ErrorsRead and ErrorsCount already see it.
    if (ReportJournal* journal = ReportJournal::Of(this)) {
        std::shared_lock lock(errorsLock_);
        if (testDuplicate) {
            for (const Error& recorded : errors_)
                if (recorded.IsSameError(error)) return;
            for (const Error& recorded : journal->errors_)
                if (recorded.IsSameError(error)) return;
        }
        journal->errors_.push_back(std::move(error));
        ReportJournal::SetView(ReportJournal::ViewError, 0);
        return;
    }
    CountReport();
    std::unique_lock lock(errorsLock_);
    if (testDuplicate)
        for (const Error& recorded : errors_)
            if (recorded.IsSameError(error)) return;
    errors_.push_back(std::move(error));
    // List, count and cancel bit change under one lock, here and in ErrorsClear, so an append and
    // a clear at the same time cannot leave the bit set over an empty list or cleared over a
    // filled one.
    errorsCount_.store(static_cast<int32_t>(errors_.size()), std::memory_order_release);
    SetCancelBit(HasErrorsBit, true);
}

// A thread that computes a derivative row in isolation (ThreadDisplacement)
// reports nothing: its report only marks the row failed, and the row is then
// computed again the sequential way, which reports as usual.
void Pools::ErrorsWrite(int32_t line, int32_t code, const std::string& source, const std::string& detail)
{
    if (ThreadDisplacement::Suppress()) return;
    Journaled([=](IPools& run) { run.ErrorsWrite(line, code, source, detail); });
    AppendError(Error{GetErrorDescription(code), source, detail, line, code}, true);
}

std::vector<Error> Pools::ErrorsRead() const
{
    std::shared_lock lock(errorsLock_);
    std::vector<Error> errors = errors_;
    if (const ReportJournal* journal = ReportJournal::Of(this))
        errors.insert(errors.end(), journal->errors_.begin(), journal->errors_.end());
    return errors;
}

std::vector<Error> Pools::ErrorsReadList() const { return ErrorsRead(); }

// Unlike ErrorsWrite, this keeps repeats and is not silenced by ThreadDisplacement.
void Pools::ErrorsAppend(const Error& error)
{
    Journaled([error](IPools& run) { run.ErrorsAppend(error); });
    AppendError(error, false);
}

int32_t Pools::ErrorsCount() const
{
    const int32_t count = errorsCount_.load(std::memory_order_acquire);
    const ReportJournal* journal = ReportJournal::Of(this);
    return journal == nullptr ? count : count + static_cast<int32_t>(journal->errors_.size());
}

void Pools::ErrorsClear()
{
    std::unique_lock lock(errorsLock_);
    errors_.clear();
    errorsCount_.store(0, std::memory_order_release);
    SetCancelBit(HasErrorsBit, false);
}

// Outside an optimization the report is a plain error. During one, the blame goes to fit variables
// instead: a fit variable joins the problem list itself, another variable passes the report to its
// fit dependences, and another node passes it to the variables it depends on. The result is true
// only if some variable was newly listed, so a repeat on the same variable gives false.
bool Pools::AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                         const std::string& detail, Node* node)
{
    if (node == nullptr || ThreadDisplacement::Suppress()) return false;
    ReportJournal* journal = Journaled(
        [=](IPools& run) { run.AddErrorNode(level, line, code, source, detail, node); });
    const ReportJournal::Busy busy(journal);
    CountReport();
    if (!get_IsOptimizing()) {
        // The duplicate test is ErrorsWrite's: line, code, source and detail.
        ErrorsWrite(line, code, source, detail);
        return false;
    }
    bool result = false;
    {
        // The reports below come back into this method on the same thread while the lock is held,
        // so it has to be a recursive mutex.
        std::lock_guard lock(errorNodeLock_);
        auto* variable = dynamic_cast<Variable*>(node);
        if (variable == nullptr) {
            if (HasDependences(node)) {
                const auto nodes = AsNodes(*node->VariablesDependet);
                result = AddErrorNode(level, line, code, source, detail, &nodes, false);
            }
        } else if (variable->get_IsFit()) {
            if (VariablesProblemAdd(variable->Key)) {
                // A journal's report charges the variable when it is published.
                if (journal == nullptr) {
                    Error error{GetErrorDescription(code), source, detail, line, code};
                    // The lock order is problemLock_, then the table lock inside VariablesRead,
                    // the same as in VariablesProblemAdd.
                    std::unique_lock problemLock(problemLock_);
                    VariablesRead(variable->Key)->Error = std::make_unique<Error>(std::move(error));
                }
                result = true;
            }
        } else {
            for (Variable* w : variable->GetVariablesFitDependence())
                if (AddErrorNode(level, line, code, source, detail, w)) result = true;
        }
    }
    // The optimization is cancelled even if no variable was found to blame, unless the run is
    // searching for problems and has to go on past them.
    if (!get_IsSearchingProblems()) CancelOptimizationWrite(true);
    return result;
}

bool Pools::AddErrorNode(int32_t level, int32_t line, int32_t code, const std::string& source,
                         const std::string& detail, const std::vector<Node*>* nodes, bool nested)
{
    if (nodes == nullptr || ThreadDisplacement::Suppress()) return false;
    // The pointer may lead to a list that lives only during this call, as the one built in the
    // other overload does, so the recorded call keeps its own copy of the list and passes the
    // address of that. The nodes themselves are not copied and must still exist at the replay.
    const ReportJournal::Busy busy(Journaled([=, nodes = *nodes](IPools& run) {
        run.AddErrorNode(level, line, code, source, detail, &nodes, nested);
    }));
    CountReport();
    if (!get_IsOptimizing()) {
        ErrorsWrite(line, code, source, detail);
        return false;
    }
    bool found = false;
    for (Node* node : *nodes) {
        if (node == nullptr) continue;
        if (auto* variable = dynamic_cast<Variable*>(node)) {
            // A variable that can be refined itself is charged directly; any other hands the blame
            // down to its fit dependences. Calls that go down a level pass nested as true, so they
            // do not write the closing line below. The |= makes the call even when found is
            // already true, so later nodes are reported too.
            if (!variable->Child && variable->Refine) {
                found |= AddErrorNode(level, line, code, source, detail, node);
            } else {
                const auto fit = AsNodes(variable->GetVariablesFitDependence());
                found |= AddErrorNode(level, line, code, source, detail, &fit, true);
            }
        } else if (HasDependences(node)) {
            const auto dependences = AsNodes(*node->VariablesDependet);
            found |= AddErrorNode(level, line, code, source, detail, &dependences, true);
        }
    }
    // The count is tested as well because found is also false when the variable behind the error
    // was already listed; the line would then be untrue.
    if (!found && !nested && VariablesProblemCount() == 0)
        TerminalWrite(level, "No variable directly associated with the error: " + GetErrorDescription(code) + ". " +
                                 detail + ". Line " + IntText(line) + ".");
    return found;
}

// ---------------------------------------------------------------- lines and terminal

std::shared_ptr<const std::vector<int32_t>> Pools::get_Lines() const
{
    // Readers share a const list and set_Lines puts a new one in its place, so a list in use stays
    // whole until its last reader lets go.
    std::lock_guard lock(linesLock_);
    return lines_;
}

void Pools::set_Lines(std::vector<int32_t> lines)
{
    auto published = std::make_shared<const std::vector<int32_t>>(std::move(lines));
    std::lock_guard lock(linesLock_);
    lines_ = std::move(published);
}

void Pools::TerminalWrite(int32_t level, const std::string& text)
{
    if (ThreadDisplacement::Suppress()) return;
    // A line of a journal is written when it is published.
    if (Journaled([=](IPools& run) { run.TerminalWrite(level, text); }) != nullptr) return;
    CountReport();
    WriteTerminalLine(level, text);
}

// Progress goes straight to the terminal: it is not journaled, not counted and not held back by
// ThreadDisplacement.
void Pools::TerminalProgress(int32_t level, const std::string& text) { WriteTerminalLine(level, text); }

void Pools::WriteTerminalLine(int32_t level, const std::string& text)
{
    // A negative level counts as 0. At level 2 a sink gets the line break, two tabs and the text,
    // while the kept text gets the line break, eight spaces and the text. With a sink set, nothing
    // is added to the kept text.
    const size_t indent = level > 0 ? static_cast<size_t>(level) : 0;
    std::unique_lock lock(terminalLock_);
    if (terminalSink_) {
        std::string line;
        line.reserve(2 + indent + text.size());
        line.append("\r\n").append(indent, '\t').append(text);
        // The sink runs under terminalLock_, which keeps lines from several threads apart, so it
        // must not itself write to this terminal or read its text.
        terminalSink_(line);
        return;
    }
    terminalText_.append("\r\n").append(4 * indent, ' ').append(text);
}

std::uint64_t Pools::get_ReportCount() const { return reportCount_.load(std::memory_order_acquire); }

std::string Pools::get_TerminalText() const
{
    std::shared_lock lock(terminalLock_);
    return terminalText_;
}

void Pools::set_TerminalSink(TerminalSink sink)
{
    std::unique_lock lock(terminalLock_);
    terminalSink_ = std::move(sink);
}

// ---------------------------------------------------------------- variables

Variable* Pools::FindVariableLocked(int32_t key, bool& found) const
{
    // The caller holds variablesLock_. A null result alone does not tell a missing key from a key
    // without a variable, so found says which it is.
    auto it = slotOfKey_.find(key);
    found = it != slotOfKey_.end();
    return found ? slots_[it->second].variable.get() : nullptr;
}

// Null for a missing key, where VariablesRead(key) throws. The pointer can outlive the lock
// because RetireLocked keeps removed variables.
Variable* Pools::FindVariable(int32_t key) const
{
    std::shared_lock lock(variablesLock_);
    bool found = false;
    return FindVariableLocked(key, found);
}

VariableTable Pools::VariablesRead() const
{
    std::shared_lock lock(variablesLock_);
    VariableTable table;
    table.reserve(slotOfKey_.size());
    // Slot order is not always the order of adding, since a freed slot is used again: after adding
    // 10, 11 and 12, removing 11 and adding 13, the table reads 10, 13, 12.
    for (const Slot& slot : slots_)
        if (slot.used) table.emplace_back(slot.key, slot.variable.get());
    return table;
}

Variable* Pools::VariablesRead(int32_t key) const
{
    std::shared_lock lock(variablesLock_);
    bool found = false;
    Variable* variable = FindVariableLocked(key, found);
    if (!found) throw std::out_of_range("The variable key " + IntText(key) + " is not in the table");
    return variable;
}

double Pools::VariablesValue(int32_t key, const CarrierToCalcule* data, const CarrierReflection* reflection,
                             const CarrierAlias* point)
{
    // The table stays locked for reading during the whole evaluation, so the variable cannot be
    // removed meanwhile, and its own lock lets one thread at a time evaluate it through here. The
    // order is table first, then variable. GetValue must not add or remove variables: that needs
    // the same lock exclusively and would wait for itself.
    std::shared_lock lock(variablesLock_);
    bool found = false;
    Variable* variable = FindVariableLocked(key, found);
    if (!found) throw std::out_of_range("The variable key " + IntText(key) + " is not in the table");
    if (variable == nullptr) throw std::invalid_argument("The variable key " + IntText(key) + " holds no variable");
    std::lock_guard own(variable->Lock);
    return variable->GetValue(data, reflection, point);
}

int32_t Pools::VariablesCount() const
{
    std::shared_lock lock(variablesLock_);
    return static_cast<int32_t>(slotOfKey_.size());
}

bool Pools::VariablesIsNull(int32_t key) const { return VariablesRead(key) == nullptr; }

bool Pools::VariablesContainsKey(int32_t key) const
{
    std::shared_lock lock(variablesLock_);
    return slotOfKey_.count(key) != 0;
}

std::optional<std::string> Pools::VariablesIdentifier(int32_t key) const
{
    std::shared_lock lock(variablesLock_);
    bool found = false;
    const Variable* variable = FindVariableLocked(key, found);
    if (!found) throw std::out_of_range("The variable key " + IntText(key) + " is not in the table");
    if (variable == nullptr) return std::nullopt;
    return variable->Identifier;
}

bool Pools::VariablesTryAdd(std::shared_ptr<Variable> variable)
{
    if (!variable) throw std::invalid_argument("variable");
    std::unique_lock lock(variablesLock_);
    const int32_t key = variable->Key;
    if (slotOfKey_.count(key) != 0) return false;
    size_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = slots_.size();
        slots_.emplace_back();
    }
    slots_[index] = Slot{key, std::move(variable), true};
    slotOfKey_.emplace(key, index);
    NamesChanged();
    return true;
}

// The caller holds variablesLock_ exclusively. Pointers given out earlier, and those in the
// problem list, carry no ownership, so a removed variable is kept here to keep them valid.
void Pools::RetireLocked(std::shared_ptr<Variable> variable)
{
    if (variable) retired_.push_back(std::move(variable));
}

void Pools::VariablesRemove(int32_t key)
{
    std::unique_lock lock(variablesLock_);
    auto it = slotOfKey_.find(key);
    if (it == slotOfKey_.end()) return;
    Slot& slot = slots_[it->second];
    RetireLocked(std::move(slot.variable));
    slot = Slot{};
    freeSlots_.push_back(it->second);
    slotOfKey_.erase(it);
    NamesChanged();
}

// The published key list stays as it is until VariablesProcessKeyList runs; its readers in this
// class look each key up again and skip those no longer found.
void Pools::VariablesClear()
{
    std::unique_lock lock(variablesLock_);
    for (Slot& slot : slots_) RetireLocked(std::move(slot.variable));
    slots_.clear();
    freeSlots_.clear();
    slotOfKey_.clear();
    NamesChanged();
}

void Pools::VariablesProcessKeyList()
{
    // Builds a new list instead of changing the published one, so a snapshot already handed out
    // does not change. The place of a key in this list is the position that VariablesIsDeclared
    // compares with its limit. The table lock is released before keysLock_ is taken, so the two
    // are not nested.
    auto keys = std::make_shared<std::vector<int32_t>>();
    {
        std::shared_lock lock(variablesLock_);
        keys->reserve(slotOfKey_.size());
        for (const Slot& slot : slots_)
            if (slot.used) keys->push_back(slot.key);
    }
    {
        std::lock_guard lock(keysLock_);
        variableKeys_ = std::move(keys);
    }
    NamesChanged();
}

Math::Nodes::KeySnapshot Pools::get_VariableKeys() const
{
    std::lock_guard lock(keysLock_);
    return variableKeys_;
}

// ---------------------------------------------------------------- names

void Pools::NamesChanged()
{
    // A change of names also makes anything derived from the dependences stale, so both numbers go
    // up; DeclarationsChanged(false) raises only the second and leaves the name index valid.
    namesGeneration_.fetch_add(1, std::memory_order_acq_rel);
    dependenceGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void Pools::DeclarationsChanged(bool names)
{
    if (names)
        NamesChanged();
    else
        dependenceGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t Pools::get_NamesGeneration() const { return namesGeneration_.load(std::memory_order_acquire); }

uint64_t Pools::get_DependenceGeneration() const { return dependenceGeneration_.load(std::memory_order_acquire); }

namespace {

std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

uint64_t NameHash(std::string_view upper) { return std::hash<std::string_view>{}(upper); }

}  // namespace

std::string_view Pools::NameIndex::Identifier(const NameEntry& entry) const
{
    return std::string_view(identifiers).substr(entry.offset, entry.length);
}

std::pair<const Pools::NameEntry*, const Pools::NameEntry*> Pools::NameIndex::Named(std::string_view upper) const
{
    // The range holds every name with the same hash, which can include a different name, so
    // callers compare the text too. An unknown hash gives two equal pointers. The offsets are
    // added to data() because the end of the vector has no element whose address could be taken.
    const uint64_t hash = NameHash(upper);
    const auto [first, last] = std::equal_range(
        entries.begin(), entries.end(), NameEntry{hash, 0, 0, 0, 0},
        [](const NameEntry& a, const NameEntry& b) { return a.hash < b.hash; });
    return {entries.data() + (first - entries.begin()), entries.data() + (last - entries.begin())};
}

std::shared_ptr<const Pools::NameIndex> Pools::CurrentNameIndex() const
{
    // Read before the keys and the table: read after them, the number could already include a
    // change that the collected names lack, and the stale index would pass as current.
    const uint64_t generation = get_NamesGeneration();
    {
        std::lock_guard lock(nameIndexLock_);
        if (nameIndex_ && nameIndex_->generation == generation) return nameIndex_;
    }
    // Made without the index lock, which is never held with another one: the
    // table is read under its own lock. A change meanwhile gives a newer
    // generation, and the next lookup makes the index again.
    auto index = std::make_shared<NameIndex>();
    index->generation = generation;
    if (const auto keys = get_VariableKeys()) {
        std::shared_lock table(variablesLock_);
        size_t bytes = 0;
        for (const int32_t key : *keys) {
            bool found = false;
            if (const Variable* variable = FindVariableLocked(key, found)) bytes += variable->Identifier.size();
        }
        index->identifiers.reserve(bytes);
        index->entries.reserve(keys->size());
        for (size_t position = 0; position < keys->size(); ++position) {
            const int32_t key = (*keys)[position];
            bool found = false;
            const Variable* variable = FindVariableLocked(key, found);
            // The position counts in the key list, not in the entries, so blank and missing names
            // still take up a number.
            if (variable == nullptr || IsBlank(variable->Identifier)) continue;
            const std::string& identifier = variable->Identifier;
            index->entries.push_back(NameEntry{NameHash(UpperAscii(identifier)), static_cast<uint32_t>(position), key,
                                               static_cast<uint32_t>(index->identifiers.size()),
                                               static_cast<uint32_t>(identifier.size())});
            index->identifiers += identifier;
        }
    }
    // Equal hashes are ordered by position, so VariablesFindKey meets the earliest declaration
    // first and VariablesIsDeclared can stop at the first position that reaches the limit.
    std::sort(index->entries.begin(), index->entries.end(), [](const NameEntry& a, const NameEntry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
    });
    std::lock_guard lock(nameIndexLock_);
    if (!nameIndex_ || nameIndex_->generation < generation) nameIndex_ = index;
    return index;
}

std::optional<int32_t> Pools::VariablesFindKey(std::string_view identifier) const
{
    const std::string upper = UpperAscii(identifier);
    const auto index = CurrentNameIndex();
    const auto [first, last] = index->Named(upper);
    for (const NameEntry* entry = first; entry != last; ++entry)
        if (UpperAscii(index->Identifier(*entry)) == upper) return entry->key;
    return std::nullopt;
}

// The hash is taken in upper case but the text is compared exactly. With A, b and a at positions
// 0, 1 and 2, VariablesFindKey("a") gives the key of A, while this is false for "a" with limit 2
// and true with limit 3.
bool Pools::VariablesIsDeclared(std::string_view identifier, size_t limit) const
{
    const auto index = CurrentNameIndex();
    const auto [first, last] = index->Named(UpperAscii(identifier));
    for (const NameEntry* entry = first; entry != last && entry->position < limit; ++entry)
        if (index->Identifier(*entry) == identifier) return true;
    return false;
}

void Pools::CalculeAllVariables()
{
    const auto keys = get_VariableKeys();
    // First the variables that depend on no other, then the others.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t key : *keys) {
            Variable* v = FindVariable(key);
            if (v == nullptr || v->get_IsInternalDependent()) continue;
            if (HasDependences(v) == (pass == 1)) v->PreCalculeNode();
        }
    }
}

void Pools::CalculeAllVariablesThatDependOf(int32_t key)
{
    // A dependence cycle is a recorded error, which cancels the run; stopping
    // then keeps a cycle from recursing without end.
    if (get_IsCancel()) return;
    // The loop runs over a copy of the table, so the table lock is not held during the recursion.
    // A variable reached by two paths is calculated once for each: if b and c depend on a, and d
    // on b and c, a change of a calculates d after b and again after c.
    for (const auto& [otherKey, v] : VariablesRead()) {
        if (v == nullptr || !v->VariablesDependet) continue;
        const auto& dependences = *v->VariablesDependet;
        const bool depends = std::any_of(dependences.begin(), dependences.end(),
                                         [key](const Variable* w) { return w != nullptr && w->Key == key; });
        if (!depends) continue;
        v->PreCalculeNode();
        v->GetValue(nullptr, nullptr, nullptr);
        CalculeAllVariablesThatDependOf(v->Key);
        // An error recorded further down has to stop this level too, not just the one where it
        // arose.
        if (get_IsCancel()) return;
    }
}

// ---------------------------------------------------------------- problem variables

bool Pools::VariablesProblemContainsLocked(const Variable* variable) const
{
    return std::find(variablesProblem_.begin(), variablesProblem_.end(), variable) != variablesProblem_.end();
}

std::vector<Variable*> Pools::VariablesProblemRead() const
{
    std::shared_lock lock(problemLock_);
    std::vector<Variable*> problems = variablesProblem_;
    if (const ReportJournal* journal = ReportJournal::Of(this))
        problems.insert(problems.end(), journal->problems_.begin(), journal->problems_.end());
    return problems;
}

Variable* Pools::VariablesProblemRead(int32_t index) const
{
    // The index runs over the merged list, so numbers past the run's own variables lead into the
    // journal. VariablesProblemRemove(index) covers the run's list alone and throws for those.
    const std::vector<Variable*> problems = VariablesProblemRead();
    if (index < 0 || static_cast<size_t>(index) >= problems.size())
        throw std::out_of_range("The problem variable index " + IntText(index) + " is out of range");
    return problems[static_cast<size_t>(index)];
}

int32_t Pools::VariablesProblemCount() const
{
    std::shared_lock lock(problemLock_);
    const ReportJournal* journal = ReportJournal::Of(this);
    return static_cast<int32_t>(variablesProblem_.size() + (journal != nullptr ? journal->problems_.size() : 0));
}

bool Pools::VariablesProblemAdd(int32_t key)
{
    ReportJournal* journal = Journaled([key](IPools& run) { run.VariablesProblemAdd(key); });
    CountReport();
    // One lock covers the test and the insertion, so two threads cannot list the same variable
    // twice in the run. VariablesRead takes the table lock inside it and throws for an unknown
    // key.
    std::unique_lock lock(problemLock_);
    Variable* v = VariablesRead(key);
    if (v == nullptr) return false;
    // A journal's variables go into the journal, after those of the run.
    std::vector<Variable*>& list = journal != nullptr ? journal->problems_ : variablesProblem_;
    const auto listed = [&](const Variable* w) {
        return VariablesProblemContainsLocked(w) ||
               (journal != nullptr && std::find(list.begin(), list.end(), w) != list.end());
    };
    if (v->get_IsFit()) {
        if (listed(v)) return false;
        list.push_back(v);
        return true;
    }
    if (!HasDependences(v)) return false;
    bool added = false;
    for (Variable* w : v->GetVariablesFitDependence()) {
        if (!w->Child && w->Refine && !listed(w)) {
            list.push_back(w);
            added = true;
        }
    }
    return added;
}

void Pools::VariablesProblemRemove(const Variable* variable)
{
    std::unique_lock lock(problemLock_);
    auto it = std::find(variablesProblem_.begin(), variablesProblem_.end(), variable);
    if (it != variablesProblem_.end()) variablesProblem_.erase(it);
}

void Pools::VariablesProblemRemove(int32_t index)
{
    std::unique_lock lock(problemLock_);
    if (index < 0 || static_cast<size_t>(index) >= variablesProblem_.size())
        throw std::out_of_range("The problem variable index " + IntText(index) + " is out of range");
    const Variable* variable = variablesProblem_[static_cast<size_t>(index)];
    variablesProblem_.erase(std::find(variablesProblem_.begin(), variablesProblem_.end(), variable));
}

void Pools::VariablesProblemClear()
{
    std::unique_lock lock(problemLock_);
    variablesProblem_.clear();
}

bool Pools::VariablesProblemContain(const Variable* variable) const
{
    if (variable == nullptr) return false;
    const std::vector<Variable*> problems = VariablesProblemRead();
    return std::any_of(problems.begin(), problems.end(), [variable](const Variable* v) {
        // The same identifier is enough, so another object with the name of a listed variable also
        // counts as a problem.
        return v == variable || v->Identifier == variable->Identifier;
    });
}

bool Pools::VariablesProblemContain(int32_t key) const
{
    const std::vector<Variable*> problems = VariablesProblemRead();
    return std::any_of(problems.begin(), problems.end(), [key](const Variable* v) { return v->Key == key; });
}

// ---------------------------------------------------------------- problems without variables

std::optional<std::vector<NodeProblem>> Pools::NodesProblemWithoutVariablesRead() const
{
    std::shared_lock lock(nodeProblemsLock_);
    return nodesProblem_;
}

void Pools::NodesProblemWithoutVariablesAdd(const std::vector<Node*>& nodes, const std::string& text,
                                            uint8_t direction)
{
    // Nothing in a loop reads the list: a journal's entry is made when it is published.
    if (Journaled([=](IPools& run) { run.NodesProblemWithoutVariablesAdd(nodes, text, direction); }) != nullptr)
        return;
    CountReport();
    std::unique_lock lock(nodeProblemsLock_);
    // The list is absent until the first report; clearing it later empties it but does not make it
    // absent again.
    if (!nodesProblem_) nodesProblem_.emplace();
    NodeProblem entry{{}, text, direction};
    // Nodes named in an earlier entry are left out: after an entry with a and b, a report on b and
    // c stores only c, and a report on a alone stores nothing.
    for (Node* node : nodes) {
        const bool blamed = std::any_of(nodesProblem_->begin(), nodesProblem_->end(), [node](const NodeProblem& p) {
            return std::find(p.Nodes.begin(), p.Nodes.end(), node) != p.Nodes.end();
        });
        if (!blamed) entry.Nodes.push_back(node);
    }
    if (!entry.Nodes.empty()) nodesProblem_->push_back(std::move(entry));
}

void Pools::NodesProblemWithoutVariablesClear()
{
    std::unique_lock lock(nodeProblemsLock_);
    if (nodesProblem_) nodesProblem_->clear();
}

void Pools::ProcessNodeProblemsWhitoutVariables(const std::vector<Node*>& nodes, const std::string& what,
                                                const std::string& owner, uint8_t kind, double limit)
{
    if (nodes.empty()) return;
    // Made before the call is recorded, so an unknown kind or a refused limit throws at the caller
    // and not during the replay.
    const ProblemKind problem(kind, limit);
    if (Journaled([=](IPools& run) { run.ProcessNodeProblemsWhitoutVariables(nodes, what, owner, kind, limit); }) !=
        nullptr)
        return;
    // The value with no context; a variable is read under the table's lock and
    // its own, in that order, since the parallel loops that report problems share it.
    auto contextFreeValue = [this](Node* node) {
        if (auto* variable = dynamic_cast<Variable*>(node)) {
            std::shared_lock table(variablesLock_);
            std::lock_guard own(variable->Lock);
            return variable->GetValue(nullptr, nullptr, nullptr);
        }
        return node->GetValue(nullptr, nullptr, nullptr);
    };

    // The variables behind the nodes, then the refinable ones among and behind them.
    std::vector<Variable*> vars;
    auto addDistinct = [](std::vector<Variable*>& list, Variable* v) {
        if (v != nullptr && std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
    };
    for (Node* node : nodes)
        if (node != nullptr && node->VariablesDependet)
            for (Variable* v : *node->VariablesDependet) addDistinct(vars, v);
    std::vector<Variable*> fit;
    for (Variable* v : vars)
        if (v->get_IsFit()) addDistinct(fit, v);
    for (Variable* v : vars)
        for (Variable* w : v->GetVariablesFitDependence()) addDistinct(fit, w);

    // Already blamed on a refinable variable whose value shows the problem.
    for (Variable* v : VariablesProblemRead())
        if (std::find(fit.begin(), fit.end(), v) != fit.end() && problem.Meets(contextFreeValue(v))) return;

    std::vector<Node*> blame;
    for (Node* node : nodes) {
        if (node == nullptr || !problem.Meets(contextFreeValue(node))) continue;
        // A node that is just a variable is replaced by the variables behind it, so the entry
        // lists those; other nodes are blamed themselves.
        if (node->get_IsJustAVariableDecimal() && HasDependences(node))
            blame.insert(blame.end(), node->VariablesDependet->begin(), node->VariablesDependet->end());
        else
            blame.push_back(node);
    }
    if (blame.empty()) return;
    NodesProblemWithoutVariablesAdd(blame,
                                    "The " + what + " of " + owner + " is " + problem.condition +
                                        ". Consider slightly " + problem.verb + " its value",
                                    problem.direction);
}

// ---------------------------------------------------------------- cancellation

bool Pools::get_IsCancel() const
{
    // One read of the word that mirrors the error count and the three flags.
    const uint32_t state = cancelState_.load(std::memory_order_acquire);
    // Errors and an asynchronous cancel stop the run in any state; a cancelled optimization counts
    // only while the optimizing bit is set.
    if ((state & (HasErrorsBit | CancelAsyncBit)) != 0) return true;
    bool cancelled = (state & CancelOptimizationBit) != 0;
    // What the calling thread's journal holds; 0, one read, in almost every call.
    if (const uint32_t view = ReportJournal::View(this); view != 0) {
        if ((view & ReportJournal::ViewError) != 0) return true;
        // The journal's own setting replaces the run's: if the run's flag is set but this thread
        // last wrote false to its journal, the flag does not stop this thread.
        if ((view & ReportJournal::ViewOptimizationSet) != 0)
            cancelled = (view & ReportJournal::ViewOptimizationCancelled) != 0;
    }
    return (state & OptimizingBit) != 0 && cancelled;
}

void Pools::SetCancelBit(uint32_t bit, bool on)
{
    // Each branch changes just the given bit in one atomic step, so threads setting different bits
    // at once do not undo each other.
    if (on)
        cancelState_.fetch_or(bit, std::memory_order_acq_rel);
    else
        cancelState_.fetch_and(~bit, std::memory_order_acq_rel);
}

bool Pools::CancelAsyncRead() const { return cancelAsync_.load(std::memory_order_acquire); }

bool Pools::get_ReportInterruption() const { return reportInterruption_.load(std::memory_order_acquire); }

void Pools::CancelAsyncWrite(bool cancel, bool report)
{
    // The lock keeps the flag, its bit, the report flag and the token source in step, and apart
    // from NewTokenSource. Passing false clears the flag but leaves the token source as it is;
    // NewTokenSource replaces it.
    std::lock_guard lock(asyncLock_);
    cancelAsync_.store(cancel, std::memory_order_release);
    SetCancelBit(CancelAsyncBit, cancel);
    reportInterruption_.store(report, std::memory_order_release);
    if (cancel) tokenSource_.Cancel();
}

CancellationToken Pools::get_Token() const
{
    std::lock_guard lock(asyncLock_);
    return tokenSource_.Token();
}

void Pools::NewTokenSource()
{
    std::lock_guard lock(asyncLock_);
    tokenSource_ = CancellationTokenSource();
}

bool Pools::get_isCancelOptimiation() const
{
    // A value this thread has written to its journal hides the run's value from it.
    if (const uint32_t view = ReportJournal::View(this); (view & ReportJournal::ViewOptimizationSet) != 0)
        return (view & ReportJournal::ViewOptimizationCancelled) != 0;
    return cancelOptimization_.load(std::memory_order_acquire);
}

void Pools::CancelOptimizationWrite(bool value)
{
    if (ReportJournal* journal = Journaled([value](IPools& run) { run.CancelOptimizationWrite(value); })) {
        journal->cancelOptimization_ = value;
        ReportJournal::SetView(ReportJournal::ViewOptimizationSet | (value ? ReportJournal::ViewOptimizationCancelled : 0),
                               ReportJournal::ViewOptimizationCancelled);
        return;
    }
    if (value) CountReport();
    cancelOptimization_.store(value, std::memory_order_release);
    SetCancelBit(CancelOptimizationBit, value);
}

// ---------------------------------------------------------------- threads, folders, flags

int32_t Pools::get_ThreadCount() const { return threadCount_.load(std::memory_order_acquire); }
void Pools::CountThreadsWrite(int32_t n) { threadCount_.store(n, std::memory_order_release); }

std::string Pools::get_WorkFolder() const
{
    std::lock_guard lock(foldersLock_);
    return workFolder_;
}

void Pools::set_WorkFolder(std::string folder)
{
    std::lock_guard lock(foldersLock_);
    workFolder_ = std::move(folder);
}

std::string Pools::get_ProgramFolder() const
{
    std::lock_guard lock(foldersLock_);
    return programFolder_;
}

void Pools::set_ProgramFolder(std::string folder)
{
    std::lock_guard lock(foldersLock_);
    programFolder_ = std::move(folder);
}

std::string Pools::get_DovrakelFolder() const
{
    std::string folder = get_ProgramFolder();
    // A folder that was set is returned as stored, with no slash added, whereas the fallback ends
    // in one.
    return IsBlank(folder) ? ProgramBaseFolder() : folder;
}

bool Pools::get_IsBuilding() const { return isBuilding_.load(std::memory_order_acquire); }
void Pools::set_IsBuilding(bool value) { isBuilding_.store(value, std::memory_order_release); }
bool Pools::get_IsOptimizing() const { return isOptimizing_.load(std::memory_order_acquire); }
void Pools::set_IsOptimizing(bool value)
{
    // The flag is mirrored in the cancel word, where get_IsCancel reads it, so a change to one has
    // to go with a change to the other.
    isOptimizing_.store(value, std::memory_order_release);
    SetCancelBit(OptimizingBit, value);
}
bool Pools::get_IsSearchingProblems() const { return isSearchingProblems_.load(std::memory_order_acquire); }
void Pools::set_IsSearchingProblems(bool value) { isSearchingProblems_.store(value, std::memory_order_release); }
bool Pools::get_TerminalDetail() const { return terminalDetail_.load(std::memory_order_acquire); }
void Pools::set_TerminalDetail(bool value) { terminalDetail_.store(value, std::memory_order_release); }
bool Pools::get_IsSimulating() const { return isSimulating_.load(std::memory_order_acquire); }
void Pools::set_IsSimulating(bool value) { isSimulating_.store(value, std::memory_order_release); }
bool Pools::get_IsProfileInPeak() const { return isProfileInPeak_.load(std::memory_order_acquire); }
void Pools::set_IsProfileInPeak(bool value) { isProfileInPeak_.store(value, std::memory_order_release); }
bool Pools::get_isCalculatingDerivative() const { return isCalculatingDerivative_.load(std::memory_order_acquire); }
void Pools::set_isCalculatingDerivative(bool value)
{
    isCalculatingDerivative_.store(value, std::memory_order_release);
}
bool Pools::get_IsCalculationProfileInPeak() const { return get_IsSimulating() || get_IsProfileInPeak(); }

// Empties the variables, problem variables, errors, lines and terminal text, and resets four
// flags. The asynchronous cancel, the optimizing flag, the folders, the key list and the node
// problems keep their values.
void Pools::Clear()
{
    VariablesClear();
    VariablesProblemClear();
    ErrorsClear();
    set_Lines({});
    {
        std::unique_lock lock(terminalLock_);
        terminalText_.clear();
    }
    CancelOptimizationWrite(false);
    set_IsSimulating(false);
    set_IsSearchingProblems(false);
    set_isCalculatingDerivative(false);
}

}  // namespace Dovrakel
