// The class syntax table and the scattering keywords as the error messages
// read them (the view of language/ClassSyntaxLookup.h); ErrorMethods answers from
// it unless a test installs another table.
#pragma once

#include "language/ClassSyntaxLookup.h"

namespace Dovrakel::Basic {

class ClassListLookup final : public IClassSyntaxLookup {
public:
    // The one instance; it lives for the whole process.
    static const ClassListLookup& Instance();

    // The row of ClassList::GetClassInfo, its forms printed by
    // DeclarationInfo::ToString; nothing for a word without a row.
    std::optional<ClassSyntaxRow> GetClassInfo(std::string_view upperWord) const override;

    // Exact comparison with Atoms::ScatteringKeys.
    bool IsScatteringKey(std::string_view upperWord) const override;
};

}  // namespace Dovrakel::Basic
