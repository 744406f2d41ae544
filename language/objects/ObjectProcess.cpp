// The processing template of a script object: the change check, the short
// path of an unchanged record, and the full path that matches the parameters,
// dispatches the block's lines to properties and children, counts them and
// runs the verifications and hooks in a fixed order.

#include <algorithm>
#include "foundation/PrintableText.h"

#include "language/ErrorMethods.h"
#include "language/IPools.h"
#include "language/objects/ObjectBase.h"
#include "language/nodes/Variable.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects {

// For an equal record only IsChanged is written; the parameter and children flags keep their
// earlier values, and Process reads IsParametersChanged on the changed path only.
void ObjectBase::VerifyObjectChangedBeforeProcess(const Dovrakel::ObjectFields& record)
{
    if (Dovrakel::ObjectFields::Equals(record, ObjectFields)) {
        IsChanged = false;
        if (ObjectFields.Pools == nullptr && !ObjectFields.Word) ObjectFields = record;
        return;
    }
    IsChanged = true;
    // Both comparisons must run before the record is stored, since afterwards they would compare
    // the new fields with themselves.
    IsParametersChanged = !Dovrakel::ObjectFields::EqualsParameters(record.Tokens, ObjectFields.Tokens);
    IsChildrenChanged = !Dovrakel::ObjectFields::EqualsChildren(record.Children, ObjectFields.Children);
    ObjectFields = record;
}

void ObjectBase::Process(const Dovrakel::ObjectFields& record)
{
    const auto cancelled = [this] { return pools() != nullptr && pools()->get_IsCancel(); };
    VerifyObjectChangedBeforeProcess(record);
    if (cancelled()) return;
    AllwaysBeforeProcess();
    if (cancelled()) return;

    if (IsBlank(record.Word) || !IsChanged) {
        ObjectFields = record;
        // The counters are not reset on this path, so both checks work on the counts left by the
        // last full pass.
        VerifyCountProperty();
        VerifyCountChildren();
        VerifyVariablesAliasInAllNodes();
        PosProcess();
    } else {
        if (IsParametersChanged) ProcessAllParameters();
        // The counters start from zero because ProcessBlock adds to them line by line; a stale
        // count would turn the first line of a property into a repeat.
        ResetCountProperties();
        ResetCountChildren();
        ProcessBlock();
        if (!IsErrorParameters) VerifyCountProperty();
        AssignChildrenList();
        if (!IsErrorParameters) VerifyCountChildren();
        if (!IsErrorParameters) ProcessDependence();
        PosProcess();
        // Cancelling at this point leaves out the verifications and also AllwaysAfterProcess at
        // the end.
        if (cancelled()) return;
        VerifyProcess();
        if (Parameters)
            for (const auto& p : *Parameters)
                if (p) p->VerifyProcess();
        for (const auto& p : Properties)
            if (p) p->VerifyProcess();
        AfterProcess();
    }
    AllwaysAfterProcess();
}

void ObjectBase::ProcessBlock()
{
    if (!ObjectFields.Children || ObjectFields.Children->empty()) return;
    // A copy: hooks may store a new record while the block is walked.
    const std::vector<Dovrakel::ObjectFields> block = *ObjectFields.Children;
    for (const Dovrakel::ObjectFields& child : block) {
        // Lines without a word are passed over, and the dereferences of child.Word below depend on
        // that.
        if (!child.Word) continue;
        if (Math::Nodes::Variable::IsWordVariable(*child.Word, *pools())) continue;
        // Properties come before children: ProcessChildren sees only words that ProcessProperty
        // did not take.
        if (ProcessProperty(child)) continue;
        if (ProcessChildren(child)) continue;
        // The word is the script's own text: shown with its control characters written out.
        const auto [detail, code] = Basic::ErrorMethods::GetObjectsError(*child.Word, ObjectClass());
        pools()->ErrorsWrite(child.Line, code, Plinthos::Text::Printable(*child.Word), detail);
    }
}

// Returns true whenever the word names a property, even for a rejected repeat, so that
// ProcessBlock neither tries it as a child nor reports it as unknown.
bool ObjectBase::ProcessProperty(const Dovrakel::ObjectFields& record)
{
    const std::vector<std::string>* names = PropertyNames();
    if (names == nullptr) return false;
    const std::string word = ToUpperAscii(record.Word.value_or(""));
    const auto found = std::find_if(names->begin(), names->end(),
                                    [&word](const std::string& name) { return ToUpperAscii(name) == word; });
    if (found == names->end()) return false;
    // One index serves PropertyNames, CountProperties and Properties, so the three must keep the
    // same order; at() throws if either of the last two is too short.
    const std::size_t index = static_cast<std::size_t>(found - names->begin());
    // The old count is tested: the first line moves it from 0 to 1 and is processed, while a
    // second finds 1, leaves 2 and is reported without reaching the property.
    if (CountProperties.at(index)++ >= 1) {
        pools()->ErrorsWrite(record.Line, 1160, record.Word.value_or(""), "");
        return true;
    }
    Properties.at(index)->Process(record);
    return true;
}

void ObjectBase::ResetCountProperties() { std::fill(CountProperties.begin(), CountProperties.end(), 0); }

void ObjectBase::VerifyCountProperty()
{
    for (std::size_t i = 0; i < CountProperties.size() && i < Properties.size(); ++i) {
        PropertyBase* property = Properties[i].get();
        if (property == nullptr) continue;
        // A property that no line named is put back, which removes a value left from an earlier
        // state of the block.
        if (CountProperties[i] == 0 && !property->IsDefault()) property->Reset();
        if (CountProperties[i] >= 2)
            pools()->ErrorsWrite(property->ObjectFields.Line, 1160, property->ObjectClass(), "");
    }
}

void ObjectBase::VerifyCountChildren()
{
    for (std::size_t i = 0; i < CountChildren.size(); ++i) {
        // A child with no line in the block returns to the ChildrenDefault entry at the same
        // index.
        if (CountChildren[i] == 0) {
            if (Children[i] != ChildrenDefault[i]) Children[i] = ChildrenDefault[i];
        } else if (CountChildren[i] >= 2 && Children[i]) {
            pools()->ErrorsWrite(Children[i]->Line(), 1160, Children[i]->ObjectClass(), "");
        }
    }
    for (std::size_t j = 0; j < CountChildrenList.size(); ++j) {
        std::optional<ChildList>& list = ChildrenList[j];
        const std::size_t count = static_cast<std::size_t>(CountChildrenList[j]);
        if (count == 0) {
            // A count of zero removes the whole list, so an absent list and an empty one are not
            // mixed up.
            list.reset();
        } else if (list && list->size() > count) {
            // Surplus objects are cut off at the end: with five held and a count of 3, the first
            // three stay.
            list->resize(count);
        }
    }
}

// Passes the call to the parameters first and then to the properties, skipping empty slots;
// children are not visited here.
void ObjectBase::ProcessDependence()
{
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) p->ProcessDependence();
    for (const auto& p : Properties)
        if (p) p->ProcessDependence();
}

}  // namespace Dovrakel::Objects
