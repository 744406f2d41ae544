#pragma once
// What the error messages need of the class syntax table and of the form-factor keyword list:
// the row of a word and whether a word is a scattering keyword. The tables fill this view; until
// one is installed, `ErrorMethods` answers as if no word had a row.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dovrakel::Basic
{

// One row of the class syntax table as the messages print it.
struct ClassSyntaxRow
{
    std::string ObjectClass;                // the word as the table prints it
    std::vector<std::string> Parents;       // the words under which it may stand
    bool IsProperty = false;                // a property of its parents, not an object of its own
    std::vector<std::string> Declarations;  // each statement form as printed, in order
};

class IClassSyntaxLookup
{
public:
    virtual ~IClassSyntaxLookup() = default;

    // The row of an upper-cased word; nothing when the table has no row for it.
    virtual std::optional<ClassSyntaxRow> GetClassInfo(std::string_view upperWord) const = 0;

    // Whether an upper-cased word is one of the form-factor keywords (exact comparison).
    virtual bool IsScatteringKey(std::string_view upperWord) const = 0;
};

}  // namespace Dovrakel::Basic
