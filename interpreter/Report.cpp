/*
 * Gathers the outcome of a run into one ResultsMain tree and lists the recorded errors on the
 * terminal. GenerateResults first checks that there is a fit; Collect then fills the tree in
 * order: figures, variables, data objects, script text. A cancel seen on the way ends the
 * collection, and whatever comes later in that order is left out. Data objects fill their own
 * records through the results interfaces, and a blank label gets a default here.
 */
#include "interpreter/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/Blanks.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/results/IDataResults.h"

namespace Dovrakel {

namespace {

using Plinthos::IsBlank;

// Changes only the bytes a to z, whatever the locale, so class words compare without regard to
// case.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The text offset of a variable's declaration, as the rewrite orders them.
std::int32_t DeclarationOffset(const Math::Nodes::Variable& variable)
{
    const std::optional<VariableFields>& declaration = variable.Declaration;
    // A variable without a declaration gets the largest offset and so sorts behind the declared
    // ones.
    return declaration.has_value() ? declaration->Offset : std::numeric_limits<std::int32_t>::max();
}

}  // namespace

Report::Report(IPools* pools) : pools_(pools) {}

void Report::GenerateResults(const Objects::PoolObjects* pool, const std::string& workName,
                             const std::optional<std::string>& scriptText)
{
    // The null tests must come before Chi2 is read. NaN needs its own test because it never
    // compares equal to 0.
    if (pool == nullptr || !pool->calculation || std::isnan(pool->calculation->Chi2) ||
        pool->calculation->Chi2 == 0.0) {
        Results.reset();
        return;
    }
    auto main = std::make_shared<Results::ResultsMain>();
    // Published before the collection starts, so records gathered up to a cancel or an exception
    // stay reachable through Results.
    Results = main;

    // The error listing follows however the collection ends, an exception included.
    try {
        Collect(*pool, scriptText, workName, *main);
    } catch (...) {
        WriteErrors();
        throw;
    }
    WriteErrors();
}

void Report::Collect(const Objects::PoolObjects& pool, const std::optional<std::string>& scriptText,
                     const std::string& workName, Results::ResultsMain& main) const
{
    main.WorkName = workName;
    main.Chi2 = pool.calculation->Chi2;
    main.Rwp = pool.calculation->Rwp;
    main.R2 = pool.calculation->R2;
    main.Rexp = pool.calculation->Rexp;
    main.RefinementEnd = pool.calculation->step().end.Word;
    main.RefinementCycles = pool.calculation->step().end.Cycles;

    CollectVariables(main);
    // CollectVariables returns nothing when it stops early, so the cancel is asked for again here,
    // before the data objects are touched.
    if (pools_->get_IsCancel()) return;
    if (!CollectDataObjects(pool, main)) return;
    if (scriptText && !scriptText->empty()) main.ScriptText = *scriptText;
}

void Report::CollectVariables(Results::ResultsMain& main) const
{
    // In text order; each offset is read once from its kept declaration.
    std::vector<std::pair<std::int32_t, Math::Nodes::Variable*>> placed;
    for (const auto& [key, variable] : pools_->VariablesRead())
        if (variable != nullptr) placed.emplace_back(DeclarationOffset(*variable), variable);
    // Stable, so variables with equal offsets, such as all those without a declaration, keep the
    // order in which the run state lists them.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [offset, variable] : placed) {
        if (pools_->get_IsCancel()) return;
        main.Variables.emplace_back();
        main.Variables.back().GetResult(*variable);
    }
}

bool Report::CollectDataObjects(const Objects::PoolObjects& pool, Results::ResultsMain& main) const
{
    for (std::size_t i = 0; i < pool.datas.size(); ++i) {
        const std::shared_ptr<Objects::Data::DataXYE>& object = pool.datas[i];
        if (!object) continue;
        const std::string word = UpperAscii(std::string(object->ClassWord()));
        // Counts from 1 over the whole list, null entries and other class words included: with
        // EXPERIMENTAL, SIMULATION and DATA in that order, the last is labelled "Data 3", not
        // "Data 1".
        const std::string position = std::to_string(i + 1);
        if (word == "EXPERIMENTAL") {
            auto* experimental = dynamic_cast<Results::IExperimentalResults*>(object.get());
            // The list is created with its first object, so it stays unset here when the script
            // has none of that kind.
            if (!main.Experimentals) main.Experimentals.emplace();
            main.Experimentals->emplace_back();
            main.Experimentals->back().set_Name(std::string());
            // Zero-based position in pool.datas, one less than the number in the default label.
            main.Experimentals->back().Indexes = {static_cast<std::int16_t>(i)};
            if (experimental != nullptr) experimental->GetResults(main.Experimentals->back());
            // Asked after the object has filled its record: on a cancel that record stays in the
            // tree, without a default label.
            if (pools_->get_IsCancel()) return false;
            Results::ResultsExperimental& record = main.Experimentals->back();
            if (IsBlank(record.Label)) record.Label = "Experimental " + position;
        } else if (word == "DATA") {
            auto* data = dynamic_cast<Results::IDataResults*>(object.get());
            if (!main.Datas) main.Datas.emplace();
            main.Datas->emplace_back();
            main.Datas->back().set_Name(std::string());
            if (data != nullptr) data->GetResults(main.Datas->back());
            if (pools_->get_IsCancel()) return false;
            Results::ResultsData& record = main.Datas->back();
            if (IsBlank(record.Label)) record.Label = "Data " + position;
        }
    }
    return true;
}

void Report::WriteErrors() const
{
    // Takes every error the run state holds, including those recorded before the collection began.
    const std::vector<Error> errors = pools_->ErrorsRead();
    if (errors.empty()) return;
    pools_->TerminalWrite(1, "Some errors were returned trying get results:");
    for (std::size_t i = 0; i < errors.size(); ++i)
        pools_->TerminalWrite(1, std::to_string(i + 1) + ") " + errors[i].ErrorToString());
}

}  // namespace Dovrakel
