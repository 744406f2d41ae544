/*
 * Answers word queries by scanning, in order, a table built once; case is folded for ASCII letters
 * alone, independent of the locale.
 */
#include "language/ClassList.h"

#include <algorithm>

namespace Dovrakel::Basic {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, as this form of std::equal would read past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

}  // namespace

const std::vector<ClassInfo>& ClassList::Classes()
{
    static const std::vector<ClassInfo> classes = BuildTable();
    return classes;
}

const ClassInfo* ClassList::GetClassInfo(std::string_view word)
{
    for (const ClassInfo& info : Classes())
        if (EqualsIgnoringCase(info.ObjectClass(), word)) return &info;
    return nullptr;
}

}  // namespace Dovrakel::Basic
