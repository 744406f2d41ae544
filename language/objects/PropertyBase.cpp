/*
 * Carries the record handling shared by the typed property holders. Process compares a new record
 * with the stored one and sends changed tokens to the holder's ProcessProperty and a changed block
 * to ProcessBlock. A ProcessProperty calls IsErrorProperty first and reads Token() only while
 * IsError is still false, because the token list may be absent or empty before that check. Errors
 * go to the run state held in the record, so a record must bring its Pools before anything can be
 * reported.
 */
#include "language/objects/PropertyBase.h"

#include <typeinfo>

#include "foundation/TypeName.h"
#include "language/ErrorMethods.h"
#include "language/IPools.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

const ProcessCodeBasic::ProcessTextServices PropertyBase::TextProcess{};

Dovrakel::ObjectFields BareRecord(IPools* pools)
{
    Dovrakel::ObjectFields record;
    record.Pools = pools;
    return record;
}

std::string JoinWithOr(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += (i + 1 == items.size()) ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::string PropertyBase::ClassName() const
{
    const std::string full = Plinthos::DependencyInjection::DemangledTypeName(typeid(*this));
    const std::size_t colon = full.rfind("::");
    // The cut falls after the last "::", so "Dovrakel::Objects::PropertyBoolean" becomes
    // "PropertyBoolean"; a name without a qualifier is kept whole.
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

std::string PropertyBase::ObjectClass() const
{
    return IsBlank(ObjectFields.Word) ? ClassName() : *ObjectFields.Word;
}

bool PropertyBase::IsAssigned() const { return !IsBlank(ObjectFields.Word); }

bool PropertyBase::IsRunCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

void PropertyBase::RecordError(std::int32_t code, const std::string& detail) const
{
    pools()->ErrorsWrite(ObjectFields.Line, code, ObjectClass(), detail);
}

void PropertyBase::RecordErrorNode(std::int32_t code, const std::string& detail, Math::Nodes::Node* node) const
{
    // The node-error report drops a report without a node; with nothing to charge it to,
    // the error is an ordinary record.
    if (node == nullptr) {
        RecordError(code, detail);
        return;
    }
    pools()->AddErrorNode(TerminalLevel, ObjectFields.Line, code, ObjectClass(), detail, node);
}

void PropertyBase::Process(const Dovrakel::ObjectFields& record)
{
    IsError = false;
    if (Dovrakel::ObjectFields::Equals(record, ObjectFields)) return;
    // Both comparisons have to come before the assignment below, after which the records would be
    // equal. If neither part differs, the record is stored without parsing.
    const bool tokensDiffer = !Dovrakel::ObjectFields::EqualsParameters(record.Tokens, ObjectFields.Tokens);
    const bool childrenDiffer = !Dovrakel::ObjectFields::EqualsChildren(record.Children, ObjectFields.Children);
    ObjectFields = record;
    if (IsRunCancelled()) return;
    if (tokensDiffer) ProcessProperty();
    if (childrenDiffer) ProcessBlock();
}

void PropertyBase::ProcessBlock()
{
    // A block that was removed or emptied counts as a change too, but is no error.
    if (!ObjectFields.Children || ObjectFields.Children->empty()) return;
    RecordError(1141, "");
    IsError = true;
}

void PropertyBase::IsErrorProperty()
{
    const auto& tokens = ObjectFields.Tokens;
    if (!tokens || tokens->empty()) {
        RecordError(1134, "No data was assigned\r\n" + Basic::ErrorMethods::GetSyntaxError(ObjectFields.Word.value_or("")));
        IsError = true;
        return;
    }
    // Tokens a and b are reported together as "a b", so the message shows the entire value.
    if (tokens->size() >= 2) {
        std::string joined;
        for (std::size_t i = 0; i < tokens->size(); ++i) {
            if (i > 0) joined += ' ';
            joined += (*tokens)[i].first;
        }
        RecordError(1134, "Wrong expression: \"" + joined + "\"");
        IsError = true;
        return;
    }
    const ProcessCodeBasic::NodeType kind = tokens->front().second;
    if (kind == ProcessCodeBasic::NodeType::None || kind == ProcessCodeBasic::NodeType::Wrong) {
        RecordError(1131, "Wrong expression: \"" + tokens->front().first + "\"");
        IsError = true;
    }
}

}  // namespace Dovrakel::Objects
