// The class syntax table: 101 script words with their parents and statement
// forms, read by the wrong-place and correct-syntax messages and by the rule
// that a variable must not be named like a class.  Built once, read-only.
#pragma once

#include <string_view>
#include <vector>

#include "language/ClassInfo.h"

namespace Dovrakel::Basic {

class ClassList {
public:
    // All rows in table order; built on first use (thread-safe), never changed.
    static const std::vector<ClassInfo>& Classes();

    // The first row whose ObjectClass equals word ignoring ASCII letter case,
    // or nullptr.  The pointer stays valid for the life of the process.
    static const ClassInfo* GetClassInfo(std::string_view word);

private:
    static std::vector<ClassInfo> BuildTable();  // ClassListTable.cpp (generated)
};

}  // namespace Dovrakel::Basic
