#include "interpreter/Writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "foundation/Blanks.h"
#include "foundation/NumberFormat.h"
#include "language/IDovrakelTextServices.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"

namespace Dovrakel {

namespace {

using Math::Nodes::Variable;
using Plinthos::IsBlank;
using Plinthos::Numbers::Format;

bool HasUncertainty(double esd)
{
    return !std::isnan(esd) && esd != 0.0;
}

// "@value" or "@value{±esd}" of an inline refinable number.
std::string InlineNumber(double value, double esd)
{
    std::string text = "@" + Format(value, "G9");
    if (HasUncertainty(esd)) text += "{±" + Format(esd, "G2") + "}";
    return text;
}

// The statement of a declared variable; nullopt when it stays as written.
std::optional<std::string> Statement(Variable& v, const VariableFields& record, double value)
{
    const double esd = v.get_ESD();
    if (v.get_IsFit()) return v.Identifier + " = " + InlineNumber(value, esd);
    if (!record.Attribution || IsBlank(*record.Attribution)) return std::nullopt;
    const std::string& expression = *record.Attribution;
    if (v.get_IsInternalDependent()) return v.Identifier + " = " + expression;
    if (HasUncertainty(esd))
        return v.Identifier + "{" + Format(value, "G9") + "±" + Format(esd, "G2") + "} = " + expression;
    return v.Identifier + "{" + Format(value, "G9") + "} = " + expression;
}

// "$n" of the hidden token "$n{...}" at `at`; empty when no token starts there.
std::string TokenIdentifier(const std::string& text, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + 1 || end >= text.size() || text[end] != '{') return {};
    return text.substr(at, end - at);
}

// Evaluates what `v` depends on that this writing has not evaluated yet,
// those behind first, and marks each evaluated: a reference to it then reads
// its value instead of walking down the chain behind it again. The walk keeps
// its own stack, so a chain of thousands of variables costs one step per
// variable and no depth of the call stack.
void EvaluateBehind(Variable& v, uint64_t evaluation)
{
    struct Frame {
        Variable* variable;
        std::size_t next;
    };
    std::vector<Frame> stack{{&v, 0}};
    std::unordered_set<const Variable*> entered{&v};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto* list = top.variable->VariablesDependet.get();
        if (list != nullptr && top.next < list->size()) {
            Variable* w = (*list)[top.next++];
            if (w != nullptr && w->EvaluatedIn.load(std::memory_order_acquire) != evaluation &&
                entered.insert(w).second)
                stack.push_back({w, 0});
            continue;
        }
        Variable* done = top.variable;
        stack.pop_back();
        if (done == &v) break;
        done->GetValue(nullptr, nullptr, nullptr);
        done->EvaluatedIn.store(evaluation, std::memory_order_release);
    }
}

// A text rewritten from left to right: the original text up to each
// statement, then the statement in place of the original's `length` bytes.
// Every byte is copied once, however many statements are rewritten.
class Rewrite {
public:
    explicit Rewrite(const std::string& original) : original_(original) { text_.reserve(original.size()); }

    // End of what has been taken from the original so far.
    std::size_t Taken() const { return taken_; }

    void Splice(std::int64_t position, std::int32_t length, const std::string& statement)
    {
        if (position < 0 || static_cast<std::size_t>(position) > original_.size() ||
            static_cast<std::size_t>(position) < taken_)
            throw std::out_of_range("statement outside the script text");
        const auto at = static_cast<std::size_t>(position);
        text_.append(original_, taken_, at - taken_);
        text_ += statement;
        taken_ = std::min(original_.size(), at + static_cast<std::size_t>(std::max(length, 0)));
    }

    std::string Finish()
    {
        text_.append(original_, taken_, std::string::npos);
        taken_ = original_.size();
        return std::move(text_);
    }

private:
    const std::string& original_;
    std::string text_;
    std::size_t taken_ = 0;
};

}  // namespace

void Writer::Write(const std::optional<std::string>& text)
{
    if (!Pools) throw std::invalid_argument("pools is null");
    if (!text || IsBlank(*text)) {
        Text.reset();
        return;
    }

    // In text order; each offset is read once from its kept declaration.
    std::vector<std::pair<std::int32_t, Variable*>> placed;
    for (const auto& [key, variable] : Pools->VariablesRead())
        if (variable && variable->Declaration) placed.emplace_back(variable->Declaration->Offset, variable);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Variable*> variables;
    variables.reserve(placed.size());
    for (const auto& [offset, variable] : placed) variables.push_back(variable);

    // A value that is not finite never replaces the text the script had.
    auto unwritable = [this](Variable& v, double value) {
        if (std::isfinite(value) || v.get_IsInternalDependent()) return false;
        Pools->TerminalWrite(1, v.ToStringWithValueLine() + " could not be written: its value is not finite");
        return true;
    };

    // Each variable is evaluated once, after those it depends on.
    const uint64_t evaluation = Variable::FirstEvaluation::NewId();
    const Variable::FirstEvaluation open(evaluation);
    auto evaluate = [evaluation](Variable& v) {
        EvaluateBehind(v, evaluation);
        const double value = v.GetValue(nullptr, nullptr, nullptr);
        v.EvaluatedIn.store(evaluation, std::memory_order_release);
        return value;
    };

    Rewrite declared(*text);
    // End of the last statement replaced, in the original text. A statement
    // that begins before it lies inside that one (an unclosed brace of an
    // uncertainty reaches over the following text) and is gone with it.
    std::int64_t replacedEnd = 0;
    for (Variable* v : variables) {
        if (v->get_IsImplicit()) continue;
        const VariableFields record = *v->Declaration;
        if (record.Offset < replacedEnd) continue;
        const double value = evaluate(*v);
        std::optional<std::string> statement = Statement(*v, record, value);
        if (!statement || unwritable(*v, value)) continue;
        if ((v->Min || v->Max) && record.Restrictions) {
            const auto& keywords = *record.Restrictions;
            const auto& values = record.RestrictionValues.value_or(std::vector<std::string>{});
            for (std::size_t k = 0; k < keywords.size(); ++k) *statement += " " + keywords[k] + " " + values.at(k);
        }
        const std::string valueText = Format(value, "G9");
        if (valueText != "NaN" && valueText != record.Value) v->Declaration = VariableFields(record, valueText);

        declared.Splice(record.Offset, record.Length, *statement);
        replacedEnd = static_cast<std::int64_t>(record.Offset) + record.Length;
    }
    const std::string result = declared.Finish();

    // Each '$' mark is matched to the hidden variable its token names. A
    // statement of pass 1 may have swallowed a token (an unclosed brace in its
    // uncertainty reaches over it): that variable has no mark any more and is
    // left out, and the tokens after it still meet their own variables.
    std::map<std::string, Variable*, std::less<>> hidden;
    for (Variable* v : variables)
        if (v->get_IsImplicit()) hidden.emplace(v->Identifier, v);
    const std::vector<std::int32_t> marks = Pools->get_DovrakelTextServices()->GetVarImplicitOffsets(result);
    Rewrite hiddenTokens(result);
    for (const std::int32_t mark : marks) {
        // A mark inside a token already rewritten is gone with it.
        if (static_cast<std::size_t>(mark) < hiddenTokens.Taken()) continue;
        const std::int64_t position = mark;
        const auto found = hidden.find(TokenIdentifier(result, static_cast<std::size_t>(position)));
        if (found == hidden.end()) continue;
        Variable* v = found->second;
        hidden.erase(found);
        const VariableFields& record = *v->Declaration;
        const double value = evaluate(*v);
        std::string statement;
        if (unwritable(*v, value))
            statement = "@" + record.Value + (record.IsESD ? "{±" + record.ESD + "}" : "");
        else
            statement = InlineNumber(value, v->get_ESD());
        hiddenTokens.Splice(position, record.Length, statement);
    }

    Text = hiddenTokens.Finish();
}

}  // namespace Dovrakel
