#include "interpreter/Builder.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <optional>
#include <string>

#include "data/Data.h"
#include "data/ExperimentalBase.h"
#include "foundation/Blanks.h"
#include "foundation/NumberServices.h"
#include "foundation/PrintableText.h"
#include "interpreter/TerminalClock.h"
#include "language/CancellableFor.h"
#include "language/DovrakelStatic.h"
#include "language/ErrorMethods.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"

namespace Dovrakel {

namespace {

using Math::Nodes::Variable;
using Objects::Data::DataXYE;
using Plinthos::IsBlank;

std::chrono::steady_clock::duration Now()
{
    return Basic::DovrakelStatic::Stopwatch().Elapsed();
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Runs body(i) for i in [0, n) on the thread pool; the run's cancellation
// stops the loop. An iteration after one that left the run cancelled would
// have found it so and done nothing: its reports are dropped.
template <typename Body>
void ParallelFor(IPools& pools, std::size_t n, const Body& body)
{
    CancellableFor(pools, n, [&](std::size_t i) {
        body(i);
        return !pools.get_IsCancel();
    });
}

// The variables of the table that exist, in the table's order.
std::vector<std::pair<std::int32_t, Variable*>> Existing(IPools& pools)
{
    std::vector<std::pair<std::int32_t, Variable*>> out;
    for (const auto& entry : pools.VariablesRead())
        if (entry.second) out.push_back(entry);
    return out;
}

// Puts `object` into slot `index` of `list`: appended past the end, updated
// with the record when the slot holds an object of the same class, else replaced.
template <typename Make>
std::shared_ptr<DataXYE> Place(Objects::PoolObjects::DataList& list, std::size_t index, std::string_view word,
                               const ObjectFields& record, const Make& make)
{
    if (index < list.size() && list[index] && list[index]->ClassWord() == word) {
        list[index]->Update(record);
        return list[index];
    }
    std::shared_ptr<DataXYE> object = make();
    if (index < list.size())
        list[index] = object;
    else
        list.push_back(object);
    return object;
}

// The statement parameter each hidden variable stands in, by identifier: the statement's word
// and the 1-based position of the parameter, "parameter [2nd] of PSVOIGT".
void CollectStatementParameters(const std::vector<ObjectFields>& records,
                                std::unordered_map<std::string, std::string>& found)
{
    for (const ObjectFields& record : records) {
        if (record.Tokens) {
            for (std::size_t k = 0; k < record.Tokens->size(); ++k) {
                const auto& [text, kind] = (*record.Tokens)[k];
                if (kind != ProcessCodeBasic::NodeType::VariableImplicit) continue;
                std::size_t end = 1;
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                found.emplace(text.substr(0, end),
                              "parameter [" + Plinthos::Numbers::NumbersMethods::Instance().OrdinalIntegerToString(
                                                  static_cast<std::int32_t>(k + 1)) +
                                  "] of " + record.Word.value_or(""));
            }
        }
        if (record.Children) CollectStatementParameters(*record.Children, found);
    }
}

}  // namespace

void Builder::DetailLine(const std::string& text, std::chrono::steady_clock::duration start)
{
    if (Pools.get_TerminalDetail())
        Pools.TerminalWrite(TerminalLevel, "Builder: " + text + " [" + ElapsedMillisecondsText(start) + "ms]");
}

void Builder::Build(PoolDovrakelToken& tokens)
{
    Pools.set_IsBuilding(true);
    bool detail = false;
    for (const ObjectFields& record : tokens.Objects)
        if (record.Word && UpperAscii(*record.Word) == "TERMINALDETAIL") detail = true;
    Pools.set_TerminalDetail(detail);

    VariableListConstructor(tokens);
    if (Pools.get_IsCancel()) return;
    ObjectsConstructor(tokens.Objects);
    // Each object holds its own record: the records go before the initial
    // calculation, which needs the most memory of the build.
    std::vector<ObjectFields>().swap(tokens.Objects);
    if (Pools.get_IsCancel()) return;

    const std::int32_t variables = static_cast<std::int32_t>(Existing(Pools).size());
    if (variables > 0) Pools.TerminalWrite(TerminalLevel, "Variables: " + std::to_string(variables));
    if (!PoolObjects->experimentals.empty())
        Pools.TerminalWrite(TerminalLevel, "Experimentals: " + std::to_string(PoolObjects->experimentals.size()));
    if (!PoolObjects->simulations.empty())
        Pools.TerminalWrite(TerminalLevel, "Simulations: " + std::to_string(PoolObjects->simulations.size()));

    Pools.set_IsBuilding(false);
    InitialCalculation();
}

void Builder::VariableListConstructor(PoolDovrakelToken& tokens)
{
    Pools.VariablesProblemClear();
    const std::vector<VariableFields>& explicitRecords = tokens.VariablesExplicit;

    // Variables of an earlier read that this read no longer declares leave the
    // table (the interpreter's reset before every run leaves nothing here).
    {
        std::unordered_set<std::string> declaredNames;
        for (const VariableFields& record : explicitRecords) declaredNames.insert(record.Identifier);
        for (const auto& [key, variable] : Pools.VariablesRead())
            if (!variable || declaredNames.count(variable->Identifier) == 0) Pools.VariablesRemove(key);
    }
    auto start = Now();
    DetailLine("Converte MatchCollection das variáveis em VariableStrings", start);

    start = Now();
    Variable::VerifyInternalIdentfiers(explicitRecords, Pools);
    DetailLine("verify internal identifiers", start);

    for (const auto& [key, variable] : Pools.VariablesRead())
        if (key < 0) Pools.VariablesRemove(key);

    // The builder's own checks, in record order: a blank identifier, and an
    // identifier declared more than once (every occurrence).
    std::vector<bool> build(explicitRecords.size(), false);
    {
        std::map<std::string, int> occurrences;
        for (const VariableFields& record : explicitRecords) ++occurrences[record.Identifier];
        for (std::size_t i = 0; i < explicitRecords.size(); ++i) {
            const VariableFields& record = explicitRecords[i];
            if (IsBlank(record.Identifier)) {
                Pools.ErrorsWrite(record.Line, 1240, record.Identifier, "Variable identifier is empty");
                continue;
            }
            if (occurrences[record.Identifier] > 1) Pools.ErrorsWrite(record.Line, 3300, record.Identifier, "");
            build[i] = true;
        }
    }

    // Declarations of names already in the table are processed on their
    // variable; the others become new variables. The processing runs in
    // parallel; the new variables enter the table afterwards, in record order.
    std::map<std::string, Variable*> existing;
    for (const auto& [key, variable] : Existing(Pools)) existing.emplace(variable->Identifier, variable);
    std::vector<std::shared_ptr<Variable>> made(explicitRecords.size());
    ParallelFor(Pools, explicitRecords.size(), [&](std::size_t i) {
        if (!build[i]) return;
        const VariableFields& record = explicitRecords[i];
        auto found = existing.find(record.Identifier);
        if (found != existing.end())
            found->second->Process(record);
        else
            made[i] = std::make_shared<Variable>(record);
    });
    // Each variable holds its own declaration now: the records go, and with
    // them the largest part of what a long list of declarations takes.
    std::vector<VariableFields>().swap(tokens.VariablesExplicit);
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i]) continue;
        made[i]->Key = static_cast<std::int32_t>(i);
        while (!Pools.VariablesTryAdd(made[i])) ++made[i]->Key;
    }

    const std::vector<VariableFields>& hiddenRecords = tokens.VariablesImplicit;
    std::vector<std::shared_ptr<Variable>> hidden(hiddenRecords.size());
    ParallelFor(Pools, hiddenRecords.size(), [&](std::size_t i) {
        if (IsBlank(hiddenRecords[i].Identifier)) return;
        hidden[i] = std::make_shared<Variable>(hiddenRecords[i]);
    });
    std::unordered_map<std::string, std::string> statements;
    if (!hiddenRecords.empty()) CollectStatementParameters(tokens.Objects, statements);
    std::vector<VariableFields>().swap(tokens.VariablesImplicit);
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        if (!hidden[i]) continue;
        const auto statement = statements.find(hidden[i]->Identifier);
        hidden[i]->StatementParameter = statement != statements.end() ? statement->second : std::string();
        hidden[i]->Key = -static_cast<std::int32_t>(i) - 1;
        while (!Pools.VariablesTryAdd(hidden[i])) --hidden[i]->Key;
    }

    for (const auto& [key, variable] : Existing(Pools)) variable->Key = key;
    Pools.VariablesProcessKeyList();
}

void Builder::ObjectsConstructor(const std::vector<ObjectFields>& records)
{
    if (!PoolObjects) PoolObjects = std::make_unique<Objects::PoolObjects>(&Pools);
    Objects::PoolObjects& pool = *PoolObjects;
    pool.datas.clear();
    std::size_t e = 0, s = 0, c = 0;
    for (const ObjectFields& record : records) {
        const std::string word = record.Word.value_or("");
        if (Variable::IsWordVariable(word, Pools)) {
            if (record.Children && !record.Children->empty())
                Pools.ErrorsWrite(record.Line, 1120, "Variable", "Variables can't have a block or children");
            continue;
        }
        const std::string upper = UpperAscii(word);
        if (upper == "TERMINALDETAIL") continue;
        if (upper == "EXPERIMENTAL") {
            pool.datas.push_back(Place(pool.experimentals, e++, "EXPERIMENTAL", record,
                                       [&] { return std::make_shared<Objects::Data::Experimental>(record); }));
        } else if (upper == "DATA") {
            pool.datas.push_back(Place(pool.experimentals, e++, "DATA", record, [&] {
                auto object = std::make_shared<Objects::Data::Data>();
                object->IsErrorParameters = false;
                object->InitializeProperties(&Pools);
                object->Process(record);
                return object;
            }));
        } else if (upper == "SIMULATION") {
            pool.datas.push_back(Place(pool.simulations, s++, "SIMULATION", record, [&] {
                auto object = std::make_shared<Objects::Data::Simulation>(record);
                object->IsPendingSimulation = true;
                return object;
            }));
        } else if (upper == "DATASIMULATION") {
            pool.datas.push_back(Place(pool.simulations, s++, "DATASIMULATION", record, [&] {
                auto object = std::make_shared<Objects::Data::DataSimulation>();
                object->IsErrorParameters = false;
                object->InitializeProperties(&Pools);
                object->Process(record);
                object->IsPendingSimulation = true;
                return object;
            }));
        } else if (upper == "CALCULATION") {
            if (++c == 1) {
                pool.calculation->IsErrorParameters = false;
                pool.calculation->Process(record);
            } else {
                Pools.ErrorsWrite(record.Line, 1160, word, "");
            }
        } else {
            const auto [message, code] = Basic::ErrorMethods::GetObjectsError(word, std::string_view());
            Pools.ErrorsWrite(record.Line, code, Plinthos::Text::Printable(word), message);
        }
    }
    if (c == 0) pool.calculation->Reset();
    if (pool.experimentals.size() > e) pool.experimentals.resize(e);
    if (pool.simulations.size() > s) pool.simulations.resize(s);
}

void Builder::EvaluateInOrder(const std::vector<Variable*>& order)
{
    // A variable's level is one more than the highest level of the variables
    // it depends on; the variables of one level are evaluated together, after
    // those of the levels below. Each evaluation then finds the values behind
    // it computed (FirstEvaluation), so the whole costs one evaluation per
    // variable and never recurses down a chain of dependences.
    std::unordered_map<const Variable*, std::size_t> levelOf;
    levelOf.reserve(order.size());
    std::vector<std::vector<Variable*>> levels;
    for (Variable* v : order) {
        std::size_t level = 0;
        for (const Variable* w : *v->VariablesDependet)
            if (const auto found = levelOf.find(w); found != levelOf.end()) level = std::max(level, found->second + 1);
        levelOf.emplace(v, level);
        if (levels.size() <= level) levels.resize(level + 1);
        levels[level].push_back(v);
    }
    const uint64_t evaluation = Variable::FirstEvaluation::NewId();
    const auto evaluate = [this, evaluation](Variable* v) {
        if (v->get_IsInternalDependent() || v->get_IsImplicit() || Pools.get_IsCancel()) return;
        const Variable::FirstEvaluation open(evaluation);
        v->GetValue(nullptr, nullptr, nullptr);
        // The variables of the next levels read this value as it is now.
        v->EvaluatedIn.store(evaluation, std::memory_order_release);
    };
    // A small level is not worth the thread pool's start-up.
    constexpr std::size_t Parallel = 64;
    for (const auto& level : levels) {
        if (Pools.get_IsCancel()) return;
        if (level.size() < Parallel) {
            for (Variable* v : level) evaluate(v);
        } else {
            ParallelFor(Pools, level.size(), [&](std::size_t i) { evaluate(level[i]); });
        }
    }
}

void Builder::InitialCalculation()
{
    if (Pools.ErrorsCount() > 0) return;
    const auto variables = Existing(Pools);
    if (!variables.empty()) {
        const auto start = Now();
        std::vector<Variable*> list;
        list.reserve(variables.size());
        for (const auto& [key, variable] : variables) {
            if (Pools.get_IsCancel()) return;
            variable->ClearDependence();
            list.push_back(variable);
        }
        const std::vector<Variable*> order = Variable::ProcessDependences(list);
        if (Pools.get_IsCancel()) return;
        EvaluateInOrder(order);
        if (Pools.get_IsCancel()) return;
        ParallelFor(Pools, variables.size(), [&](std::size_t i) {
            Variable* v = variables[i].second;
            if (v->get_IsInternalDependent() || v->get_IsImplicit()) return;
            v->RestrictionVerify();
        });
        if (Pools.get_IsCancel()) return;

        std::int32_t hidden = 0, declared = 0, dependent = 0, refinable = 0;
        for (const auto& [key, variable] : variables) {
            if (key < 0) {
                ++hidden;
                continue;
            }
            ++declared;
            if (variable->VariablesDependet && !variable->VariablesDependet->empty())
                ++dependent;
            else if (variable->get_IsFit())
                ++refinable;
        }
        Pools.TerminalWrite(TerminalLevel, "Variables Processed [" + ElapsedMillisecondsText(start) + "ms]");
        Pools.TerminalWrite(TerminalLevel + 1, "Implicit variables: " + std::to_string(hidden));
        Pools.TerminalWrite(TerminalLevel + 1, "Explicit variables: " + std::to_string(declared) + " | " +
                                                   std::to_string(dependent) + " are dependent | " +
                                                   std::to_string(refinable) + " are refinables");
    }

    auto start = Now();
    PoolObjects->calculation->PreCalculeNode();
    if (!Pools.get_IsCancel()) PoolObjects->calculation->PreCalcule(nullptr, nullptr);
    if (Pools.get_IsCancel()) return;
    Pools.TerminalWrite(TerminalLevel, "Computer Processed [" + ElapsedMillisecondsText(start) + "ms]");

    if (!PoolObjects->simulations.empty()) {
        start = Now();
        for (const auto& simulation : PoolObjects->simulations) {
            if (!simulation->IsPendingSimulation) continue;
            simulation->WriteXYInterval();
            if (!Pools.get_IsCancel()) simulation->CalculeSymulation();
            if (Pools.get_IsCancel()) return;
        }
        Pools.TerminalWrite(TerminalLevel, "Simulation Processed [" + ElapsedMillisecondsText(start) + "ms]");
    }
}

}  // namespace Dovrakel
