/*
 * Adapts the static class table and the scattering keys to the lookup interface of the messages. A
 * found row is copied out, with each statement form already turned into text.
 */
#include "language/ClassListLookup.h"

#include <algorithm>

#include "language/Atoms.h"
#include "language/ClassList.h"

namespace Dovrakel::Basic {

const ClassListLookup& ClassListLookup::Instance()
{
    static const ClassListLookup instance;
    return instance;
}

std::optional<ClassSyntaxRow> ClassListLookup::GetClassInfo(std::string_view upperWord) const
{
    const ClassInfo* info = ClassList::GetClassInfo(upperWord);
    if (info == nullptr) return std::nullopt;
    ClassSyntaxRow row{info->ObjectClass(), info->Parents(), info->IsProperty(), {}};
    row.Declarations.reserve(info->Declarations().size());
    for (const DeclarationInfo& form : info->Declarations()) row.Declarations.push_back(form.ToString());
    return row;
}

bool ClassListLookup::IsScatteringKey(std::string_view upperWord) const
{
    const auto& keys = Atoms::ScatteringKeys();
    // Case matters here, unlike in GetClassInfo, so a lower-case word does not find an upper-case
    // key.
    return std::find(keys.begin(), keys.end(), upperWord) != keys.end();
}

}  // namespace Dovrakel::Basic
