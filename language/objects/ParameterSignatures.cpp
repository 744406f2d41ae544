// Matching the tokens of an object line against the class's alternative
// signatures: type inference per token, narrowing of the candidates token by
// token (an integer widens to a decimal, an integer array to a decimal array,
// only where no candidate takes the narrower type), reuse of the parameter
// objects of an earlier build, the per-type count check that chooses the
// signature, and the bounds and allowed values of the chosen one.

#include <algorithm>

#include "language/ErrorMethods.h"
#include "language/IPools.h"
#include "language/objects/ObjectBase.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

namespace {

// MoreOfLast is a marker in the last place of a row, not a type of its own: it says that the type
// before it may repeat.
bool EndsWithMoreOfLast(const std::vector<PropertyType>& row)
{
    return !row.empty() && row.back() == PropertyType::MoreOfLast;
}

// Whether a row takes type t at the 1-based position p. A row ending with
// MoreOfLast takes its repeated type at any position, earlier ones included.
bool Accepts(ObjectBase::SignatureRow row, PropertyType t, std::int32_t p)
{
    // A null row stands for the signature without parameters, so it takes no token at all.
    if (row == nullptr) return false;
    const std::int32_t length = static_cast<std::int32_t>(row->size());
    const bool repeats = EndsWithMoreOfLast(*row);
    // The last place is left out here because it may hold the marker; the next line tests it for
    // rows that do not repeat.
    if (p < length && (*row)[static_cast<std::size_t>(p - 1)] == t) return true;
    if (!repeats && p == length && (*row)[static_cast<std::size_t>(p - 1)] == t) return true;
    // For {String, Decimal, MoreOfLast} the length is 3 and index 1 holds the repeated Decimal, so
    // a Decimal at position 3, 4 or later is taken.
    return repeats && length >= 2 && (*row)[static_cast<std::size_t>(length - 2)] == t;
}

// The type a row expects at the 1-based position p; the repeated type in the tail of a MoreOfLast row.
std::optional<PropertyType> Expected(ObjectBase::SignatureRow row, std::int32_t p)
{
    if (row == nullptr || p < 1) return std::nullopt;
    const std::int32_t length = static_cast<std::int32_t>(row->size());
    if (EndsWithMoreOfLast(*row)) {
        if (length < 2) return std::nullopt;
        // From the place of the repeated type onwards the answer stays the same: in a row of
        // length 3, positions 2, 3 and 4 all give index 1.
        if (p >= length - 1) return (*row)[static_cast<std::size_t>(length - 2)];
    }
    if (p > length) return std::nullopt;
    return (*row)[static_cast<std::size_t>(p - 1)];
}

// A null row counts as length 0 and a MoreOfLast marker counts as a place. Callers compare the
// result with a token's position to choose between errors 1131 and 1132.
std::int32_t LongestRow(const std::vector<ObjectBase::SignatureRow>& rows)
{
    std::int32_t longest = 0;
    for (ObjectBase::SignatureRow row : rows)
        if (row != nullptr) longest = std::max(longest, static_cast<std::int32_t>(row->size()));
    return longest;
}

// The result points into the table itself, in table order. VerifyAmountParameters later finds the
// chosen row again by its address, so the table must stay in place while the pointers are held.
std::vector<ObjectBase::SignatureRow> AllRows(const SignatureTable& table)
{
    std::vector<ObjectBase::SignatureRow> rows;
    rows.reserve(table.size());
    for (const Signature& row : table) rows.push_back(row ? &*row : nullptr);
    return rows;
}

}  // namespace

// Returns a reference so that callers can both read a counter and add to it. MoreOfLast has no
// counter and throws.
std::int32_t& ObjectBase::CounterOf(PropertyType type)
{
    switch (type) {
    case PropertyType::Decimal: return CountDecimal;
    case PropertyType::Integer: return CountInteger;
    case PropertyType::String: return CountString;
    case PropertyType::Boolean: return CountBoolean;
    case PropertyType::ArrayDecimal: return CountArrayDecimal;
    case PropertyType::ArrayInteger: return CountArrayInteger;
    case PropertyType::Enumerator: return CountEnumerator;
    case PropertyType::MoreOfLast: break;
    }
    throw std::invalid_argument("MoreOfLast is no parameter type");
}

// All counters are cleared together, because VerifyAmountParameters compares the per-type counts
// with the rows and CountParameters doubles as the current position.
void ObjectBase::ResetParameterCounters()
{
    CountParameters = CountDecimal = CountInteger = CountString = CountBoolean = 0;
    CountArrayDecimal = CountArrayInteger = CountEnumerator = 0;
}

// Wraps one token as a record of its own for a parameter object. The word is the owner's class,
// and the owner's offset and line go along because a token carries neither.
Dovrakel::ObjectFields ObjectBase::ParameterRecord(const ObjectToken& token) const
{
    Dovrakel::ObjectFields record;
    record.Pools = pools();
    record.Word = ObjectClass();
    record.Tokens = std::vector<ObjectToken>{token};
    record.Offset = ObjectFields.Offset;
    record.Line = ObjectFields.Line;
    return record;
}

void ObjectBase::ProcessAllParameters()
{
    ResetParameterCounters();
    ProcessParameter();
    if (IsErrorParameters) return;
    // Parameters left from an earlier, longer line are dropped before the count check, which uses
    // the number of objects to choose between equal matches.
    if (Parameters && static_cast<std::int32_t>(Parameters->size()) > CountParameters)
        Parameters->resize(static_cast<std::size_t>(CountParameters));
    VerifyAmountParameters();
    // A failed count check shows as a cleared ParametersTypePossible, and an index of -1 means
    // that the signature without parameters was chosen; neither has table rows to apply.
    if (IsErrorParameters || !ParametersTypePossible || IndexParametersType < 0 || !Parameters) return;
    ApplyParameterTables();
}

void ObjectBase::ProcessParameter()
{
    const SignatureTable* table = ParametersType();
    const std::vector<ObjectToken> noTokens;
    const std::vector<ObjectToken>& tokens = ObjectFields.Tokens ? *ObjectFields.Tokens : noTokens;
    // A class without signatures accepts an empty line only; a single token is enough for error
    // 1133.
    if (table == nullptr || table->empty()) {
        if (!tokens.empty()) {
            pools()->ErrorsWrite(Line(), 1133, ObjectClass(), "");
            IsErrorParameters = true;
        }
        return;
    }
    ParametersTypePossible = AllRows(*table);
    // With no tokens, a signature without parameters is chosen at once if the table has one.
    // Otherwise all rows stay and VerifyAmountParameters decides: for {Decimal} alone it finds 0
    // decimals against 1 and writes error 1132.
    if (tokens.empty()) {
        for (const Signature& row : *table) {
            if (!row) {
                ParametersTypePossible = std::vector<SignatureRow>{nullptr};
                break;
            }
        }
        return;
    }

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ObjectToken& token = tokens[i];
        if (token.second == ProcessCodeBasic::NodeType::Wrong) {
            std::string detail = "Error: \"" + token.first + "\"\r\n";
            const std::optional<std::string> brackets =
                pools()->get_ProcessTextServices()->VerifyOpenCloseBrackets(token.first);
            if (brackets && !IsBlank(std::string_view(*brackets))) detail += *brackets + "\r\n";
            detail += Basic::ErrorMethods::GetSyntaxError(ObjectFields.Word.value_or(""));
            pools()->ErrorsWrite(Line(), 1131, ObjectClass(), detail);
            IsErrorParameters = true;
            // The loop goes on so that later tokens are checked too. The wrong token is not
            // counted, so the next one gets its position.
            continue;
        }
        std::optional<PropertyType> inferred = PropertyBase::DefinePropertyType(token.second, token.first);
        if (!inferred) {
            // A token of no type: 1131 where a signature could still have a parameter there, else 1132.
            const std::int32_t p = CountParameters + 1;
            const std::int32_t longest = ParametersTypePossible ? LongestRow(*ParametersTypePossible) : 0;
            pools()->ErrorsWrite(Line(), p > longest ? 1132 : 1131, ObjectClass(),
                                 Basic::ErrorMethods::GetSyntaxError(ObjectClass()));
            ParametersTypePossible.reset();
            IsErrorParameters = true;
            return;
        }
        PropertyType type = *inferred;
        // The count is raised before PossibilityParameters runs, because that method reads it as
        // the 1-based position of this token.
        CountParameters += 1;
        const std::int32_t p = CountParameters;
        // The type is passed by reference and may come back widened, for example from Integer to
        // Decimal. The counter, the new object and the comparisons below must all use the type
        // after this call.
        PossibilityParameters(type);
        if (!ParametersTypePossible) {
            IsErrorParameters = true;
            return;
        }
        if (!Parameters) Parameters.emplace();
        // No object exists at this position yet, so one is built and appended; the list therefore
        // grows in token order and index p - 1 belongs to position p.
        if (static_cast<std::int32_t>(Parameters->size()) < p) {
            CounterOf(type) += 1;
            std::unique_ptr<PropertyBase> parameter = NewProperty(type);
            parameter->Dependences = Dependences();
            parameter->TerminalLevel = TerminalLevel() + 1;
            parameter->IndexParameter = p - 1;
            parameter->Process(ParameterRecord(token));
            Parameters->push_back(std::move(parameter));
            continue;
        }
        PropertyBase& existing = *(*Parameters)[static_cast<std::size_t>(p - 1)];
        const PropertyType existingType = PropertyBase::GetType(&existing);
        // An object of the same type from an earlier build is kept and given the new token instead
        // of being replaced.
        if (existingType == type) {
            existing.Process(ParameterRecord(token));
            CounterOf(type) += 1;
            continue;
        }
        if (!ParametersTypePossible->empty() && Expected(ParametersTypePossible->front(), p) == type) {
            // The line changed shape: match it again from scratch with new parameter objects.
            Parameters->clear();
            ResetParameterCounters();
            ParametersTypePossible = AllRows(*table);
            // The loop's increment wraps this value round to 0, so matching restarts at the first
            // token. It cannot come back here on the second pass, since the emptied list makes
            // each counted position a new one.
            i = static_cast<std::size_t>(-1);
            continue;
        }
        // The first candidate took this type only as its repeated type at an earlier place, as
        // with a Decimal at position 1 of {String, Decimal, MoreOfLast}, so no rebuild is tried
        // and the type of the existing object is named.
        pools()->ErrorsWrite(Line(), 1133, ObjectClass(),
                             "Type required for parameter " + std::to_string(p) + ": " +
                                 std::string(Enumerators::GetName(existingType)));
        return;
    }
}

// Keeps the candidates that take the type at position CountParameters and may widen the type for
// the caller. A dropped row is not reconsidered for later tokens: with {Integer} and {Decimal,
// Decimal}, a first token 3 leaves only {Integer}.
void ObjectBase::PossibilityParameters(PropertyType& type)
{
    if (ParametersType() == nullptr || !ParametersTypePossible) return;
    const std::int32_t p = CountParameters;
    std::vector<SignatureRow> selected;
    for (SignatureRow row : *ParametersTypePossible)
        if (Accepts(row, type, p)) selected.push_back(row);
    if (selected.empty()) {
        // Widening is tried only when no row took the type as it stands, so an integer keeps its
        // type wherever a candidate asks for one.
        for (SignatureRow row : *ParametersTypePossible) {
            // This test is needed although the first pass failed, because the type may have
            // changed within the loop: with {Decimal} and {Decimal, String}, the first row widens
            // 3 to Decimal and the second is then accepted here.
            if (Accepts(row, type, p)) {
                selected.push_back(row);
            } else if (type == PropertyType::Integer && Accepts(row, PropertyType::Decimal, p)) {
                selected.push_back(row);
                type = PropertyType::Decimal;
            } else if (type == PropertyType::ArrayInteger && Accepts(row, PropertyType::ArrayDecimal, p)) {
                selected.push_back(row);
                type = PropertyType::ArrayDecimal;
            }
        }
    }
    // If the longest candidate has two places, a third token gives 1132, while a second token of
    // an unsuitable type gives 1131. Clearing the candidates tells ProcessParameter to stop.
    if (selected.empty()) {
        const std::int32_t longest = LongestRow(*ParametersTypePossible);
        pools()->ErrorsWrite(Line(), p > longest ? 1132 : 1131, ObjectClass(),
                             Basic::ErrorMethods::GetSyntaxError(ObjectClass()));
        ParametersTypePossible.reset();
        return;
    }
    ParametersTypePossible = std::move(selected);
}

// Token matching leaves rows that are longer than the line, so the number of values per type is
// compared as well. After a single 2.5 both {Decimal} and {Decimal, String} remain, and the second
// falls out with 0 strings against 1.
void ObjectBase::VerifyAmountParameters()
{
    const SignatureTable* table = ParametersType();
    if (table == nullptr || table->empty() || !ParametersTypePossible || ParametersTypePossible->empty()) return;
    static constexpr PropertyType ValueTypes[] = {PropertyType::Decimal,      PropertyType::Integer,
                                                  PropertyType::Boolean,      PropertyType::String,
                                                  PropertyType::ArrayDecimal, PropertyType::ArrayInteger,
                                                  PropertyType::Enumerator};
    std::vector<SignatureRow> selected;
    for (SignatureRow row : *ParametersTypePossible) {
        if (row == nullptr) {
            // The signature without parameters fits only a line with none, and then it ends the
            // search.
            if (CountParameters == 0) {
                selected.push_back(row);
                break;
            }
            continue;
        }
        const std::int32_t length = static_cast<std::int32_t>(row->size());
        const bool repeats = EndsWithMoreOfLast(*row) && length >= 2;
        bool matches = true;
        for (PropertyType t : ValueTypes) {
            const std::int32_t inRow = static_cast<std::int32_t>(std::count(row->begin(), row->end(), t));
            const std::int32_t counted = CounterOf(t);
            // The repeated type may occur more often than the row lists it, but not less: {String,
            // Decimal, MoreOfLast} accepts three decimals against its one, and rejects a line with
            // none.
            const bool extraRepeats = repeats && (*row)[static_cast<std::size_t>(length - 2)] == t && inRow < counted;
            if (counted != inRow && !extraRepeats) {
                matches = false;
                break;
            }
        }
        if (matches) selected.push_back(row);
    }
    if (selected.empty()) {
        pools()->ErrorsWrite(Line(), 1132, ObjectClass(),
                             Basic::ErrorMethods::GetSyntaxError(ObjectFields.Word.value_or("")));
        ParametersTypePossible.reset();
        return;
    }
    if (selected.size() == 1) {
        if (ParametersTypePossible->size() > 1) ParametersTypePossible = selected;
    } else {
        // Several rows can pass the count check. The first whose length equals the number of
        // objects is taken, marker included: for three decimals, {Decimal, Decimal, MoreOfLast}
        // with length 3 goes before {Decimal, MoreOfLast} with length 2.
        const std::size_t objects = Parameters ? Parameters->size() : 0;
        for (SignatureRow row : selected) {
            if ((row == nullptr ? 0 : row->size()) == objects) {
                ParametersTypePossible = std::vector<SignatureRow>{row};
                break;
            }
        }
    }
    IndexParametersType = -1;
    if (!ParametersTypePossible->empty() && ParametersTypePossible->front() != nullptr) {
        for (std::size_t s = 0; s < table->size(); ++s) {
            // Addresses are compared, not contents, so two rows with the same types still give the
            // right index.
            if ((*table)[s] && &*(*table)[s] == ParametersTypePossible->front()) {
                IndexParametersType = static_cast<std::int32_t>(s);
                break;
            }
        }
    }
    // The identifier table runs parallel to the signature table and must have an entry for each
    // index that can be chosen, since at() throws otherwise.
    const IdentifierTable* identifiers = ParametersIdentifier();
    if (ParametersTypePossible->size() == 1 && identifiers != nullptr && IndexParametersType >= 0)
        ParametersIdentifierSelected = identifiers->at(static_cast<std::size_t>(IndexParametersType));
}

namespace {

// Apply one parameter table of the chosen signature s. `apply` gives one
// entry's value to one parameter; `none` gives the "none" value.
template <class Entry, class Apply, class None>
void ApplyTable(const ParameterTable<Entry>* table, std::size_t s, const std::vector<PropertyType>& signature,
                std::vector<std::unique_ptr<PropertyBase>>& parameters, std::size_t tailFrom, Apply apply, None none)
{
    // Without a table the parameters keep the settings they have; a table with an empty row for
    // this signature instead gives each of them the "none" value.
    if (table == nullptr) return;
    const std::optional<std::vector<Entry>>& row = table->at(s);
    if (!row) {
        for (auto& parameter : parameters) none(*parameter);
        return;
    }
    const bool repeats = EndsWithMoreOfLast(signature);
    for (std::size_t j = 0; j < row->size(); ++j) {
        const Entry& entry = (*row)[j];
        // Entries for parameters that the line does not have are passed over.
        if (entry.Index < 0 || static_cast<std::size_t>(entry.Index) >= parameters.size()) continue;
        if (repeats && j >= tailFrom) {
            // In the tail the position j counts instead of entry.Index, and the row's last entry
            // goes to this parameter and all after it.
            for (std::size_t k = j; k < parameters.size(); ++k) apply(*parameters[k], row->back());
        } else {
            apply(*parameters[static_cast<std::size_t>(entry.Index)], entry);
        }
    }
}

}  // namespace

// Needs a non-negative IndexParametersType and existing Parameters, which ProcessAllParameters
// checks before the call. Each table is indexed by signature, so it must be at least as long as
// the chosen index requires.
void ObjectBase::ApplyParameterTables()
{
    const std::size_t s = static_cast<std::size_t>(IndexParametersType);
    const std::vector<PropertyType>& signature = *ParametersType()->at(s);
    const std::size_t length = signature.size();
    // For {Decimal, MoreOfLast} the length is 2: bounds spread from entry 1, the marker's place,
    // while possibilities spread from entry 0, the repeated type itself.
    const std::size_t boundTail = length >= 1 ? length - 1 : 0;
    const std::size_t possibilityTail = length >= 2 ? length - 2 : 0;
    auto& parameters = *Parameters;
    ApplyTable(
        ParameterMin(), s, signature, parameters, boundTail,
        [](PropertyBase& p, const BoundEntry& e) { p.SetMin(e.Value, e.Inclusive); },
        [](PropertyBase& p) { p.SetMin(std::any(), false); });
    ApplyTable(
        ParameterMax(), s, signature, parameters, boundTail,
        [](PropertyBase& p, const BoundEntry& e) { p.SetMax(e.Value, e.Inclusive); },
        [](PropertyBase& p) { p.SetMax(std::any(), false); });
    ApplyTable(
        ParameterDeny(), s, signature, parameters, boundTail,
        [](PropertyBase& p, const ValueEntry& e) { p.SetDeny(e.Value); },
        [](PropertyBase& p) { p.SetDeny(std::any()); });
    ApplyTable(
        ParameterPossibilities(), s, signature, parameters, possibilityTail,
        [](PropertyBase& p, const ValueEntry& e) { p.SetPossibilities(e.Value); },
        [](PropertyBase& p) { p.SetPossibilities(std::any()); });
    // Where this table exists, it replaces the mask that ProcessParameter copied from the owner
    // when it created the parameter.
    ApplyTable(
        ParameterDependences(), s, signature, parameters, boundTail,
        [](PropertyBase& p, const DependenceEntry& e) {
            // An entry without a mask gets the default, the same value as a missing row.
            p.Dependences = e.Mask.value_or(PropertyBase::DependencesDefault);
        },
        [](PropertyBase& p) { p.Dependences = PropertyBase::DependencesDefault; });
}

}  // namespace Dovrakel::Objects
